#pragma once

#include <QString>

namespace tolva::db {
class Database;
class Recordset;
} // namespace tolva::db

namespace tolva::search {

// The people a person referred, by the person's ID given as parameter id.
inline const QString kReferredBySql =
    QStringLiteral("SELECT DISTINCTROW Data.REFERRED From Data WHERE ((Data.REFERRED=[id]));");

// Sets REFERRED to 0 for everyone who names id as their referrer and
// returns how many rows changed. Runs in whatever transaction db has open.
int detachReferrals(db::Database& db, qint64 id);

// Removes the person with ID id from people, a dynaset over table Data
// opened on db: the people they referred are detached and the row deleted
// in one transaction, so a deletion that fails leaves nobody detached. The
// person is found in the set wherever it stands; when the set does not
// hold them (never stored) nothing changes and the result is false. Any
// failure rolls back and propagates.
bool removePerson(db::Database& db, db::Recordset& people, qint64 id);

} // namespace tolva::search
