// The find window's list refill against the same query in plain SQLite.

#include "harness.h"
#include "rawsqlite.h"
#include "session.h"

#include "base/error.h"
#include "search/ui/frmfind.h"

#include <QLineEdit>

namespace tolva::bench {

namespace {

constexpr qint64 k100k = 100000;

// A beginning typed into the find window: common enough in first names, last
// names and companies to list a few thousand people of 100,000.
const QString kFindText = QStringLiteral("mar");

struct FindResult {
    Comparison timing;
    int rows = 0;
};

// finder() with text in the window's box against the list query in SQLite's
// dialect, every row stepped and both its columns read.
FindResult measureFind(const FigureContext& ctx, FrmFind& find, RawDb& raw, const QString& text) {
    find.Text1()->setText(text);
    int rawRows = -1;
    const Work ours{[&] { find.finder(); }};
    const Work baseline{[&] {
        RawStatement st(
            raw, "SELECT ID, coalesce(LAST_NAME, '') || ', ' || coalesce(FIRST_NAME, '') || ' : ' || "
                 "coalesce(COMPANY, '') AS OUT FROM Data WHERE FIRST_NAME LIKE ?1 OR LAST_NAME LIKE ?1 "
                 "OR COMPANY LIKE ?1 OR PHONE LIKE ?1 ORDER BY LAST_NAME, FIRST_NAME, COMPANY");
        st.bindText(1, text.toStdString() + "%");
        rawRows = 0;
        while (st.step()) {
            (void)st.columnInt(0);
            (void)st.columnText(1);
            ++rawRows;
        }
    }};
    const Comparison c = compare(ctx.runs, ours, baseline);
    expectNoMessages(QStringLiteral("find"));
    if (find.model().rowCount() != rawRows)
        throw Error(Error::Code::Engine, QStringLiteral("the find list for \"%1\" holds %2 rows, SQLite %3")
                                             .arg(text)
                                             .arg(find.model().rowCount())
                                             .arg(rawRows));
    return {c, rawRows};
}

void findFigure(const FigureContext& ctx) {
    DataFolderCopy data(k100k);
    AppState app;
    app.programFolder = data.folder();
    app.settings.dataFolder = data.folder();
    const auto find = std::make_unique<FrmFind>(app);
    RawDb raw(data.database(), true);

    const FindResult typed = measureFind(ctx, *find, raw, kFindText);
    // The empty box lists everyone: what the window does each time it loads.
    const FindResult everyone = measureFind(ctx, *find, raw, QString());
    reportRatio(QStringLiteral("find"), typed.timing, QStringLiteral("<= 1.25"));
    reportDetail(QStringLiteral("\"%1\" lists %2 of %3 people").arg(kFindText).arg(typed.rows).arg(k100k));
    reportDetail(QStringLiteral("empty box, %1 listed: ratio %2, ours %3  baseline %4")
                     .arg(everyone.rows)
                     .arg(everyone.timing.ours / everyone.timing.baseline, 0, 'f', 2)
                     .arg(formatMs(everyone.timing.ours), formatMs(everyone.timing.baseline)));
}
const FigureRegistrar findReg("find", findFigure);

} // namespace

} // namespace tolva::bench
