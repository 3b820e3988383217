#pragma once

#include <QString>
#include <optional>

namespace tolva::db {

class Connection;

// Whether every index of table holds exactly the rows of the table: for each
// index, a sum of a hash of every entry (its key columns and rowid), read
// from the index alone, is held against the same sum read from the table's
// rows. A quick check proves each index is a sound b-tree, not that it says
// what the rows say; a byte changed in a key (a telephone index that lists
// 556-1234 for the 555-1234 of the row) passes it, and every search through
// the index then finds the wrong person. This costs one scan of the table
// and one of each index, side by side, a fraction of an integrity check.
// The connection must be on a file (the indexes are read on connections
// of their own).
//
// nullopt when every index agrees with the table; otherwise which does not.
// Expression and partial indexes are not looked at. Raises Error when the
// file cannot be read.
std::optional<QString> indexDisagreement(Connection& conn, const QString& table);

} // namespace tolva::db
