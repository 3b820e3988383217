// The find window's list refill against the same query in plain SQLite.

#include "harness.h"
#include "rawsqlite.h"
#include "session.h"

#include "base/error.h"
#include "search/ui/findwindow.h"

#include <QLineEdit>

namespace tolva::bench {

namespace {

constexpr qint64 k100k = 100000;

// A beginning typed into the find window: common enough in first names, last
// names and companies to list a few thousand people of 100,000.
const QString kFindText = QStringLiteral("mar");

void findFigure(const FigureContext& ctx) {
    DataFolderCopy data(k100k);
    AppState app;
    app.programFolder = data.folder();
    app.settings.dataFolder = data.folder();
    FrmFind* find = FrmFind::load(app);
    const std::unique_ptr<FrmFind> unload(find);
    find->Text1()->setText(kFindText);
    RawDb raw(data.database(), true);

    int rawRows = -1;
    const Work ours{[&] { find->finder(); }};
    const Work baseline{[&] {
        RawStatement st(
            raw, "SELECT ID, coalesce(LAST_NAME, '') || ', ' || coalesce(FIRST_NAME, '') || ' : ' || "
                 "coalesce(COMPANY, '') AS OUT FROM Data WHERE FIRST_NAME LIKE ?1 OR LAST_NAME LIKE ?1 "
                 "OR COMPANY LIKE ?1 OR PHONE LIKE ?1 ORDER BY LAST_NAME, FIRST_NAME, COMPANY");
        st.bindText(1, kFindText.toStdString() + "%");
        rawRows = 0;
        while (st.step()) {
            (void)st.columnInt(0);
            (void)st.columnText(1);
            ++rawRows;
        }
    }};
    const Comparison c = compare(ctx.runs, ours, baseline);
    expectNoMessages(QStringLiteral("find"));
    if (find->model().rowCount() != rawRows)
        throw Error(Error::Code::Engine, QStringLiteral("the find list holds %1 rows, SQLite %2")
                                             .arg(find->model().rowCount())
                                             .arg(rawRows));
    reportRatio(QStringLiteral("find"), c, QStringLiteral("<= 1.25"));
    reportDetail(QStringLiteral("\"%1\" lists %2 of %3 people").arg(kFindText).arg(rawRows).arg(k100k));
}
const FigureRegistrar findReg("find", findFigure);

} // namespace

} // namespace tolva::bench
