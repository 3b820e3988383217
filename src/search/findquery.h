#pragma once

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace tolva::search {

// The find window's list: everybody whose first name, last name, company or
// business phone begins with the parameter t (LIKE, letter case ignored), in
// name order. The typed text reaches the engine only as the value of t.
// The list shows each person as LAST_NAME + ", " + FIRST_NAME + " : " +
// COMPANY (see findListText); the three names come as they are stored,
// because joining them row by row inside the query costs more than reading
// the whole list.
inline const QString kFindListSql =
    QStringLiteral("SELECT DISTINCTROW Data.ID, Data.LAST_NAME, Data.FIRST_NAME, Data.COMPANY FROM Data "
                   "WHERE ((Data.FIRST_NAME Like [t] & '*')) OR ((Data.LAST_NAME Like [t] & '*')) OR "
                   "((Data.COMPANY Like [t] & '*')) OR ((Data.PHONE Like [t] & '*')) "
                   "ORDER BY Data.LAST_NAME, Data.FIRST_NAME, Data.COMPANY;");

// The same list for a text that begins with plain ASCII: each condition also
// names the range [lo, hi) of texts that begin with that much of t, so the
// engine reads the four fields' indexes instead of every person. The range
// holds every text the LIKE accepts, so the rows are the same.
inline const QString kFindListByRangeSql = QStringLiteral(
    "SELECT DISTINCTROW Data.ID, Data.LAST_NAME, Data.FIRST_NAME, Data.COMPANY FROM Data "
    "WHERE ((Data.FIRST_NAME >= [lo] And Data.FIRST_NAME < [hi] And Data.FIRST_NAME Like [t] & '*')) OR "
    "((Data.LAST_NAME >= [lo] And Data.LAST_NAME < [hi] And Data.LAST_NAME Like [t] & '*')) OR "
    "((Data.COMPANY >= [lo] And Data.COMPANY < [hi] And Data.COMPANY Like [t] & '*')) OR "
    "((Data.PHONE >= [lo] And Data.PHONE < [hi] And Data.PHONE Like [t] & '*')) "
    "ORDER BY Data.LAST_NAME, Data.FIRST_NAME, Data.COMPANY;");

// The value of t for a search text: an empty text lists everyone with a
// value in one of the four fields.
inline QString findParameter(const QString& searchText) {
    return searchText.isEmpty() ? QStringLiteral("*") : searchText;
}

struct FindQuery {
    QString sql;
    std::vector<std::pair<QString, QVariant>> parameters; // by name
};

// The list query for a search text, with its parameter values.
FindQuery findQueryFor(const QString& searchText);

} // namespace tolva::search
