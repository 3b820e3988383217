// The keyword filter at a million people: a plain word read through the
// keyword index, against the scan of every person that finds the same group
// (the same file with the index dropped).

#include "harness.h"
#include "scratch.h"
#include "session.h"

#include "base/error.h"
#include "mainwin/ui/frmedit.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/textindex.h"

namespace tolva::bench {

namespace {

constexpr qint64 k100k = 100000;
constexpr qint64 k1M = 1000000;

// A word that is part of many names: a large group, the index's hard case.
const QString kCommonWord = QStringLiteral("son");

// TolvaIT's group as the keyword filter opens it: every key, in order.
std::vector<qint64> groupKeys(db::Database& database, const QString& word) {
    db::QueryDef query = database.queryDef(QStringLiteral("TolvaIT"));
    query.setParameter(0, QStringLiteral("*%1*").arg(word.toUpper()));
    auto rs = query.openRecordset(db::RecordsetType::Dynaset);
    std::vector<qint64> keys;
    for (; !rs->eof(); rs->moveNext())
        keys.push_back(rs->currentKey());
    return keys;
}

int groupCount(db::Database& database, const QString& word) {
    db::QueryDef query = database.queryDef(QStringLiteral("TolvaIT"));
    query.setParameter(0, QStringLiteral("*%1*").arg(word.toUpper()));
    auto rs = query.openRecordset(db::RecordsetType::Dynaset);
    if (rs->eof())
        return 0;
    rs->moveLast();
    return rs->recordCount();
}

struct SizeResult {
    qint64 people = 0;
    Comparison engine;       // TolvaIT opened and counted: index against scan
    double window = 0;       // reTOLVA in the main window, with the index
    double commonEngine = 0; // the common word, through the index
    double commonScan = 0;
    int group = 0;
    int commonGroup = 0;
    double indexMb = 0; // what the index adds to the file
};

SizeResult measure(qint64 people, const FigureContext& ctx) {
    SizeResult r;
    r.people = people;
    DataFolderCopy indexed(people);
    DataFolderCopy scanned(people);
    {
        auto database = db::Database::open(scanned.database());
        db::dropTextIndex(database->connection());
    }
    {
        // The size the file would have without the index: its pages in use.
        auto database = db::Database::open(scanned.database());
        const qint64 free =
            database->connection().scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
        const qint64 pageSize =
            database->connection().scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        r.indexMb = double(free * pageSize) / (1024.0 * 1024.0);
    }

    auto ours = db::Database::open(indexed.database(), false, true);
    auto scan = db::Database::open(scanned.database(), false, true);
    for (const QString& word : {kKeyword, kCommonWord})
        if (groupKeys(*ours, word) != groupKeys(*scan, word))
            throw Error(Error::Code::Engine,
                        QStringLiteral("the index gives another group for %1 at %2 people than the scan")
                            .arg(word)
                            .arg(people));
    r.group = groupCount(*ours, kKeyword);
    r.commonGroup = groupCount(*ours, kCommonWord);
    r.engine =
        compare(ctx.runs, {[&] { groupCount(*ours, kKeyword); }}, {[&] { groupCount(*scan, kKeyword); }});
    r.commonEngine = median(timeRuns(ctx.runs, {[&] { groupCount(*ours, kCommonWord); }}));
    r.commonScan = median(timeRuns(1, {[&] { groupCount(*scan, kCommonWord); }}));
    ours.reset();
    scan.reset();

    MainWindowSession session(indexed.folder());
    FrmEdit& w = session.window();
    r.window = median(timeRuns(ctx.runs, {[&] {
                                              w.reTOLVA(kKeyword);
                                              settleEvents();
                                          },
                                          [&] {
                                              w.reTOLVA(QString());
                                              settleEvents();
                                          }}));
    if (w.state().GroupCount != r.group)
        throw Error(Error::Code::Engine, QStringLiteral("the window's group holds %1 people, TolvaIT %2")
                                             .arg(w.state().GroupCount)
                                             .arg(r.group));
    expectNoMessages(QStringLiteral("keyword_1m"));
    return r;
}

void keyword1mFigure(const FigureContext& ctx) {
    std::vector<SizeResult> results;
    for (const qint64 n : {k100k, k1M})
        results.push_back(measure(n, ctx));
    const SizeResult& large = results.back();
    reportValue(QStringLiteral("keyword_1m"), large.window, QStringLiteral("ms"),
                QStringLiteral("<= 150 ms at 1M, the scan's group"));
    for (const SizeResult& r : results) {
        reportDetail(
            QStringLiteral("%1 people, \"*%2*\" (%3 people, the same rows as the scan): the window's "
                           "filter %4; TolvaIT %5 through the index, %6 by the scan")
                .arg(r.people)
                .arg(kKeyword.toUpper())
                .arg(r.group)
                .arg(formatMs(r.window), formatMs(r.engine.ours), formatMs(r.engine.baseline)));
        reportDetail(
            QStringLiteral("%1 people, \"*%2*\" (%3 people): TolvaIT %4 through the index, %5 by the "
                           "scan; the index takes %6 of the file")
                .arg(r.people)
                .arg(kCommonWord.toUpper())
                .arg(r.commonGroup)
                .arg(formatMs(r.commonEngine), formatMs(r.commonScan), formatMb(r.indexMb * 1024.0)));
    }
}
const FigureRegistrar keyword1mReg("keyword_1m", keyword1mFigure);

} // namespace

} // namespace tolva::bench
