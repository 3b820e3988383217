/*
 * Keeps the sync's bookkeeping in tables beside Data and reads and writes the people themselves,
 * over one connection that it borrows and that must outlive it. Triggers note the ID of a person
 * inserted, updated or deleted in Data, and that includes the writes of writePerson(),
 * setReferrer() and removePerson(). A caller that has settled a person therefore has to call
 * clearChanged() after its last such write, or changed() reports the person again. No method here
 * opens a transaction.
 */
#include "sync/syncstate.h"

#include "store/engine/connection.h"

namespace tolva::sync {

using namespace people;

namespace {

// An update records both the new and the old ID, as the statement may change the ID itself: moving
// 7 to 9 marks both. OR IGNORE lets a person already marked be edited again without breaking the
// primary key.
const QString kChangedBy[] = {
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS tolva_sync_added AFTER INSERT ON Data BEGIN "
                   "INSERT OR IGNORE INTO tolva_sync_changed(person) VALUES (NEW.ID); END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS tolva_sync_edited AFTER UPDATE ON Data BEGIN "
                   "INSERT OR IGNORE INTO tolva_sync_changed(person) VALUES (NEW.ID); "
                   "INSERT OR IGNORE INTO tolva_sync_changed(person) VALUES (OLD.ID); END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS tolva_sync_removed AFTER DELETE ON Data BEGIN "
                   "INSERT OR IGNORE INTO tolva_sync_changed(person) VALUES (OLD.ID); END"),
};

} // namespace

SyncState::SyncState(db::Connection& conn) : m_conn(conn) {
    m_conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tolva_sync (person INTEGER PRIMARY KEY, "
                               "uid TEXT NOT NULL UNIQUE, href TEXT NOT NULL UNIQUE, etag TEXT, card BLOB)"));
    m_conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tolva_sync_changed (person INTEGER PRIMARY KEY)"));
    m_conn.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS tolva_sync_values (name TEXT PRIMARY KEY, value TEXT)"));
    for (const QString& sql : kChangedBy)
        m_conn.exec(sql);
}

QHash<qint64, SyncRow> SyncState::rows() const {
    QHash<qint64, SyncRow> out;
    db::Statement s = m_conn.prepare(QStringLiteral("SELECT person, uid, href, etag, card FROM tolva_sync"));
    while (s.step()) {
        SyncRow r;
        r.person = s.columnInt64(0);
        r.uid = s.columnText(1);
        r.href = s.columnText(2);
        r.etag = s.columnText(3);
        r.card = s.column(4).toByteArray();
        out.insert(r.person, r);
    }
    return out;
}

void SyncState::save(const SyncRow& row) {
    // uid and href are unique as well, so the replace also deletes another person's row that holds
    // the same uid or href.
    db::Statement& s = m_conn.cached(QStringLiteral(
        "INSERT OR REPLACE INTO tolva_sync(person, uid, href, etag, card) VALUES (?1, ?2, ?3, ?4, ?5)"));
    s.bindInt64(1, row.person);
    s.bindText(2, row.uid);
    s.bindText(3, row.href);
    s.bind(4, row.etag.isEmpty() ? QVariant() : QVariant(row.etag));
    s.bind(5, row.card.isEmpty() ? QVariant() : QVariant(row.card));
    s.run();
}

void SyncState::drop(qint64 person) {
    db::Statement& s = m_conn.cached(QStringLiteral("DELETE FROM tolva_sync WHERE person = ?1"));
    s.bindInt64(1, person);
    s.run();
}

// The marks in tolva_sync_changed stay; the agreed rows and the named values go.
void SyncState::reset() {
    m_conn.exec(QStringLiteral("DELETE FROM tolva_sync"));
    m_conn.exec(QStringLiteral("DELETE FROM tolva_sync_values"));
}

QSet<qint64> SyncState::changed() const {
    QSet<qint64> out;
    db::Statement s = m_conn.prepare(QStringLiteral("SELECT person FROM tolva_sync_changed"));
    while (s.step())
        out.insert(s.columnInt64(0));
    return out;
}

void SyncState::clearChanged(qint64 person) {
    db::Statement& s = m_conn.cached(QStringLiteral("DELETE FROM tolva_sync_changed WHERE person = ?1"));
    s.bindInt64(1, person);
    s.run();
}

void SyncState::markChanged(qint64 person) {
    db::Statement& s =
        m_conn.cached(QStringLiteral("INSERT OR IGNORE INTO tolva_sync_changed(person) VALUES (?1)"));
    s.bindInt64(1, person);
    s.run();
}

