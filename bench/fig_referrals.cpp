// The referral tree and the ranking counted in all, against the same
// recursive queries run through plain SQLite on the same index.

#include "harness.h"
#include "rawsqlite.h"
#include "session.h"

#include "base/error.h"
#include "print/printdevice.h"
#include "print/referralprintouts.h"
#include "print/ui/qtprintdevice.h"
#include "referrals/referraltree.h"
#include "referrals/referraltreemodel.h"
#include "referrals/ui/frmtree.h"
#include "store/plainindexes.h"

#include <QFile>
#include <QTreeView>

namespace tolva::bench {

namespace {

constexpr qint64 k1M = 1000000;
constexpr qint64 k100k = 100000;
constexpr int kReferrers = 20000;

// Person 1 referred 10 people, who referred 1,000, who referred 100,000:
// 101,010 people below person 1; nobody else referred anybody.
void makeBigTree(const QString& database) {
    RawDb raw(database);
    // IDs 12 and 22 both get 2 and ID 21 gets 11, so each of the ten has 100 people. One level
    // down, 1,012 gets 12 and 2,011 gets 1,011, again 100 each. A referrer's ID is lower than
    // those of the people referred, so the tree has no circle.
    raw.exec("UPDATE Data SET REFERRED = CASE "
             "WHEN ID BETWEEN 2 AND 11 THEN 1 "
             "WHEN ID BETWEEN 12 AND 1011 THEN 2 + (ID - 12) % 10 "
             "WHEN ID BETWEEN 1012 AND 101011 THEN 12 + (ID - 1012) % 1000 ELSE 0 END");
    people::ensurePlainIndexes(database);
}

void tree1mFigure(const FigureContext& ctx) {
    DataFolderCopy data(k1M);
    makeBigTree(data.database());
    // The window's first paint: built, shown and painted; the root's count
    // follows it.
    std::vector<double> paint;
    for (int i = 0; i <= ctx.runs; ++i) {
        // repaint draws at once, where update would only queue the drawing, so the paint falls
        // inside the timed call. The window is also destroyed in there, so its teardown is part of
        // the figure.
        const double ms = timeMs([&] {
            referrals::FrmTree window(data.database(), 1);
            window.show();
            window.treeView()->viewport()->repaint();
            window.repaint();
        });
        if (i > 0)
            paint.push_back(ms); // the first run warms the cache
        settleEvents();
    }
    expectNoMessages(QStringLiteral("tree_1m"));
    std::vector<double> open;
    // Opens the same data without a window, for the detail line only. Pass 0 is left out here as
    // well.
    for (int i = 0; i <= ctx.runs; ++i) {
        const double ms = timeMs([&] {
            referrals::ReferralTree t(data.database());
            referrals::ReferralTreeModel m(t, 1);
            (void)t.chainAbove(1);
            for (int r = 0; r < m.rowCount(); ++r)
                (void)m.hasChildren(m.index(r, 0));
        });
        if (i > 0)
            open.push_back(ms);
    }
    referrals::ReferralTree tree(data.database());
    RawDb raw(data.database(), true);
    qint64 ours = -1;
    qint64 theirs = -1;
    const Comparison count = compare(ctx.runs, Work{[&] { ours = tree.counts(1).total; }}, Work{[&] {
                                         // The baseline runs the query text that referrals itself
                                         // provides, with person 1 bound as the root.
                                         RawStatement st(raw, referrals::kTotalSql.toStdString());
                                         st.bindInt(1, 1);
                                         st.step();
                                         theirs = st.columnInt(0);
                                     }});
    // Agreement alone would not show that the tree was built as meant, so the total is also held
    // against 10 + 1,000 + 100,000 from makeBigTree.
    if (ours != theirs || ours != 101010)
        throw Error(Error::Code::Engine,
                    QStringLiteral("the tree counts %1 people below, SQLite %2").arg(ours).arg(theirs));
    reportValue(QStringLiteral("tree_1m_first_paint"), median(paint), QStringLiteral("ms"),
                QStringLiteral("<= 150 ms"));
    reportRatio(QStringLiteral("tree_1m_count"), count, QStringLiteral("<= 1.2"));
    reportDetail(QStringLiteral("%1 people below the root of %2; the file opened and the top rows read in %3")
                     .arg(ours)
                     .arg(k1M)
                     .arg(formatMs(median(open))));
}
const FigureRegistrar tree1mReg("tree_1m", tree1mFigure);

// The report's drawing, rows from plain SQLite: the same device calls.
void drawBestAll(print::PrintDevice& device, RawDb& raw) {
    RawStatement st(raw, referrals::kEveryReferrerSql.toStdString());
    // Sets the font and the places anew on every page and leaves bold off for the rows that
    // follow.
    const auto heading = [&] {
        device.setScaleMode(7);
        device.setFontName(QStringLiteral("Arial"));
        device.setFontSize(12);
        device.setFontBold(true);
        device.setCurrentX(1);
        device.setCurrentY(0.5);
        device.printLine(
            print::PrintLine().text(QStringLiteral("Name")).zones(3).text(QStringLiteral("Company")));
        device.setCurrentX(15.5);
        device.setCurrentY(0.5);
        device.printText(QStringLiteral("Direct"));
        device.setCurrentX(18);
        device.setCurrentY(0.5);
        device.printText(QStringLiteral("In all"));
        device.setFontBold(false);
    };
    const auto at = [&](double x, double y, const QString& s) {
        device.setCurrentX(x);
        device.setCurrentY(y);
        device.printText(s);
    };
    heading();
    float y = 0.5f;
    while (st.step()) {
        y += 0.5f;
        // The name is put together from column 2 and then column 1. Columns 4 and 5 stand under
        // Direct and In all; column 0 is not drawn.
        at(1, y, QString::fromUtf8(st.columnText(2)) + ' ' + QString::fromUtf8(st.columnText(1)));
        at(8.5, y, QString::fromUtf8(st.columnText(3)));
        at(15.5, y, QString::number(st.columnInt(4)));
        at(18, y, QString::number(st.columnInt(5)));
        // Tested after the row is drawn, so a row at 26.5 still goes on this page and the next one
        // starts at 1.0 under a new heading.
        if (y > 26) {
            device.NewPage();
            heading();
            y = 0.5f;
        }
    }
    // Has to come before toPdf returns, since the file behind the device closes there.
    device.EndDoc();
}

void bestAll100kFigure(const FigureContext& ctx) {
    DataFolderCopy data(k100k);
    {
        // The block closes this connection before ensurePlainIndexes works on the same file.
        RawDb raw(data.database());
        // ID 20,001 names 1, 40,000 names 20,000 and 40,001 names 1 again. Nobody who is referred
        // refers anyone, so the tree is one level deep and Direct equals In all on every line.
        raw.exec("UPDATE Data SET REFERRED = CASE WHEN ID > " + std::to_string(kReferrers) +
                 " AND ID <= " + std::to_string(kReferrers + 50000) + " THEN 1 + ((ID - " +
                 std::to_string(kReferrers + 1) + ") % " + std::to_string(kReferrers) + ") ELSE 0 END");
    }
    people::ensurePlainIndexes(data.database());
    const QString ours = data.folder() + QStringLiteral("/ours.pdf");
    const QString bare = data.folder() + QStringLiteral("/bare.pdf");
    RawDb raw(data.database(), true);
    // Both sides go through here, so each run pays for a new device and a new file on either side
    // and the ratio is left with the reading and the drawing. The device is declared after the
    // file and so is destroyed before it.
    const auto toPdf = [](const QString& path, const std::function<void(print::PrintDevice&)>& draw) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(Error::Code::Io, QStringLiteral("cannot write ") + path);
        print::QtPrintDevice device;
        device.setPdfStream(&file);
        draw(device);
    };
    const Comparison c =
        compare(ctx.runs, Work{[&] {
                    // Our side is handed the path of the database, while the baseline uses the
                    // connection opened before the timing.
                    toPdf(ours, [&](print::PrintDevice& d) { print::PrnBestReferalAll(d, data.database()); });
                }},
                Work{[&] { toPdf(bare, [&](print::PrintDevice& d) { drawBestAll(d, raw); }); }});
    expectNoMessages(QStringLiteral("best_all_100k"));
    reportRatio(QStringLiteral("best_all_100k"), c, QStringLiteral("<= 1.3"));
    reportDetail(QStringLiteral("%1 people, %2 referrers").arg(k100k).arg(kReferrers));
}
const FigureRegistrar bestAll100kReg("best_all_100k", bestAll100kFigure);

} // namespace

} // namespace tolva::bench
