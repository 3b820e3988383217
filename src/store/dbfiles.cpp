#include "store/dbfiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace tolva {

QStringList companionSuffixes() {
    return {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
}

bool removeCompanionFiles(const QString& path) {
    bool allGone = true;
    for (const QString& suffix : companionSuffixes()) {
        const QString companion = path + suffix;
        if (QFile::exists(companion) && !QFile::remove(companion))
            allGone = false;
    }
    return allGone;
}

QString setAsideName(const QString& path, const QString& tag,
                     const std::function<bool(const QString&)>& taken) {
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') +
                         tag + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = stem + suffix;
    for (int n = 2; taken(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return candidate;
}

} // namespace tolva
