#include "store/settingslocation.h"

#include "store/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSettingsLocation, "tolva.settings.location")

namespace tolva {
namespace {

const QString kFolderName = QStringLiteral("tolva");

// A base folder of the XDG scheme: the variable when it holds an absolute
// path (a relative one is to be ignored), else the fallback under home.
QString xdgBase(const QString& variable, const QString& home, const QString& fallbackUnderHome) {
    if (!variable.isEmpty() && QDir::isAbsolutePath(variable))
        return QDir::cleanPath(variable);
    return QDir::cleanPath(home + QLatin1Char('/') + fallbackUnderHome);
}

// The person's contacts are nobody else's business: a folder made here is
// open to its owner alone, as the XDG scheme asks of the folders it makes.
bool makePrivateFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    return QDir().mkpath(parent) &&
           QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

LocationInputs LocationInputs::fromEnvironment(const QString& programFolder) {
    return {programFolder, QDir::homePath(), qEnvironmentVariable("XDG_CONFIG_HOME"),
            qEnvironmentVariable("XDG_DATA_HOME"), canCreateFilesIn};
}

bool canCreateFilesIn(const QString& folder) {
    // The effective ids, not the real ones: they are what open() checks.
    const QByteArray path = QFile::encodeName(folder);
    return !path.isEmpty() && ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool isInstalledTree(const QString& programFolder) {
    const QFileInfo folder(programFolder);
    if (folder.fileName() != QLatin1String("bin"))
        return false;
    return QFileInfo(folder.absolutePath() + QStringLiteral("/share/applications/tolva.desktop")).isFile();
}

SettingsLocation chooseSettingsLocation(const LocationInputs& in) {
    const bool iniBeside = FileExists(in.programFolder + QLatin1Char('/') + kSettingsFileName);
    if (iniBeside || (!isInstalledTree(in.programFolder) && in.canWriteIn && in.canWriteIn(in.programFolder)))
        return {in.programFolder, in.programFolder, true};

    const QString config = xdgBase(in.xdgConfigHome, in.home, QStringLiteral(".config"));
    const QString data = xdgBase(in.xdgDataHome, in.home, QStringLiteral(".local/share"));
    return {config + QLatin1Char('/') + kFolderName, data + QLatin1Char('/') + kFolderName, false};
}

SettingsLocation settingsLocation(const QString& programFolder) {
    const SettingsLocation where = chooseSettingsLocation(LocationInputs::fromEnvironment(programFolder));
    if (!where.portable) {
        for (const QString& folder : {where.settingsFolder, where.defaultDataFolder})
            if (!makePrivateFolder(folder))
                qCWarning(lcSettingsLocation) << "cannot create" << folder;
    }
    return where;
}

} // namespace tolva
