#pragma once

#include "store/datafolderlock.h"
#include "store/dbfiles.h"
#include "store/settings.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tolva {

class EarlyCopy;
class LateBackup;
struct CopyPlan;
struct CopyFindings;

struct StartupPaths {
    QString folder;   // DataFolder
    QString database; // DataFolder + "/roster.mdb"
    QString temp;     // DataFolder + "/rosttemp.mdb"
    QString backup;   // DataFolder + "/rostback.mdb"
    QString repair;   // DataFolder + "/rostrepair.mdb": the rebuilt copy while a repair is judged
    static StartupPaths forFolder(const QString& dataFolder);
};

// The part of StartUP that needs no window: settings, the database loop
// (check, repair, restore, rebuild) and the compaction with the backup
// rotation. The splash window runs it, then loads the windows.
class StartupSequence {
public:
    struct Hooks {
        std::function<void(int)> refBar;     // progress, 0..100
        std::function<void()> processEvents; // let pending window events run
    };

    StartupSequence(QString programFolder, Hooks hooks, StartupFileOps* ops = nullptr);
    ~StartupSequence();
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    // The first run's data folder; unset, the program folder given above.
    void setDefaultDataFolder(QString folder) { m_defaultDataFolder = std::move(folder); }
    // On, a start whose file is copied page by page leaves the backup to a
    // LateBackup (see takeLateBackup) instead of rotating before run()
    // returns: the program's windows need not wait for the copy's check.
    void setBackupAfterWindow(bool on) { m_backupAfterWindow = on; }

    // Steps 1 to 7. nullopt: the program must end (corrupted settings file,
    // no owner's name given, another Tolva on the same data folder, the data
    // file in use by another program, or the user refused to replace a
    // damaged database); the user has been told. Otherwise the settings,
    // with a usable roster.mdb in their data folder, held by this program
    // (see takeFolderLock). Raises Error when no database can be built at
    // all (the data folder cannot be written, say): show it and end.
    std::optional<Settings> run();

    // The lock on the data folder that run() took; whoever keeps the program
    // running on that folder keeps it. Null before run() or after it failed.
    std::unique_ptr<DataFolderLock> takeFolderLock() { return std::move(m_lock); }
    // The backup run() left to finish after the windows show; null when it
    // rotated (or kept the backup) itself.
    std::unique_ptr<LateBackup> takeLateBackup();

    // The pieces, for tests.
    // Step 4; false: end the program. A damaged roster.mdb is repaired into
    // a copy first: a repair that kept every person takes its place; one
    // that lost people gives way to the backup when there is one (and is
    // kept when there is none, the user told how many people it holds). The
    // damaged file is always kept as roster-damaged-<yyyyMMdd-HHmmss>.mdb.
    bool ensureDatabase(const StartupPaths& paths);
    // Step 6; shows nothing and never loses the only copy of a person:
    // nothing is renamed before the compacted copy has passed its check, and
    // a usable roster.mdb is left in place whichever step fails. After a
    // repair the old backup is kept as rostback-before-repair-<stamp>.mdb
    // instead of being removed. nullopt on success, else why the backup
    // could not be refreshed.
    std::optional<QString> compactAndRotate(const StartupPaths& paths);

    // True when a restore from the backup failed in ensureDatabase: the
    // backup was left as it is, and run() skips the rotation.
    bool backupKept() const { return m_backupKept; }

private:
    void fallBackFromMissingFolder(Settings& settings);
    void refBar(int per);
    void processEvents();
    bool lockFolder(const QString& dataFolder);
    std::unique_ptr<LateBackup> backupLater(const StartupPaths& paths);

    // The database loop, in databaseloop.cpp.
    enum class Step { Checked, Built, Again, End };
    Step checkOnce(const StartupPaths& paths, bool& restoreTried);
    Step repairOrRestore(const StartupPaths& paths, bool& restoreTried);
    Step restoreFrom(const StartupPaths& paths, const QString& source, const QString& message,
                     const QString& asideName);
    std::optional<QString> backupToRestore(const StartupPaths& paths);
    bool acceptRepair(const StartupPaths& paths, const QString& repaired, const QString& asideName);
    bool createFile(const StartupPaths& paths);

    // The rotation, in rotation.cpp.
    std::optional<QString> rotate(const StartupPaths& paths);
    // rosttemp.mdb made by plan, flushed to the disk and examined; or why it
    // could not be written.
    std::optional<QString> makeCopy(const StartupPaths& paths, const CopyPlan& plan, CopyFindings& findings);
    // Waits for the early copy, removes what it left at rosttemp.mdb and
    // forgets it: the database loop is about to change the files.
    void dropEarlyCopy(const StartupPaths& paths);
    std::optional<QString> removeOrKeepBackup(const StartupPaths& paths);

    QString m_programFolder;
    QString m_defaultDataFolder;
    Hooks m_hooks;
    StartupFileOps* m_ops;
    std::unique_ptr<DataFolderLock> m_lock;
    // The page copy made while the first check runs; null when none is.
    std::unique_ptr<EarlyCopy> m_earlyCopy;
    std::unique_ptr<LateBackup> m_lateBackup;
    bool m_backupAfterWindow = false;
    bool m_backupKept = false;
    bool m_inUse = false; // another program was writing to the database at the rotation
};

// Notes that a start refreshed the backup (failure unset) or did not; at
// the third start in a row without a new backup the user is told why.
void noteBackupRefresh(const QString& dataFolder, const std::optional<QString>& failure);

} // namespace tolva
