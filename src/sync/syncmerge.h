#pragma once

#include "sync/syncfields.h"

#include <QStringList>

namespace tolva::sync {

struct MergeResult {
    OwnedFields fields;
    bool localChanged = false;  // Tolva changed a field since the card last agreed on
    bool remoteChanged = false; // the server did
    int conflicts = 0;          // fields both changed differently
};

// The three-way merge of one person against base, the card both sides last
// agreed on: a field changed on one side takes that side's value; changed
// differently on both, Tolva's value stays and the server's is added to the
// notes as a line "On the server: <label>: <value>". Line breaks compare
// alike whatever their kind.
MergeResult mergeThreeWay(const OwnedFields& base, const OwnedFields& local, const OwnedFields& remote);

} // namespace tolva::sync
