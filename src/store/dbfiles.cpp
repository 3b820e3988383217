#include "store/dbfiles.h"

#include <QFile>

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

} // namespace tolva
