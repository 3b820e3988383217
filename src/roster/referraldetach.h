#pragma once

#include <QString>
#include <functional>

namespace tolva::db {
class Database;
class Recordset;
} // namespace tolva::db

namespace tolva::search {

// The people a person referred, by the person's ID given as a parameter.
// The parameter may not be called [id]: names match without regard to case,
// so [id] would be the field ID and the query would find the people who
// name themselves.
inline const QString kReferredBySql =
    QStringLiteral("SELECT DISTINCTROW Data.REFERRED From Data WHERE ((Data.REFERRED=[RemovedID]));");

// Sets REFERRED to 0 for everyone who names id as their referrer and
// returns how many rows changed. Runs in whatever transaction db has open.
int detachReferrals(db::Database& db, qint64 id);

// Removes a person: detaches the people they referred and then runs
// deleteRow (which deletes the person's row on a set of db), in one
// transaction on db, so a deletion that fails leaves nobody detached. Any
// failure rolls the transaction back and propagates.
void removeWithReferrals(db::Database& db, qint64 id, const std::function<void()>& deleteRow);

} // namespace tolva::search
