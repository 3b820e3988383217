// Figure of the Jet SQL translator: checking that a grouped query shows only
// grouped or counted fields costs about as much as translating the same
// condition in an ungrouped query, however long the condition is.

#include "harness.h"

#include "base/error.h"
#include "store/engine/jetsql.h"
#include "store/peopledb.h"

namespace tolva::bench {

namespace {

constexpr int kTerms = 3000;

void translateHavingFigure(const FigureContext& ctx) {
    QStringList columns;
    for (const db::FieldDef& f : people::dataTableDef().fields)
        columns << f.name;
    const db::SchemaLookup lookup = [&](const QString& table) -> std::optional<db::TableShape> {
        if (table.compare(QLatin1String("Data"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return db::TableShape{QStringLiteral("Data"), columns, QStringLiteral("ID")};
    };
    const QString condition =
        QStringList(kTerms, QStringLiteral("(Data.CITY <> 'x')")).join(QStringLiteral(" AND "));
    const QString grouped =
        QStringLiteral("SELECT Data.CITY, Count(Data.ID) AS N FROM Data GROUP BY Data.CITY HAVING ") +
        condition;
    const QString plain = QStringLiteral("SELECT Data.CITY FROM Data WHERE ") + condition;

    qsizetype groupedLength = 0;
    qsizetype plainLength = 0;
    const Work ours{[&] { groupedLength = db::translateSelect(grouped, lookup).sql.size(); }};
    const Work baseline{[&] { plainLength = db::translateSelect(plain, lookup).sql.size(); }};
    const Comparison c = compare(ctx.runs, ours, baseline);
    if (groupedLength <= 0 || plainLength <= 0)
        throw Error(Error::Code::Engine, QStringLiteral("a translation came back empty"));
    reportRatio(QStringLiteral("translate_having"), c, QStringLiteral("<= 2.0"));
    reportDetail(QStringLiteral("HAVING of %1 AND terms against the same WHERE").arg(kTerms));
}
const FigureRegistrar translateHavingReg("translate_having", translateHavingFigure);

} // namespace

} // namespace tolva::bench
