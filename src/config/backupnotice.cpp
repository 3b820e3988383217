#include "config/backupnotice.h"

#include "store/settingslocation.h"

#include <QDir>
#include <QFileInfo>

namespace tolva {

QString noBackupNotice(const QString& dataFolder) {
    // A folder that is not there is the start-up's and the configure
    // window's business, not a question of backups.
    if (!QFileInfo(dataFolder).isDir() || canCreateFilesIn(dataFolder))
        return {};
    return QStringLiteral("The data folder cannot be written, so no automatic backup will be made:") +
           QLatin1Char('\r') + QDir::toNativeSeparators(dataFolder) + QLatin1Char('\r') +
           QStringLiteral("Make the folder writable, or move the data to a folder you can write with "
                          "Configure Tolva");
}

} // namespace tolva
