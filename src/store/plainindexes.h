#pragma once

#include <QString>

namespace tolva::db {
class Connection;
class Database;
} // namespace tolva::db

namespace tolva::people {

// The plain indexes of table Data: the nine the catalog names (PrimaryKey
// to ZIP), the name-order index and the referral index. Kept in step row by row they cost an
// import of many people more than the people themselves, so such an import
// sets them aside and builds them again once at its end.

// Drops those of them the file has, inside the transaction open on conn (the
// drop lands with the batch that commits it). The catalog keeps their
// definitions, so a file left without them (a crash before
// restorePlainIndexes) gets them back from ensurePlainIndexes at the next
// start; until then every query still works, only slower. Raises
// tolva::Error.
void dropPlainIndexes(db::Connection& conn);

// Creates every plain index of table Data that the file lacks, in one
// transaction of its own. True when one was built. Raises tolva::Error.
bool restorePlainIndexes(db::Database& database);

// restorePlainIndexes for the start-up, on the file at path: a failure is
// logged and gives false.
bool ensurePlainIndexes(const QString& path);

} // namespace tolva::people
