#pragma once

// Small databases for the engine's own tests: the people table built through
// the engine, filled through a dynaset, read back through plain SQLite.

#include "store/engine/database.h"
#include "store/peopledb.h"
#include "support/tempfolder.h"

#include <QStringList>
#include <QVariant>
#include <memory>

#include <sqlite3.h>

namespace tolva::test {

// A new database at path with table Data and its stored queries.
inline std::unique_ptr<db::Database> makeEngineDatabase(const QString& path) {
    auto database = db::Database::create(path);
    database->appendTableDef(people::dataTableDef());
    database->createQueryDef(QStringLiteral("REFER"), people::kReferSql);
    database->createQueryDef(QStringLiteral("TolvaIT"), people::kTolvaItSql);
    return database;
}

// Adds one person per "Last" or "Last,First" entry; returns their IDs.
inline QList<qlonglong> addNames(db::Database& database, const QStringList& names) {
    QList<qlonglong> ids;
    db::Transaction together(database); // one commit, not two per row
    auto rs = database.openRecordset(QStringLiteral("Data"));
    for (const QString& n : names) {
        const QStringList parts = n.split(QLatin1Char(','));
        rs->addNew();
        ids << rs->value(QStringLiteral("ID")).toLongLong();
        rs->setValue(QStringLiteral("LAST_NAME"), parts[0]);
        if (parts.size() > 1)
            rs->setValue(QStringLiteral("FIRST_NAME"), parts[1]);
        rs->update();
    }
    together.commit();
    return ids;
}

// The values of one column, walking the set from its first row.
inline QStringList walk(db::Recordset& rs, const QString& field = QStringLiteral("LAST_NAME")) {
    QStringList out;
    if (rs.bof() && rs.eof())
        return out;
    rs.moveFirst();
    while (!rs.eof()) {
        out << rs.value(field).toString();
        rs.moveNext();
    }
    return out;
}

// A scalar read through a plain SQLite connection of the test's own.
inline QVariant sqliteScalar(const QString& path, const QString& sql) {
    sqlite3* h = nullptr;
    QVariant out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 0) == SQLITE_INTEGER)
                out = qlonglong(sqlite3_column_int64(st, 0));
            else if (sqlite3_column_type(st, 0) != SQLITE_NULL)
                out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

} // namespace tolva::test
