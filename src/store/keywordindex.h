#pragma once

#include "store/engine/textindex.h"

#include <QString>

namespace tolva {

namespace db {
class Database;
}

// The keyword index of a people file: a trigram index over the nine fields
// the keyword filter searches, which TolvaIT then reads its candidates from
// instead of every person (see store/engine/textindex.h). Without it every
// keyword search still works, by reading every person.
namespace people {
db::TextIndex keywordIndexDef();
}

// Gives a new people file its keyword index. False, and logged, when it
// cannot be built; the next start builds it.
bool addKeywordIndex(db::Database& database);

// At start-up: builds the keyword index of the people file at databasePath
// when the file has none that can be trusted (a file from before the index,
// a repaired copy, one whose index a tool changed or removed). The build is
// one transaction, so a start cut short leaves a file without an index,
// which the next start builds again. Never raises, and never touches the
// people: a failure is logged and the searches read every person.
void ensureKeywordIndex(const QString& databasePath);

} // namespace tolva
