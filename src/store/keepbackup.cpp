/*
 * Sets, tests and removes a one-line marker file in the data folder. Its existence alone is the
 * signal: the time and reason in it are not read back here.
 */
#include "store/keepbackup.h"

#include "store/settings.h"
#include "store/storelog.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace tolva {
namespace {

QString markerPath(const QString& dataFolder) {
    return dataFolder + QLatin1Char('/') + kKeepBackupMarkerFile;
}

} // namespace

bool markBackupToKeep(const QString& dataFolder, const QString& why) {
    QSaveFile file(markerPath(dataFolder));
    const QByteArray text =
        (QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + why + QStringLiteral("\r\n"))
            .toUtf8();
    // Unbuffered lets a short write show in write() itself; without commit() the temporary file is
    // dropped and an earlier marker stays.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(text) == text.size() &&
        file.commit())
        return true;
    qCWarning(lcStore) << "cannot write" << file.fileName() << file.errorString();
    return false;
}

bool backupMarkedToKeep(const QString& dataFolder) {
    return FileExists(markerPath(dataFolder));
}

bool clearBackupToKeep(const QString& dataFolder) {
    const QString path = markerPath(dataFolder);
    // No marker counts as cleared.
    return !FileExists(path) || QFile::remove(path);
}

} // namespace tolva
