#pragma once

#include <QString>

namespace tolva::maker {

// The product and the maker's contact lines, as the splash window and the
// about box show them.
inline const QString kProduct = QStringLiteral("Corvel Tolva");
inline const QString kStreet = QStringLiteral("1 Harbour View Road");
inline const QString kSuite = QStringLiteral("Suite 4");
inline const QString kCity = QStringLiteral("Port Elwin, OR 97999");
inline const QString kTelephone = QStringLiteral("Tel. (555) 010-4477");
inline const QString kEmail = QStringLiteral("hello@corvel.example");
inline const QString kWeb = QStringLiteral("www.corvel.example");

} // namespace tolva::maker
