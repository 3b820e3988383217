#include "config/datamove.h"

#include "base/error.h"
#include "base/prompter.h"
#include "config/configlog.h"
#include "config/folders.h"
#include "store/dbfiles.h"
#include "store/peopledb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace tolva {
namespace {

const QString kLockFile = QStringLiteral("roster.ldb");

QString fileIn(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString lines(const QStringList& parts) {
    return parts.join(QLatin1Char('\r'));
}

QString dataStaysIn(const QString& oldFolder) {
    return QStringLiteral("The data stays in ") + shown(oldFolder) + QLatin1Char('.');
}

void call(const std::function<void()>& f) {
    if (f)
        f();
}

bool exists(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Steps 5.2 and 6.2: afterwards the data file is no longer open. False,
// with nothing closed, when what is typed into the main window cannot be
// written: closing would lose it.
bool closeDataWindows(const DataMoveHooks& hooks) {
    if (hooks.savePendingEdit && !hooks.savePendingEdit())
        return false;
    call(hooks.closeFindWindow);
    call(hooks.bringToFront);
    call(hooks.closeMainWindow);
    call(hooks.bringToFront);
    return true;
}

// Steps 8 to 10, on whichever folder the settings now name.
void reload(const DataMoveHooks& hooks) {
    call(hooks.loadMainWindow);
    prompter().beep();
}

QString copyError(const QString& reason, const QString& oldFolder) {
    return lines({kCopyError, reason, dataStaysIn(oldFolder)});
}

QString cannotUseFile(const QString& file, const QString& oldFolder) {
    return lines({QStringLiteral("The data file found there is damaged or no Tolva data file:"), shown(file),
                  dataStaysIn(oldFolder)});
}

QString cannotWriteFile(const QString& file, const QString& oldFolder) {
    return lines({QStringLiteral("The data file found there cannot be written:"), shown(file),
                  QStringLiteral("Make it and its folder writable, then choose the folder again."),
                  dataStaysIn(oldFolder)});
}

QString cannotCreateIn(const QString& folder, const QString& reason, const QString& oldFolder) {
    QStringList parts{QStringLiteral("A new data file cannot be made in ") + shown(folder)};
    if (!reason.isEmpty())
        parts << reason;
    parts << dataStaysIn(oldFolder);
    return lines(parts);
}

// True when this user may change the file and make a journal beside it.
bool canWrite(const QString& file) {
    const auto access = [](const QString& path) {
        return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
    };
    return access(file) && access(QFileInfo(file).absolutePath());
}

// The file and its journals, renamed together; what moved goes back when
// one cannot move.
bool renameWithCompanions(const QString& from, const QString& to, CopyFileOps& ops) {
    if (!ops.rename(from, to))
        return false;
    for (const QString& suffix : companionSuffixes()) {
        if (!exists(from + suffix))
            continue;
        if (!ops.rename(from + suffix, to + suffix)) {
            for (const QString& back : companionSuffixes())
                if (exists(to + back))
                    ops.rename(to + back, from + back);
            ops.rename(to, from);
            return false;
        }
    }
    return true;
}

// Writes the settings, which now name the new folder, and puts them on the
// disk. False, with the user told why and the old folder named again in
// settings, when they cannot be written: the next start must open the
// folder this run works in.
bool settingsWritten(Settings& settings, const QString& oldFolder, const DataMoveHooks& hooks) {
    if (!hooks.saveSettings)
        return true;
    try {
        hooks.saveSettings(settings);
        return true;
    } catch (const Error& e) {
        qCWarning(lcConfig) << "settings not written, the data folder stays" << oldFolder << e.message();
        settings.dataFolder = oldFolder;
        prompter().message(
            lines({QStringLiteral("The data was not moved: the settings file cannot be written"), e.message(),
                   dataStaysIn(oldFolder)}));
        return false;
    }
}

// The backup the start-up would make, made now: until the next start the
// new folder would otherwise have none. True when it is there.
bool backupMade(const QString& newFolder, CopyFileOps& ops) {
    QString why;
    bool made = false;
    {
        WaitCursor wait;
        made = copyDatabaseChecked(people::databasePath(newFolder), fileIn(newFolder, people::kBackupFile),
                                   ops, &why);
    }
    if (made)
        return true;
    qCWarning(lcConfig) << "no backup in" << newFolder << why;
    prompter().message(QStringLiteral("The data was moved, but no backup could be made in ") +
                       shown(newFolder) + QStringLiteral(": ") + why + QLatin1Char('\r') +
                       QStringLiteral("Tolva tries again at the next start."));
    return false;
}

// After a checked move: the old folder's data files go, the backup only
// when the new folder has one. The lock file is this program's own and goes
// with its lock when the windows load on the new folder (see
// removeOldLockFile). What cannot be removed is named to the user; the data
// is safe in the new folder.
void removeOldFiles(const QString& oldFolder, bool removeBackup, CopyFileOps& ops) {
    const QString source = people::databasePath(oldFolder);
    QStringList left;
    QStringList paths{source};
    if (removeBackup)
        paths << fileIn(oldFolder, people::kBackupFile);
    for (const QString& path : paths)
        if (exists(path) && !ops.remove(path))
            left << path;
    if (!removeCompanionFiles(source))
        left << source + QStringLiteral("-journal");
    if (!left.isEmpty()) {
        qCWarning(lcConfig) << "old data files left behind:" << left;
        prompter().message(QStringLiteral("Old data files could not be removed:") + QLatin1Char('\r') +
                           left.join(QLatin1Char('\r')));
    }
}

// A lock file still in the old folder once this program left it: one that
// another program left there, or that no lock ever held.
void removeOldLockFile(const QString& oldFolder, CopyFileOps& ops) {
    const QString lock = fileIn(oldFolder, kLockFile);
    if (exists(lock) && !ops.remove(lock))
        qCWarning(lcConfig) << "cannot remove" << lock;
}

MoveOutcome moveFile(const QString& source, const QString& target, const QString& newFolder,
                     Settings& settings, const DataMoveHooks& hooks, CopyFileOps& ops) {
    if (!closeDataWindows(hooks))
        return MoveOutcome::Refused;
    const QString oldFolder = settings.dataFolder;
    QString why;
    bool copied = false;
    {
        WaitCursor wait;
        copied = copyDatabaseChecked(source, target, ops, &why);
    }
    if (!copied) {
        prompter().message(copyError(why, oldFolder));
        reload(hooks);
        return MoveOutcome::CopyFailed;
    }
    settings.dataFolder = newFolder;
    if (!settingsWritten(settings, oldFolder, hooks)) {
        // The old folder stays in use, complete: the copy goes.
        if (!ops.remove(target))
            qCWarning(lcConfig) << "cannot remove the copy" << target;
        reload(hooks);
        return MoveOutcome::NotSaved;
    }
    const bool backedUp = backupMade(newFolder, ops);
    removeOldFiles(oldFolder, backedUp, ops);
    reload(hooks);
    removeOldLockFile(oldFolder, ops);
    return MoveOutcome::Moved;
}

MoveOutcome overwriteFile(const QString& source, const QString& target, const QString& newFolder,
                          Settings& settings, const DataMoveHooks& hooks, CopyFileOps& ops) {
    if (!closeDataWindows(hooks))
        return MoveOutcome::Refused;
    const QString oldFolder = settings.dataFolder;
    // The people there may be nowhere else: the file is kept beside the
    // copy, never deleted.
    const QString kept = setAsideName(target, kReplacedTag, exists);
    bool setAside = false;
    {
        WaitCursor wait;
        setAside = renameWithCompanions(target, kept, ops);
    }
    if (!setAside) {
        const QString detail = ops.lastError();
        prompter().message(copyError(
            QStringLiteral("The data file there cannot be set aside") +
                (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + ')') + QLatin1Char('.'),
            oldFolder));
        reload(hooks);
        return MoveOutcome::CopyFailed;
    }
    const auto putBack = [&] {
        if (exists(target) && !ops.remove(target))
            qCWarning(lcConfig) << "cannot remove the copy" << target;
        if (!renameWithCompanions(kept, target, ops))
            qCWarning(lcConfig) << "the replaced file stays as" << kept;
    };
    QString why;
    bool copied = false;
    {
        WaitCursor wait;
        copied = copyDatabaseChecked(source, target, ops, &why);
    }
    if (!copied) {
        putBack();
        prompter().message(copyError(why, oldFolder));
        reload(hooks);
        return MoveOutcome::CopyFailed;
    }
    settings.dataFolder = newFolder;
    if (!settingsWritten(settings, oldFolder, hooks)) {
        putBack();
        reload(hooks);
        return MoveOutcome::NotSaved;
    }
    backupMade(newFolder, ops);
    prompter().message(lines({QStringLiteral("The data file that was there is kept as"), shown(kept)}));
    reload(hooks);
    return MoveOutcome::Overwritten;
}

MoveOutcome useExisting(const QString& target, const QString& newFolder, Settings& settings,
                        const DataMoveHooks& hooks, const QString& notice = {}) {
    if (peopleInSoundFile(target) < 0) {
        prompter().message(cannotUseFile(target, settings.dataFolder));
        return MoveOutcome::Refused;
    }
    if (!canWrite(target)) {
        prompter().message(cannotWriteFile(target, settings.dataFolder));
        return MoveOutcome::Refused;
    }
    if (!closeDataWindows(hooks))
        return MoveOutcome::Refused;
    const QString oldFolder = settings.dataFolder;
    settings.dataFolder = newFolder;
    if (!settingsWritten(settings, oldFolder, hooks)) {
        reload(hooks);
        return MoveOutcome::NotSaved;
    }
    if (!notice.isEmpty())
        prompter().message(notice);
    reload(hooks);
    return MoveOutcome::UsedExisting;
}

MoveOutcome startNewFile(const QString& target, const QString& newFolder, Settings& settings,
                         const DataMoveHooks& hooks) {
    if (!closeDataWindows(hooks))
        return MoveOutcome::Refused;
    const QString oldFolder = settings.dataFolder;
    try {
        WaitCursor wait;
        if (!CreateFile(target))
            throw Error(Error::Code::Io, QString());
    } catch (const Error& e) {
        qCWarning(lcConfig) << "no new data file in" << newFolder << e.message();
        prompter().message(cannotCreateIn(newFolder, writeProblemIn(newFolder), oldFolder));
        reload(hooks);
        return MoveOutcome::Refused;
    }
    settings.dataFolder = newFolder;
    if (!settingsWritten(settings, oldFolder, hooks)) {
        // An empty file that nothing names is of no use to anybody.
        QFile::remove(target);
        removeCompanionFiles(target);
        reload(hooks);
        return MoveOutcome::NotSaved;
    }
    prompter().message(kCreatedNewFile);
    reload(hooks);
    return MoveOutcome::CreatedNew;
}

MoveOutcome moveTo(const QString& newFolderText, const QString& newFolder, Settings& settings,
                   const DataMoveHooks& hooks, CopyFileOps& ops) {
    const QString oldFolder = settings.dataFolder;
    const QString target = people::databasePath(newFolder);
    const QString source = people::databasePath(oldFolder);

    if (prompter().askYesNo(kMoveQuestion, kMoveTitle)) {
        const QString problem = prepareFolderWhy(newFolder);
        if (!problem.isEmpty()) {
            prompter().message(copyError(problem, oldFolder));
            return MoveOutcome::Refused;
        }
        if (!FileExists(target))
            return moveFile(source, target, newFolder, settings, hooks, ops);
        if (prompter().askYesNo(kOverwriteQuestion, QStringLiteral("Overwrite ") + target))
            return overwriteFile(source, target, newFolder, settings, hooks, ops);
        return useExisting(target, newFolder, settings, hooks);
    }

    if (FileExists(target))
        return useExisting(target, newFolder, settings, hooks, kUsingFoundFile);
    const QString problem = prepareFolderWhy(newFolder);
    if (!problem.isEmpty()) {
        prompter().message(
            cannotCreateIn(newFolder.isEmpty() ? newFolderText : newFolder, problem, oldFolder));
        return MoveOutcome::Refused;
    }
    return startNewFile(target, newFolder, settings, hooks);
}

} // namespace

MoveOutcome LockMove(const QString& newFolderText, Settings& settings, const DataMoveHooks& hooks,
                     CopyFileOps& ops) {
    const QString newFolder = folderAsGiven(newFolderText);
    if (!newFolder.isEmpty() && sameFolder(newFolder, settings.dataFolder))
        return MoveOutcome::SameFolder;
    // Another Tolva working on the new folder has its file open: neither a
    // copy over it nor a second program on it may happen.
    if (hooks.claimFolder && !hooks.claimFolder(newFolder))
        return MoveOutcome::Refused;
    const MoveOutcome outcome = moveTo(newFolderText, newFolder, settings, hooks, ops);
    // A folder this program does not work in is free for another Tolva.
    if (settings.dataFolder != newFolder && hooks.releaseFolder)
        hooks.releaseFolder(newFolder);
    return outcome;
}

} // namespace tolva
