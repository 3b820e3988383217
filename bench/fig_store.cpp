// Figures of the engine layer and the people database: the keyword query,
// the start-up check with the compaction, and opening the table.

#include "generator.h"
#include "harness.h"
#include "rawsqlite.h"
#include "scratch.h"

#include "base/error.h"
#include "store/engine/database.h"
#include "store/groupqueries.h"
#include "store/peopledb.h"

#include <QFile>

namespace tolva::bench {

namespace {

// The smaller size serves all three figures below; the million is used only by open_1m, which
// needs two sizes to tell a fixed memory cost from one that grows with the people.
constexpr qint64 k100k = 100000;
constexpr qint64 k1M = 1000000;

// The old baseline: every person read, no index, no order.
const std::string kRawScanSql =
    "SELECT * FROM Data WHERE FIRST_NAME LIKE ?1 OR LAST_NAME LIKE ?1 OR COMPANY LIKE ?1 OR CITY LIKE ?1 "
    "OR STATE LIKE ?1 OR ZIP LIKE ?1 OR PHONE LIKE ?1 OR TITLE LIKE ?1 OR NOTES LIKE ?1";

// Both connections are opened before any timing, so the ratio compares the queries and not the
// opening of the file. Each side stores its count on every run, and the two must agree before a
// ratio is reported: a quick query that finds the wrong people is no result.
void keywordFigure(const FigureContext& ctx) {
    const QString path = cachedPeopleDatabase(k100k);
    const QString pattern = QStringLiteral("*%1*").arg(kKeyword.toUpper());
    auto database = db::Database::open(path);
    RawDb raw(path, true);

    int oursCount = -1;
    int rawCount = -1;
    // The roster's own steps for a keyword: open TolvaIT, count the group.
    const Work ours{[&] {
        auto group = openTolvaIT(*database, pattern);
        oursCount = countGroup(*group);
    }};
    const Work baseline{[&] { rawCount = rawKeywordGroup(raw, kKeyword.toUpper()); }};
    const Comparison c = compare(ctx.runs, ours, baseline);
    if (oursCount != rawCount)
        throw Error(Error::Code::Engine,
                    QStringLiteral("TolvaIT found %1 people, SQLite %2").arg(oursCount).arg(rawCount));
    // A third time beside the ratio: the statement is prepared, bound and stepped to its end
    // within each run. The one bound value serves all nine LIKE terms, because they share ?1.
    const double scanMs =
        median(timeRuns(ctx.runs, {[&] {
                            RawStatement st(raw, kRawScanSql);
                            // Only the %1 in the middle is a place marker for arg; the outer
                            // percent signs stay as LIKE wildcards, so ABC becomes %ABC%. The
                            // pattern for openTolvaIT uses asterisks instead.
                            st.bindText(1, QStringLiteral("%%1%").arg(kKeyword.toUpper()).toStdString());
                            while (st.step()) {
                            }
                        }}));
    reportRatio(QStringLiteral("keyword"), c, QStringLiteral("<= 1.10"));
    reportDetail(QStringLiteral("\"%1\" finds %2 of %3 people; against a full LIKE scan in no order (%4): "
                                "ratio %5")
                     .arg(pattern)
                     .arg(oursCount)
                     .arg(k100k)
                     .arg(formatMs(scanMs))
                     .arg(c.ours / scanMs, 0, 'f', 2));
}
const FigureRegistrar keywordReg("keyword", keywordFigure);

// Works on a scratch copy, so the cached file stays as it is for the other figures. Both sides
// start from a path and open the file inside the timed run.
void checkCompactFigure(const FigureContext& ctx) {
    ScratchFolder scratch;
    const QString source = scratch.file(QStringLiteral("roster.mdb"));
    const QString destination = scratch.file(QStringLiteral("rosttemp.mdb"));
    copyFile(cachedPeopleDatabase(k100k), source);
    // Prepares each run of either side, so that the copy is written to a new file and not over the
    // one the run before left.
    const auto removeDestination = [&] { QFile::remove(destination); };

    bool fileOk = false;
    const Work ours{[&] {
                        DatabaseCheck check;
                        fileOk = check.FileOK(source);
                        db::Database::compact(source, destination);
                    },
                    removeDestination};
    std::string quickCheck;
    // A plain read-write connection, as the sqlite3 shell opens a file: the
    // copy SQLite writes from a read-only connection is several times slower.
    const Work baseline{[&] {
                            RawDb raw(source);
                            quickCheck = quickCheckAndCopy(raw, destination);
                        },
                        removeDestination};
    const Comparison c = compare(ctx.runs, ours, baseline);
    // Both results are overwritten by every run, so this judges the last run of each side.
    if (!fileOk || quickCheck != "ok")
        throw Error(Error::Code::NotADatabase, QStringLiteral("the check failed on a sound file"));
    reportRatio(QStringLiteral("check_compact"), c, QStringLiteral("<= 1.20"));
    reportDetail(
        QStringLiteral("file of %1 people, %2").arg(k100k).arg(formatMb(QFile(source).size() / 1024.0)));
}
const FigureRegistrar checkCompactReg("check_compact", checkCompactFigure);

// Opens table DATA as a dynaset and reads every field of its first row.
void openAndReadFirst(const QString& path) {
    // The database is declared before its recordset, so the recordset is destroyed first.
    auto database = db::Database::open(path);
    auto rs = database->openRecordset(QStringLiteral("DATA"), db::RecordsetType::Dynaset);
    if (rs->eof())
        throw Error(Error::Code::NoCurrentRecord, QStringLiteral("DATA is empty"));
    for (int i = 0; i < rs->fieldCount(); ++i)
        (void)rs->value(i);
}

// Child task: the peak memory that opening the table adds to a process that
// has done nothing else yet.
int openPeakTask(const QStringList& args) {
    // The first reading must come before the table is opened. A peak never falls, so the growth
    // shows only in a fresh process; in one that had already used more memory, it would be hidden.
    const QString path = args.value(0);
    const long before = peakRssKb();
    const double ms = timeMs([&] { openAndReadFirst(path); });
    // open1mFigure looks up before_kb and peak_kb by these names, so a change here must be made
    // there too.
    std::printf("before_kb=%ld\npeak_kb=%ld\nms=%f\n", before, peakRssKb(), ms);
    return 0;
}
const ChildTaskRegistrar openPeakReg("open_peak", openPeakTask);

// Time is measured in this process over several runs, memory by one child process per size.
void open1mFigure(const FigureContext& ctx) {
    struct Result {
        qint64 people;
        double ms;
        double addedKb;
    };
    std::vector<Result> results;
    for (const qint64 n : {k100k, k1M}) {
        const QString path = cachedPeopleDatabase(n);
        const double ms = median(timeRuns(ctx.runs, {[&] { openAndReadFirst(path); }}));
        const auto child = runChild(QStringLiteral("open_peak"), {path});
        results.push_back({n, ms,
                           child.at(QStringLiteral("peak_kb")).toDouble() -
                               child.at(QStringLiteral("before_kb")).toDouble()});
    }
    // These positions rely on the loop's order, smaller file first.
    const Result& small = results[0];
    const Result& large = results[1];
    reportValue(QStringLiteral("open_1m"), large.ms, QStringLiteral("ms"));
    for (const Result& r : results)
        reportDetail(QStringLiteral("%1 people: %2 (median of %3), peak memory +%4")
                         .arg(r.people)
                         .arg(formatMs(r.ms))
                         .arg(ctx.runs)
                         .arg(formatMb(r.addedKb)));
    // If 100,000 people add 2,000 KB and a million add 20,000 KB, the difference is 18,000 KB over
    // 900,000 people, or about 20.5 bytes each.
    const double bytesPerKey = (large.addedKb - small.addedKb) * 1024.0 / double(large.people - small.people);
    // When the smaller file added no memory, the growth factor is printed as 0 instead of dividing
    // by zero.
    reportDetail(
        QStringLiteral("memory 100k -> 1M: x%1, %2 bytes per added key  goal: grows with the keys only")
            .arg(small.addedKb > 0 ? large.addedKb / small.addedKb : 0, 0, 'f', 1)
            .arg(bytesPerKey, 0, 'f', 1));
}
const FigureRegistrar open1mReg("open_1m", open1mFigure);

// Child task: how long generating people into a new file takes.
int generateTask(const QStringList& args) {
    const QString path = args.value(0);
    // A missing or unreadable count becomes 0 here, without an error.
    const qint64 n = args.value(1).toLongLong();
    const double ms = timeMs([&] { writePeopleDatabase(path, n); });
    std::printf("ms=%f\n", ms);
    return 0;
}
const ChildTaskRegistrar generateReg("generate", generateTask);

} // namespace

} // namespace tolva::bench
