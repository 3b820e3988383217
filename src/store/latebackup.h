#pragma once

#include "store/startup.h"

#include <QString>
#include <memory>
#include <optional>

namespace tolva {

class EarlyCopy;

// The backup of a start whose file is copied page by page, finished after
// the main window shows. Such a copy holds the very pages of roster.mdb, so
// putting it in roster.mdb's place would change nothing but the inode; it
// becomes rostback.mdb instead, and roster.mdb, which the windows already
// have open, stays where it is. The start-up waits for none of it: the copy
// begins once the main window shows.
//
// Data safety is the rotation's: the old rostback.mdb stays until the copy
// has been written, flushed and has passed its check, and is then replaced
// in one rename; a copy that fails is removed and the old backup kept. The
// copy is of the file as the program found it (its read holds off writers
// until every page is copied), so the backup is the data as they were when
// the program started.
class LateBackup {
public:
    // ops must outlive this object.
    LateBackup(StartupPaths paths, StartupFileOps& ops);
    ~LateBackup(); // finishes, waiting for the copy if need be
    LateBackup(const LateBackup&) = delete;
    LateBackup& operator=(const LateBackup&) = delete;

    // Starts the page copy of roster.mdb on a thread of its own; once.
    void begin();
    // True once the copy is made (or failed): finish() would not wait.
    bool ready() const;
    // Begins if need be, waits for the copy and puts it in rostback.mdb's place, or removes it;
    // the backup streak is noted either way (the user told at its third miss).
    // Does its work once; nullopt on success, else why the backup was kept.
    std::optional<QString> finish();
    bool finished() const { return m_done; }
    // For the program's end: a copy still under way is given up and
    // removed, the old backup kept and nothing noted (the next start makes
    // the backup); a finished copy is put in place as finish() does.
    void finishOrGiveUp();

private:
    std::optional<QString> putInPlace();

    StartupPaths m_paths;
    std::unique_ptr<EarlyCopy> m_copy;
    StartupFileOps& m_ops;
    bool m_begun = false;
    bool m_done = false;
    std::optional<QString> m_failure;
};

} // namespace tolva
