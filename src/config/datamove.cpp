#include "config/datamove.h"

#include "base/error.h"
#include "base/prompter.h"
#include "config/configlog.h"
#include "config/folders.h"
#include "store/dbfiles.h"
#include "store/peopledb.h"

#include <QFileInfo>
#include <QStringList>

namespace tolva {
namespace {

const QString kLockFile = QStringLiteral("roster.ldb");

QString fileIn(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

void call(const std::function<void()>& f) {
    if (f)
        f();
}

// Steps 5.2 and 6.2: afterwards the data file is no longer open.
void closeDataWindows(const DataMoveHooks& hooks) {
    call(hooks.closeFindWindow);
    call(hooks.bringToFront);
    call(hooks.closeMainWindow);
    call(hooks.bringToFront);
}

// Steps 8 to 10, on whichever folder the settings now name.
void reload(const DataMoveHooks& hooks) {
    call(hooks.loadMainWindow);
    prompter().beep();
}

QString cannotUseFolder(const QString& folder, const QString& oldFolder) {
    return QStringLiteral("Folder cannot hold the data file:") + QLatin1Char('\r') + folder +
           QLatin1Char('\r') + QStringLiteral("The data stays in ") + oldFolder;
}

QString cannotUseFile(const QString& file, const QString& oldFolder) {
    return QStringLiteral("The data file found there is damaged or no Tolva data file:") + QLatin1Char('\r') +
           file + QLatin1Char('\r') + QStringLiteral("The data stays in ") + oldFolder;
}

// After a checked move: the old folder's data files go. What cannot be
// removed is named to the user; the data is safe in the new folder.
void removeOldFiles(const QString& oldFolder, CopyFileOps& ops) {
    const QString source = people::databasePath(oldFolder);
    QStringList left;
    const QStringList paths = {source, fileIn(oldFolder, kLockFile), fileIn(oldFolder, people::kBackupFile)};
    for (const QString& path : paths)
        if ((QFileInfo::exists(path) || QFileInfo(path).isSymLink()) && !ops.remove(path))
            left << path;
    if (!removeCompanionFiles(source))
        left << source + QStringLiteral("-journal");
    if (!left.isEmpty()) {
        qCWarning(lcConfig) << "old data files left behind:" << left;
        prompter().message(QStringLiteral("Old data files could not be removed:") + QLatin1Char('\r') +
                           left.join(QLatin1Char('\r')));
    }
}

MoveOutcome copyAndReload(const QString& source, const QString& target, const QString& newFolder,
                          Settings& settings, const DataMoveHooks& hooks, CopyFileOps& ops, bool removeOld) {
    closeDataWindows(hooks);
    bool copied = false;
    {
        WaitCursor wait;
        copied = copyDatabaseChecked(source, target, ops);
    }
    if (!copied) {
        prompter().message(kCopyError);
        reload(hooks);
        return MoveOutcome::CopyFailed;
    }
    const QString oldFolder = settings.dataFolder;
    settings.dataFolder = newFolder;
    if (removeOld)
        removeOldFiles(oldFolder, ops);
    reload(hooks);
    return removeOld ? MoveOutcome::Moved : MoveOutcome::Overwritten;
}

MoveOutcome useExisting(const QString& target, const QString& newFolder, Settings& settings,
                        const DataMoveHooks& hooks, const QString& notice = {}) {
    if (peopleInSoundFile(target) < 0) {
        prompter().message(cannotUseFile(target, settings.dataFolder));
        return MoveOutcome::Refused;
    }
    closeDataWindows(hooks);
    if (!notice.isEmpty())
        prompter().message(notice);
    settings.dataFolder = newFolder;
    reload(hooks);
    return MoveOutcome::UsedExisting;
}

MoveOutcome startNewFile(const QString& target, const QString& newFolder, Settings& settings,
                         const DataMoveHooks& hooks) {
    closeDataWindows(hooks);
    try {
        WaitCursor wait;
        if (!CreateFile(target))
            throw Error(Error::Code::Io, cannotUseFolder(newFolder, settings.dataFolder));
    } catch (const Error& e) {
        prompter().message(e.message());
        reload(hooks);
        return MoveOutcome::Refused;
    }
    prompter().message(kCreatedNewFile);
    settings.dataFolder = newFolder;
    reload(hooks);
    return MoveOutcome::CreatedNew;
}

} // namespace

MoveOutcome LockMove(const QString& newFolderText, Settings& settings, const DataMoveHooks& hooks,
                     CopyFileOps& ops) {
    const QString newFolder = folderAsGiven(newFolderText);
    const QString oldFolder = settings.dataFolder;
    if (!newFolder.isEmpty() && sameFolder(newFolder, oldFolder))
        return MoveOutcome::SameFolder;
    // Another Tolva working on the new folder has its file open: neither a
    // copy over it nor a second program on it may happen.
    if (hooks.claimFolder && !hooks.claimFolder(newFolder))
        return MoveOutcome::Refused;
    const QString target = people::databasePath(newFolder);
    const QString source = people::databasePath(oldFolder);

    if (prompter().askYesNo(kMoveQuestion, kMoveTitle)) {
        if (!prepareFolder(newFolder)) {
            prompter().message(kCopyError);
            return MoveOutcome::Refused;
        }
        if (!FileExists(target))
            return copyAndReload(source, target, newFolder, settings, hooks, ops, true);
        if (prompter().askYesNo(kOverwriteQuestion, QStringLiteral("Overwrite ") + target))
            return copyAndReload(source, target, newFolder, settings, hooks, ops, false);
        return useExisting(target, newFolder, settings, hooks);
    }

    if (FileExists(target))
        return useExisting(target, newFolder, settings, hooks, kUsingFoundFile);
    if (!prepareFolder(newFolder)) {
        prompter().message(cannotUseFolder(newFolder.isEmpty() ? newFolderText : newFolder, oldFolder));
        return MoveOutcome::Refused;
    }
    return startNewFile(target, newFolder, settings, hooks);
}

} // namespace tolva
