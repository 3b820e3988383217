/*
 * Keeps the count of starts in a row without a refreshed backup in a small text file in the data
 * folder, with the reason for the latest miss on its second line. Recording a miss reads the old
 * count, adds one and rewrites the file. A refreshed backup removes the file, and a missing file
 * reads as 0.
 */
#include "store/backupstreak.h"

#include "store/settings.h"
#include "store/storelog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tolva {
namespace {

QString streakPath(const QString& dataFolder) {
    return dataFolder + QLatin1Char('/') + kBackupStreakFile;
}

} // namespace

int missedBackups(const QString& dataFolder) {
    const QString path = streakPath(dataFolder);
    if (!QFileInfo(path).isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The first line holds the count; a damaged file counts as none.
    return qMax(0, QString::fromUtf8(file.readLine()).trimmed().toInt());
}

int recordMissedBackup(const QString& dataFolder, const QString& why) {
    const int count = missedBackups(dataFolder) + 1;
    // QSaveFile puts the new text in place only at commit, so a failed write leaves the earlier
    // count standing.
    QSaveFile file(streakPath(dataFolder));
    const QByteArray text =
        (QString::number(count) + QStringLiteral("\r\n") + why + QStringLiteral("\r\n")).toUtf8();
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(text) == text.size() &&
        file.commit())
        return count;
    qCWarning(lcStore) << "cannot write" << file.fileName() << file.errorString();
    return 0;
}

void recordRefreshedBackup(const QString& dataFolder) {
    const QString path = streakPath(dataFolder);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qCWarning(lcStore) << "cannot remove" << path;
}

} // namespace tolva
