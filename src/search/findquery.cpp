#include "search/findquery.h"

namespace tolva::search {

namespace {

// A text the range can stand in front of: plain ASCII, no LIKE wildcard.
// Beyond ASCII the engine folds letters that the index order does not.
bool isPlainAsciiPrefix(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0 || u >= 0x80 || u == u'*' || u == u'?' || u == u'#' || u == u'[')
            return false;
    }
    return true;
}

} // namespace

FindQuery findQueryFor(const QString& searchText) {
    const QString t = findParameter(searchText);
    if (!isPlainAsciiPrefix(t))
        return {kFindListSql, {{QStringLiteral("t"), t}}};
    // The index keeps texts in the order of their lower-cased bytes, so every
    // text beginning with t, in any letter case, lies from lower(t) up to
    // lower(t) with its last character raised by one. (When that raised
    // character is a capital the index reads it as its small letter, which
    // only widens the range; the LIKE keeps the rows exact.)
    const QString low = t.toLower();
    const QString high = low.chopped(1) + QChar(char16_t(low.back().unicode() + 1));
    return {kFindListByRangeSql,
            {{QStringLiteral("t"), t}, {QStringLiteral("lo"), low}, {QStringLiteral("hi"), high}}};
}

} // namespace tolva::search
