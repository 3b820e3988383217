#pragma once

#include <QString>
#include <QStringList>

namespace tolva::db {
class Database;
}

namespace tolva::people {

// An index of table Data on REFERRED, then the name order (LAST_NAME,
// FIRST_NAME, COMPANY): the people a person referred are found by a seek and
// come in name order, so the referral tree and its counts walk a million
// people one seek a person. Like the name order index it is a plain SQLite
// index beside the nine of the schema, kept in step by any tool.
inline const QString kReferredIndex = QStringLiteral("tolva_referred");

// The columns of the index, in its order.
inline const QStringList kReferredColumns = {QStringLiteral("REFERRED"), QStringLiteral("LAST_NAME"),
                                             QStringLiteral("FIRST_NAME"), QStringLiteral("COMPANY")};

// Creates the index on the open, writable database unless it has it.
void addReferredIndex(db::Database& database);

// Files made before the index existed get it at start-up with the other
// plain indexes (plainindexes.h), and a large import sets it aside with them.

} // namespace tolva::people
