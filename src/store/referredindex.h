#pragma once

#include <QString>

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

// Creates the index on the open, writable database unless it has it.
void addReferredIndex(db::Database& database);

// For files made before the index existed: adds it to the file at path when
// it is missing. A file that cannot take it (read-only, full disk) is left
// as it is and the tree reads it more slowly; the failure is logged. True
// when the index was added.
bool ensureReferredIndex(const QString& path);

} // namespace tolva::people
