#pragma once

#include "store/engine/connection.h"

namespace tolva::db {

// Copies what can be read of one table from source into the same table of
// target. Rows are read in rowid order; where a stretch of the file cannot
// be read, the copy skips forward to the next rowid that can, so a damaged
// page costs the rows on it and no more. Rows the target refuses (a
// constraint the damaged data breaks) are left out. Returns the rows copied.
qint64 salvageTable(Connection& source, Connection& target, const QString& table);

} // namespace tolva::db
