#pragma once

#include "store/engine/database.h"

#include <QString>
#include <memory>

namespace tolva {

// The groups of people the program walks, prints and exports. Each runs on
// the connection it is given, so a printout or an export can read on a
// connection of its own while the main window keeps its set.

// Table Data, every person.
std::unique_ptr<db::Recordset>
openWholeTable(db::Database& db, db::RecordsetType type = db::RecordsetType::Dynaset, int options = 0);

// The stored query TolvaIT with its parameter f set to pattern (a LIKE
// pattern such as CurrentGroup: "*WORD*", or "*", which gives everyone with
// a value in one of the nine searched fields). Raises Error(BadPattern) for a
// pattern the engine refuses. The main window walks it as a dynaset; the
// printouts and the exports read it once, as a forward-only snapshot.
std::unique_ptr<db::Recordset> openTolvaIT(db::Database& db, const QString& pattern,
                                           db::RecordsetType type = db::RecordsetType::Dynaset,
                                           int options = 0);

// The rows of a set, counted as the keyword filter counts them: to the last
// row and back to the first; 0 for an empty set.
int countGroup(db::Recordset& rows);

} // namespace tolva
