/*
 * Drops the plain indexes of table Data and builds them again from their definitions. namesOf and
 * definitions both start from the catalog and add the name-order and referral indexes, while
 * present reads from sqlite_master what the file really has; comparing the two decides what is
 * dropped or built. dropPlainIndexes works on the caller's connection, restorePlainIndexes runs a
 * transaction of its own, and ensurePlainIndexes wraps the latter for a file given by path.
 */
#include "store/plainindexes.h"

#include "base/error.h"
#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/transaction.h"
#include "store/nameorderindex.h"
#include "store/referredindex.h"
#include "store/storelog.h"

#include <QSet>

namespace tolva::people {

namespace {

const QString kTable = QStringLiteral("Data");

// SQLite's own indexes (of a UNIQUE constraint in a file another tool made)
// come and go with the table, never by name.
bool isSqlitesOwn(const QString& name) {
    return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

// Every plain index of Data as the statement that creates it when missing.
QStringList definitions(db::Connection& conn) {
    QStringList out;
    const db::TableDef def = db::Catalog(conn).tableDef(kTable);
    for (const db::IndexDef& ix : def.indexes) {
        if (isSqlitesOwn(ix.name))
            continue;
        QStringList columns;
        for (const QString& f : ix.fields) {
            const db::FieldDef* field = db::findField(def, f);
            columns << db::quoteName(field ? field->name : f);
        }
        // A plain index X over A and B becomes CREATE INDEX IF NOT EXISTS X ON Data (A, B), with
        // the names quoted. A primary one is made UNIQUE, so rows that share a key make its
        // statement fail.
        out << QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                   .arg(ix.unique || ix.primary ? QStringLiteral("UNIQUE ") : QString(),
                        db::quoteName(ix.name), db::quoteName(def.name), columns.join(QLatin1String(", ")));
    }
    QStringList order;
    for (const QString& c : kNameOrderColumns)
        order << db::quoteName(c);
    out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
               .arg(db::quoteName(kNameOrderIndex), db::quoteName(def.name), order.join(QLatin1String(", ")));
    QStringList referred;
    for (const QString& c : kReferredColumns)
        referred << db::quoteName(c);
    out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
               .arg(db::quoteName(kReferredIndex), db::quoteName(def.name),
                    referred.join(QLatin1String(", ")));
    return out;
}

QStringList namesOf(db::Connection& conn) {
    QStringList names;
    const db::TableDef def = db::Catalog(conn).tableDef(kTable);
    for (const db::IndexDef& ix : def.indexes)
        if (!isSqlitesOwn(ix.name))
            names << ix.name;
    // Added by hand, as in definitions. An index added to only one of the two functions would be
    // built but not dropped, or be reported missing at every check.
    names << kNameOrderIndex << kReferredIndex;
    return names;
}

// The indexes of Data the file has now, in lower case.
QSet<QString> present(db::Connection& conn) {
    QSet<QString> out;
    db::Statement s = conn.prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE"));
    s.bindText(1, kTable);
    while (s.step())
        out.insert(s.columnText(0).toLower());
    return out;
}

} // namespace

void dropPlainIndexes(db::Connection& conn) {
    // The set is complete before the first DROP, so no query on sqlite_master is still being read
    // while the schema changes.
    const QSet<QString> there = present(conn);
    for (const QString& name : namesOf(conn))
        if (there.contains(name.toLower()))
            conn.exec(QStringLiteral("DROP INDEX %1").arg(db::quoteName(name)));
}

namespace {

bool anyMissing(db::Connection& conn) {
    const QSet<QString> there = present(conn);
    for (const QString& name : namesOf(conn))
        if (!there.contains(name.toLower()))
            return true;
    return false;
}

} // namespace

bool restorePlainIndexes(db::Database& database) {
    db::Connection& conn = database.connection();
    if (!anyMissing(conn))
        return false;
    // The check above ran outside this transaction, so another connection may have built some
    // indexes meanwhile; IF NOT EXISTS passes over those.
    db::Transaction together(conn, db::Transaction::Lock::Immediate);
    for (const QString& sql : definitions(conn))
        conn.exec(sql);
    together.commit();
    return true;
}

bool ensurePlainIndexes(const QString& path) {
    try {
        // Looked at read-only first: almost every start finds them all.
        if (!anyMissing(db::Database::open(path, false, true)->connection()))
            return false;
        // The read-only connection was a temporary of the condition above and is gone before this
        // writable one opens. restorePlainIndexes then looks again, and gives false if the indexes
        // have appeared since.
        auto database = db::Database::open(path);
        if (!restorePlainIndexes(*database))
            return false;
        qCWarning(lcStore) << "indexes of table Data built again in" << path;
        return true;
    } catch (const Error& e) {
        qCWarning(lcStore) << "cannot build the indexes of table Data again in" << path << ":" << e.message();
        return false;
    }
}

} // namespace tolva::people
