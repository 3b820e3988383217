#pragma once

#include "store/settings.h"

#include <QString>
#include <functional>
#include <optional>

namespace tolva {

// File steps of the start-up, behind a seam so tests can make each one fail
// or stop the process between them.
class StartupFileOps {
public:
    virtual ~StartupFileOps() = default;
    virtual bool exists(const QString& path);               // FileExists
    virtual bool remove(const QString& path);               // false on failure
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
        std::function<void(int)> refBar;       // progress, 0..100
        std::function<void()> processEvents;   // let pending window events run
    };

    StartupSequence(QString programFolder, Hooks hooks, StartupFileOps* ops = nullptr);

    // Steps 1 to 7. nullopt: the program must end (corrupted settings file,
    // or the user refused to replace a damaged database). Otherwise the
    // settings, with a usable roster.mdb in their data folder.
    std::optional<Settings> run();

    // The pieces, for tests.
    bool ensureDatabase(const StartupPaths& paths);   // step 4; false: end the program
    void compactAndRotate(const StartupPaths& paths); // step 6; never fails

private:
    QString m_programFolder;
    Hooks m_hooks;
    StartupFileOps m_defaultOps;
    StartupFileOps* m_ops;
};

} // namespace tolva
