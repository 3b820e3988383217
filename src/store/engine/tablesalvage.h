#pragma once

#include "store/engine/connection.h"

namespace tolva::db {

// What the salvage of one table kept, and whether it read all of it.
struct TableSalvage {
    QString table;
    qint64 rowsCopied = 0;
    qint64 rowsRefused = 0;   // read, but refused by the target's constraints
    int damagedStretches = 0; // places where reading failed and was skipped
    bool shapeUnreadable = false;
    // True when every row of the table was read and copied.
    bool complete() const { return rowsRefused == 0 && damagedStretches == 0 && !shapeUnreadable; }
};

// Copies what can be read of one table from source into the same table of
// target. Rows are read in rowid order; where a stretch of the file cannot
// be read, the copy skips forward to the next rowid that can, so a damaged
// page costs the rows on it and no more. Rows the target refuses (a
// constraint the damaged data breaks) are left out. When targetColumns is
// given, the source's columns are written into those, place by place (a
// table whose column names were damaged keeps its values); a source with
// another number of columns then gives no rows and an unreadable shape.
TableSalvage salvageTable(Connection& source, Connection& target, const QString& table,
                          const QStringList& targetColumns = {});

} // namespace tolva::db
