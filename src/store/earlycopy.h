#pragma once

#include "store/copymethod.h"
#include "store/dbfiles.h"
#include "store/filestate.h"

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace tolva {

// The page copy of roster.mdb into rosttemp.mdb, made on a thread of its own
// while the start-up checks the file on the user-interface thread. Both only
// read roster.mdb, and at a million people each takes about a second: side
// by side on two cores the start-up pays for one of them.
//
// The copy is only a candidate. It serves the rotation when the file it was
// made from is still the file the rotation finds under its write lock: the
// same state (inode, size, modification time, change counter, no journal)
// before the copy, after it and at the rotation. Anything else (a failed
// check, a repair, a restore, an upkeep that wrote to the file, another
// program's commit) leaves the rotation to make its copy as it would have
// without this one. A compaction is never made early: it is the rare start,
// and it rebuilds the file.
class EarlyCopy {
public:
    // What the copy's thread found; read only after wait().
    struct Outcome {
        bool made = false;     // rosttemp.mdb written, noted and checked
        FileState source;      // the file it was copied from
        CopyPlan plan;         // the plan the copy was made by
        CopyFindings findings; // its quick check and the people it holds
        int sourcePeople = -1; // the people of the file, counted as it was copied
        QString failure;       // why it was not made, for the log
    };

    // Starts the copy when one can serve: roster.mdb is a plain file with no
    // journal beside it, nothing stands at rosttemp.mdb (a file left there
    // by an interrupted start may be the only copy of the people, and is the
    // rotation's to judge), and the plan is a page copy. Null otherwise.
    // ops makes the copy, on the copy's thread, while the caller makes no
    // other file step until wait() has returned.
    static std::unique_ptr<EarlyCopy> start(const QString& database, const QString& temp,
                                            StartupFileOps& ops);

    ~EarlyCopy(); // waits for the thread
    EarlyCopy(const EarlyCopy&) = delete;
    EarlyCopy& operator=(const EarlyCopy&) = delete;

    // Waits until the copy's thread has ended; returns at once after that.
    const Outcome& wait();
    // Asks the copy's thread to give up: its reads and writes fail as
    // interrupted soon after, and the outcome says it was not made.
    void stop() { m_stop.store(true, std::memory_order_relaxed); }
    // True once the copy's thread has ended; never waits.
    bool finished() const { return m_finished.load(std::memory_order_acquire); }

    // Without waiting: true when the copy is being made (or was) from the
    // file now at database, in the state it has now, by the plan given.
    bool madeFrom(const QString& database, const CopyPlan& plan) const;

    // True when the copy was made from the file now at database, in the
    // state it has now, by the plan given: the caller holds the write lock,
    // so that state cannot change before the rename.
    bool serves(const QString& database, const CopyPlan& plan);

private:
    EarlyCopy(QString database, QString temp, CopyPlan plan, FileState source, StartupFileOps& ops);
    void make();

    QString m_database;
    QString m_temp;
    StartupFileOps& m_ops;
    Outcome m_outcome;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tolva
