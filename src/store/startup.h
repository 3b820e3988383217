#pragma once

#include "store/settings.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace tolva {

// File steps of the start-up, behind a seam so tests can make each one fail
// or stop the process between them.
class StartupFileOps {
public:
    virtual ~StartupFileOps() = default;
    virtual bool exists(const QString& path); // FileExists
    virtual bool remove(const QString& path); // false on failure
    virtual bool rename(const QString& from, const QString& to);
    virtual bool compact(const QString& from, const QString& to); // CompactDatabase, false on failure
};

struct StartupPaths {
    QString database; // DataFolder + "/roster.mdb"
    QString temp;     // DataFolder + "/rosttemp.mdb"
    QString backup;   // DataFolder + "/rostback.mdb"
    static StartupPaths forFolder(const QString& dataFolder);
};

// The part of StartUP that needs no window: settings, the database loop
// (check, restore, rebuild) and the compaction with the backup rotation.
// The splash window runs it, then loads the windows.
class StartupSequence {
public:
    struct Hooks {
        std::function<void(int)> refBar;     // progress, 0..100
        std::function<void()> processEvents; // let pending window events run
    };

    StartupSequence(QString programFolder, Hooks hooks, StartupFileOps* ops = nullptr);
    StartupSequence(const StartupSequence&) = delete; // may point at its own default ops
    StartupSequence& operator=(const StartupSequence&) = delete;

    // The first run's data folder; unset, the program folder given above.
    void setDefaultDataFolder(QString folder) { m_defaultDataFolder = std::move(folder); }

    // Steps 1 to 7. nullopt: the program must end (corrupted settings file,
    // no owner's name given, or the user refused to replace a damaged
    // database). Otherwise the settings, with a usable roster.mdb in their
    // data folder. Raises Error when no database can be built at all (the
    // data folder cannot be written, say): show it and end.
    std::optional<Settings> run();

    // The pieces, for tests.
    // Step 4; false: end the program. A damaged roster.mdb is set aside as
    // roster-damaged-<yyyyMMdd-HHmmss>.mdb (never replacing a file) before
    // the backup takes its place.
    bool ensureDatabase(const StartupPaths& paths);
    // Step 6; never fails and shows nothing. Nothing is renamed before the
    // compacted copy has passed its check, and a usable roster.mdb is left
    // in place whichever step fails. When the check of step 4 passed only
    // after a repair, the old backup is kept as
    // rostback-before-repair-<yyyyMMdd-HHmmss>.mdb instead of being removed.
    void compactAndRotate(const StartupPaths& paths);

    // True when a restore from the backup failed in ensureDatabase: the
    // backup was left as it is, and run() skips the rotation.
    bool backupKept() const { return m_backupKept; }

private:
    void refBar(int per);
    void processEvents();
    bool restoreBackup(const StartupPaths& paths);
    bool removeOrKeepBackup(const StartupPaths& paths);
    bool rotate(const StartupPaths& paths);
    bool clearFile(const QString& path);       // the file and its journal
    bool clearCompanions(const QString& path); // its journal only

    QString m_programFolder;
    QString m_defaultDataFolder;
    Hooks m_hooks;
    StartupFileOps m_defaultOps;
    StartupFileOps* m_ops;
    bool m_backupKept = false;
    bool m_repaired = false; // the check passed only after a repair
};

} // namespace tolva
