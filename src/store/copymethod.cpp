/*
 * Chooses how the copy of the database is made, makes it and examines it. planCopy weighs the
 * file's free pages and its stored note. writeCopy follows the plan through the ops, writes the
 * new note into the copy and hands it to flushAndExamine, which flushes on a second thread while
 * examineCopy checks. Indexes that disagree with their rows are rebuilt inside the copy, which
 * then needs a second flush.
 */
#include "store/copymethod.h"

#include "base/error.h"
#include "store/dbfiles.h"
#include "store/engine/connection.h"
#include "store/engine/indexcheck.h"
#include "store/engine/textindex.h"
#include "store/keywordindex.h"
#include "store/peopledb.h"
#include "store/storelog.h"

#include <limits>
#include <thread>

namespace tolva {
namespace {

// A missing note, text that is no number and a negative number all give nullopt, so callers have
// one case of "no usable note". A note of 0 is a valid count.
std::optional<int> noteOf(db::Database& file) {
    const std::optional<QString> note = file.property(kPageCopiesProperty);
    bool isCount = false;
    const int count = note ? note->toInt(&isCount) : 0;
    if (!isCount || count < 0)
        return std::nullopt;
    return count;
}

} // namespace

CopyPlan planCopy(db::Database::PageUse use, std::optional<int> pageCopies) {
    // With 1000 pages the limit is 50: 49 free pages count as few, 50 do not. A file of no pages
    // never counts as having few.
    const bool fewFreePages =
        use.pages > 0 && double(use.freePages) < kFreeShareWorthCompacting * double(use.pages);
    CopyPlan plan;
    // The default plan, a compaction with a note of 0, stands unless both conditions hold. A note
    // of 7 becomes 8; at the largest int it starts again at 1, as adding one would overflow.
    if (fewFreePages && pageCopies && *pageCopies >= 0)
        plan = {
            CopyMethod::PageCopy, *pageCopies < std::numeric_limits<int>::max() ? *pageCopies + 1 : 1, {}};
    plan.basis = QStringLiteral("%1 free pages of %2, %3 page copies since the last compaction")
                     .arg(use.freePages)
                     .arg(use.pages)
                     .arg(pageCopies ? QString::number(*pageCopies) : QStringLiteral("no count of"));
    return plan;
}

CopyPlan planCopy(const QString& database) {
    try {
        auto file = db::Database::open(database, false, true);
        return planCopy(file->pageUse(), noteOf(*file));
    } catch (const Error& e) {
        return {CopyMethod::Compaction, 0, QStringLiteral("the file cannot be read: ") + e.message()};
    }
}

std::optional<int> pageCopiesSinceCompaction(const QString& path) {
    return noteOf(*db::Database::open(path, false, true));
}

void notePageCopiesSinceCompaction(const QString& path, int count, db::Flush flush) {
    auto file = db::Database::open(path);
    // SQLite then does not wait for the disk when it commits, so the note is durable only after
    // the caller's own flush.
    if (flush == db::Flush::ByCaller)
        file->connection().exec(QStringLiteral("PRAGMA synchronous=OFF"));
    file->setProperty(kPageCopiesProperty, QString::number(count));
}

namespace {

// The copy is scratch until it replaces anything: its indexes (the keyword
// index too when it does not hold) are rebuilt in place, with no journal,
// and checked again after.
void rebuildIndexesOfData(const QString& copy) {
    auto file = db::Database::open(copy);
    db::Connection& conn = file->connection();
    conn.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    conn.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    conn.exec(QStringLiteral("PRAGMA threads=4"));
    conn.exec(QStringLiteral("REINDEX Data"));
    // REINDEX covers the ordinary indexes of Data; the keyword index is tested by itself and built
    // anew only when it does not hold.
    if (db::textIndexProblem(conn))
        db::buildTextIndex(conn, people::keywordIndexDef());
    file->close();
}

} // namespace

CopyFindings examineCopy(const QString& copy) {
    CopyFindings findings;
    {
        auto file = db::Database::open(copy, false, true);
        // A sound b-tree may still list the wrong rows, and the copy would
        // carry that into roster.mdb and the backup. The indexes are held
        // against the rows on a connection of their own beside the quick
        // check, the two reading different pages.
        std::optional<QString> indexProblem;
        std::optional<Error> indexCheckFailed;
        {
            // Fetched on the calling thread and handed in, so that a stop asked of the caller
            // reaches the second thread too.
            const std::atomic<bool>* stop = db::threadStopFlag();
            const std::jthread indexCheck([&, stop] {
                db::setThreadStopFlag(stop); // the check is given up with the copy
                try {
                    auto own = db::Database::open(copy, false, true);
                    indexProblem = db::indexDisagreement(own->connection(), QStringLiteral("Data"));
                    if (!indexProblem)
                        indexProblem = db::textIndexProblem(own->connection());
                } catch (const Error& e) {
                    // An exception leaving the thread function would end the program, so the error
                    // is carried out and thrown once the thread has been joined.
                    indexCheckFailed = e;
                }
            });
            findings.check = file->quickCheck();
        }
        // The thread was joined at the end of the block above, so its results can be read from
        // here on. A failed quick check is answered first, even when the index check failed as
        // well, and people stays 0.
        if (findings.check != QLatin1String("ok"))
            return findings;
        if (indexCheckFailed)
            throw *indexCheckFailed;
        if (indexProblem) {
            // The rebuild opens a connection of its own; reopening afterwards makes the second
            // check read the rebuilt file.
            file->close();
            qCWarning(lcStore).noquote() << "rosttemp.mdb:" << *indexProblem << "- rebuilt";
            rebuildIndexesOfData(copy);
            findings.indexesRebuilt = true;
            file = db::Database::open(copy, false, true);
            indexProblem = db::indexDisagreement(file->connection(), QStringLiteral("Data"));
            if (!indexProblem)
                indexProblem = db::textIndexProblem(file->connection());
            if (indexProblem) {
                // Indexes that still disagree after a rebuild make the check something other than
                // "ok", so the caller sees a copy that failed.
                findings.check = *indexProblem;
                return findings;
            }
        }
    }
    findings.people = countPeopleAnew(copy);
    return findings;
}

CopyFindings flushAndExamine(const QString& copy, StartupFileOps& ops) {
    std::optional<Error> flushFailed;
    CopyFindings findings;
    {
        // The inner block joins this thread at its end, so flushFailed is not read while it may
        // still be written.
        const std::jthread flusher([&] {
            try {
                ops.flush(copy);
            } catch (const Error& e) {
                flushFailed = e;
            }
        });
        try {
            findings = examineCopy(copy);
        } catch (const Error& e) {
            findings = {QStringLiteral("the copy cannot be read: ") + e.message(), 0};
        }
    }
    // A failed flush outweighs the findings: it is raised even when the examination went well.
    if (flushFailed)
        throw *flushFailed;
    // The first flush may have passed before the rebuild wrote its pages, so those need a flush of
    // their own.
    if (findings.indexesRebuilt)
        ops.flush(copy);
    return findings;
}

CopyFindings writeCopy(const QString& database, const QString& temp, const CopyPlan& plan,
                       StartupFileOps& ops, const std::function<void()>& copied) {
    if (plan.method == CopyMethod::PageCopy)
        ops.copyPages(database, temp);
    else
        ops.compact(database, temp);
    if (copied)
        copied();
    notePageCopiesSinceCompaction(temp, plan.pageCopiesAfter, db::Flush::ByCaller);
    return flushAndExamine(temp, ops);
}

QString describe(CopyMethod method) {
    return method == CopyMethod::PageCopy ? QStringLiteral("a page copy") : QStringLiteral("a compaction");
}

} // namespace tolva