// A name without a row and a row holding Null both give nullopt.
std::optional<QString> SyncState::value(const QString& name) const {
    const QVariant v =
        m_conn.scalar(QStringLiteral("SELECT value FROM tolva_sync_values WHERE name = ?1"), {name});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

void SyncState::setValue(const QString& name, const QString& value) {
    db::Statement& s = m_conn.cached(
        QStringLiteral("INSERT OR REPLACE INTO tolva_sync_values(name, value) VALUES (?1, ?2)"));
    s.bindText(1, name);
    s.bindText(2, value);
    s.run();
}

QHash<qint64, std::array<QString, FieldCount>> SyncState::people() const {
    QHash<qint64, std::array<QString, FieldCount>> out;
    QStringList columns;
    // The select list follows personFieldTable(), and the loop below and ID use the same
    // positions. The table must therefore list FieldCount columns in the order of the Field
    // values, or values land under the wrong field.
    for (const PersonField& f : personFieldTable())
        columns << QString::fromLatin1(f.name);
    db::Statement s = m_conn.prepare(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                     QStringLiteral(" FROM Data"));
    while (s.step()) {
        std::array<QString, FieldCount> row;
        for (int i = 0; i < FieldCount; ++i)
            row[i] = s.columnIsNull(i) ? QString() : s.columnText(i);
        out.insert(s.columnInt64(ID), row);
    }
    return out;
}

int SyncState::peopleCount() const {
    return m_conn.scalar(QStringLiteral("SELECT count(*) FROM Data")).toInt();
}

// Builds an INSERT for id 0 and an UPDATE otherwise, with one numbered mark for each owned field.
// With three owned fields the marks would be ?1 to ?3, and the UPDATE would take the ID as ?4.
// Columns that are not owned are left out, so an update keeps what they hold.
qint64 SyncState::writePerson(qint64 id, const OwnedFields& fields, qint64 referrer) {
    QStringList columns, marks;
    int n = 0;
    for (Field f : ownedFieldList()) {
        columns << QString::fromLatin1(personField(f).name);
        marks << QStringLiteral("?%1").arg(++n);
    }
    const QString sql = id == 0
                            ? QStringLiteral("INSERT INTO Data(%1) VALUES (%2)")
                                  .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                            : [&] {
                                  QStringList sets;
                                  for (qsizetype i = 0; i < columns.size(); ++i)
                                      sets << columns[i] + QStringLiteral(" = ") + marks[i];
                                  return QStringLiteral("UPDATE Data SET %1 WHERE ID = ?%2")
                                      .arg(sets.join(QStringLiteral(", ")))
                                      .arg(n + 1);
                              }();
    db::Statement& s = m_conn.cached(sql);
    n = 0;
    // Goes through the list in the same order as the loop that numbered the marks, so n again
    // matches its column.
    for (Field f : ownedFieldList()) {
        ++n;
        // The referrer comes from the parameter, not from fields; zero or less is stored as 0.
        if (f == REFERRED) {
            if (referrer > 0)
                s.bindInt64(n, referrer);
            else
                s.bindInt64(n, 0);
            continue;
        }
        const QString v = fitOwned(f, fields[f]);
        // The last name is part of the key and may not be Null; an empty
        // value elsewhere is stored as Null, as the window stores one.
        if (v.isEmpty() && f != LAST_NAME)
            s.bind(n, QVariant());
        else
            s.bindText(n, v);
    }
    if (id != 0)
        s.bindInt64(n + 1, id);
    s.run();
    if (id != 0)
        return id;
    // The insert trigger may have added a row of its own by now, but SQLite puts
    // last_insert_rowid() back when a trigger ends, so this is still the row of Data.
    return m_conn.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

void SyncState::setReferrer(qint64 id, qint64 referrer) {
    db::Statement& s = m_conn.cached(QStringLiteral("UPDATE Data SET REFERRED = ?1 WHERE ID = ?2"));
    s.bindInt64(1, referrer);
    s.bindInt64(2, id);
    s.run();
}

void SyncState::removePerson(qint64 id) {
    // Detaching comes first so that nobody is left referring to an ID that is gone. Through the
    // update trigger it also marks the detached people as changed. The person's tolva_sync row
    // stays until drop().
    db::Statement& detach = m_conn.cached(QStringLiteral("UPDATE Data SET REFERRED = 0 WHERE REFERRED = ?1"));
    detach.bindInt64(1, id);
    detach.run();
    db::Statement& remove = m_conn.cached(QStringLiteral("DELETE FROM Data WHERE ID = ?1"));
    remove.bindInt64(1, id);
    remove.run();
}

} // namespace tolva::sync
