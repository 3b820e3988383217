#pragma once

#include "store/dbfiles.h"

#include <QString>

namespace tolva {

// A rebuilt copy of a damaged people file.
struct SalvagedCopy {
    QString path;          // the rebuilt file; empty when none could be made
    int people = 0;        // the people it holds
    bool complete = false; // every row of table Data was read and kept
    bool built() const { return !path.isEmpty(); }
};

// Rebuilds what can be read of the people file `damaged` into a new file at
// copyPath (a stale file there is cleared first), leaving `damaged` and its
// journal exactly as they are. A file cut short, or whose header names more
// pages than it holds, is read as if it had its full length, so the pages it
// still has are saved. The copy is kept only when it passes the file check;
// otherwise nothing is left at copyPath.
SalvagedCopy salvageCopy(const QString& damaged, const QString& copyPath, StartupFileOps& ops);

} // namespace tolva
