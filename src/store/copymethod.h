#pragma once

#include "store/engine/database.h"

#include <QString>
#include <functional>
#include <optional>

namespace tolva {

// How the start-up makes rosttemp.mdb. A compaction (VACUUM INTO) rebuilds
// the file, gives back its free pages and puts every table and index back in
// order; at a million people it takes seconds. A page copy (SQLite's online
// backup) takes the time of a file copy. The page copy serves while the file
// has little to give back: a rebuild of a file without free pages would cost
// a start seconds for pages it cannot give back.
enum class CopyMethod { Compaction, PageCopy };

// Free pages under this share of the file's pages are not worth a rebuild.
constexpr double kFreeShareWorthCompacting = 0.05;

// The file's own note of how many starts made their copy page by page since
// the last compaction, kept in the file's properties so that it travels with
// the file: the backup, a restored file and a moved data folder carry theirs.
// Its count decides nothing; the log shows it beside the share of free pages.
inline const QString kPageCopiesProperty = QStringLiteral("page_copies_since_compaction");

struct CopyPlan {
    CopyMethod method = CopyMethod::Compaction;
    int pageCopiesAfter = 0; // the note the copy is to carry
    QString basis;           // what the choice was made from, for the log
};

// A compaction when the free pages are 5% of the pages or more (or the file
// has no pages), or when the file has no usable note (a file of unknown
// history, once: its copy carries a note from then on); a page copy
// otherwise, however many page copies came before.
CopyPlan planCopy(db::Database::PageUse use, std::optional<int> pageCopies);

// planCopy for the file at database, read on a read-only connection of its
// own; a file that cannot be read is planned a compaction (which then fails
// and says why).
CopyPlan planCopy(const QString& database);

// The note of the file at path: nullopt when it has none or it is no count.
// Raises Error when the file cannot be read.
std::optional<int> pageCopiesSinceCompaction(const QString& path);
// Writes the note into the file at path; raises Error when it cannot. With
// Flush::ByCaller the write is not flushed to the disk: for a copy that is
// flushed as a whole afterwards.
void notePageCopiesSinceCompaction(const QString& path, int count, db::Flush flush = db::Flush::Now);

// What the rotation checks of a copy before it may take the database's
// place: SQLite's quick check ("ok" or its findings) and the people it holds.
// Raises Error when the copy cannot be read; safe on any thread.
struct CopyFindings {
    QString check;
    int people = 0;
    // An index of Data that did not hold the table's rows was rebuilt (the
    // copy was written again after the flush had begun).
    bool indexesRebuilt = false;
};
CopyFindings examineCopy(const QString& copy);

class StartupFileOps;
// Flushes the copy to the disk (ops.flush) while it is examined, the one
// waiting on the disk and the other on the processor. A copy that cannot be
// read gives findings that say so; raises Error when the flush fails.
CopyFindings flushAndExamine(const QString& copy, StartupFileOps& ops);

// rosttemp.mdb as the rotation needs it: the copy of database at temp made
// by plan through ops, the plan's note written into it before its check (so
// the check covers it, and only a copy that takes the database's place
// counts a start), then flushed and examined. Raises Error when it cannot be
// written; what was written stays for the caller to remove. copied, when
// given, runs as soon as the copy is written, before anything else.
CopyFindings writeCopy(const QString& database, const QString& temp, const CopyPlan& plan,
                       StartupFileOps& ops, const std::function<void()>& copied = {});

// "a compaction" or "a page copy", for the log.
QString describe(CopyMethod method);

} // namespace tolva
