#pragma once

#include <QString>

namespace tolva::search {

// The find window's list: everybody whose first name, last name, company or
// business phone begins with the parameter t (LIKE, letter case ignored),
// shown as "LAST, FIRST : COMPANY" in name order. The typed text reaches the
// engine only as the value of t.
inline const QString kFindListSql = QStringLiteral(
    "SELECT DISTINCTROW Data.ID, [LAST_NAME] & ', ' & [FIRST_NAME] & ' : ' & [COMPANY] AS [OUT] FROM Data "
    "WHERE ((Data.FIRST_NAME Like [t] & '*')) OR ((Data.LAST_NAME Like [t] & '*')) OR "
    "((Data.COMPANY Like [t] & '*')) OR ((Data.PHONE Like [t] & '*')) "
    "ORDER BY Data.LAST_NAME, Data.FIRST_NAME, Data.COMPANY;");

// The value of t for a search text: an empty text lists everyone with a
// value in one of the four fields.
inline QString findParameter(const QString& searchText) {
    return searchText.isEmpty() ? QStringLiteral("*") : searchText;
}

} // namespace tolva::search
