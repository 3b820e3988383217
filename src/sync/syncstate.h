#pragma once

#include "sync/syncfields.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace tolva::db {
class Connection;
}

namespace tolva::sync {

// What the people file keeps for the sync, in tables of its own beside
// Data, so a copy of roster.mdb carries it along:
//   tolva_sync          person ID, UID, href, ETag and the card text last
//                       agreed on (Null until the server took the card);
//   tolva_sync_changed  the people changed since they were last agreed on,
//                       kept by plain-SQL triggers on Data, so a change made
//                       with the sqlite3 shell is seen as well;
//   tolva_sync_values   the address book synced with and its change token.
struct SyncRow {
    qint64 person = 0;
    QString uid;
    QString href; // the card's path on the server, as it names it
    QString etag; // empty: not known to be on the server
    QByteArray card;
};

class SyncState {
public:
    // Makes the tables and triggers when missing. Raises tolva::Error.
    explicit SyncState(db::Connection& conn);

    QHash<qint64, SyncRow> rows() const; // by person ID
    void save(const SyncRow& row);       // replaces the row of row.person
    void drop(qint64 person);
    // Forgets every row and the token (another address book was chosen).
    void reset();

    QSet<qint64> changed() const;
    void clearChanged(qint64 person);
    void markChanged(qint64 person);

    std::optional<QString> value(const QString& name) const;
    void setValue(const QString& name, const QString& value);

    // The people of Data: their fields as text (REFERRED as the referrer's
    // ID), by ID.
    QHash<qint64, std::array<QString, people::FieldCount>> people() const;
    int peopleCount() const;
    // Writes the owned fields of a person (a new one when id is 0) with
    // referrer as REFERRED (0: nobody); returns its ID.
    qint64 writePerson(qint64 id, const OwnedFields& fields, qint64 referrer);
    void setReferrer(qint64 id, qint64 referrer);
    // Removes a person the way the window does: the people it referred are
    // detached first.
    void removePerson(qint64 id);

    db::Connection& connection() { return m_conn; }

private:
    db::Connection& m_conn;
};

} // namespace tolva::sync
