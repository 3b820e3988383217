#include "search/findquery.h"

#include "store/engine/jetlike.h"

namespace tolva::search {

FindQuery findQueryFor(const QString& searchText) {
    const QString t = findParameter(searchText);
    // Each of the four fields is looked up in its index when the text begins
    // with plain ASCII (wildcards after it are fine): every text the LIKE
    // takes lies in the range, in any letter case.
    const std::optional<db::NocaseRange> range = db::nocaseRange(t + QLatin1Char('*'));
    if (!range)
        return {kFindListSql, {{QStringLiteral("t"), t}}};
    return {
        kFindListByRangeSql,
        {{QStringLiteral("t"), t}, {QStringLiteral("lo"), range->low}, {QStringLiteral("hi"), range->high}}};
}

} // namespace tolva::search
