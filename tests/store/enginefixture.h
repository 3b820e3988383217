#pragma once

// Small databases for the engine's own tests: the people table built through
// the engine, filled through a dynaset, read back through plain SQLite.

#include "base/error.h"
#include "store/engine/database.h"
#include "store/keywordindex.h"
#include "store/peopledb.h"
#include "support/tempfolder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

#include <sqlite3.h>

namespace tolva::test {

// A new database at path with table Data, its stored queries and its
// keyword index, as CreateFile makes it.
inline std::unique_ptr<db::Database> makeEngineDatabase(const QString& path) {
    auto database = db::Database::create(path);
    database->appendTableDef(people::dataTableDef());
    database->createQueryDef(QStringLiteral("REFER"), people::kReferSql);
    database->createQueryDef(QStringLiteral("TolvaIT"), people::kTolvaItSql);
    db::buildTextIndex(database->connection(), people::keywordIndexDef());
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

// Runs SQL through a plain SQLite connection of the test's own; a statement
// that fails fails the test rather than letting it run on the wrong file.
inline void sqliteExec(const QString& path, const QString& sql) {
    sqlite3* h = nullptr;
    char* error = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &h) == SQLITE_OK &&
                    sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
    const std::string why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(h);
    if (!ok)
        throw std::runtime_error("fixture SQL failed: " + why);
}

// The code of the Error that f raises; Error::Code(-1) when it raises none.
inline Error::Code codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return Error::Code(-1);
}

// The message of the Error that f raises; empty when it raises none.
inline QString messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// The whole file; empty when it cannot be read or is no plain file (a pipe
// would make the read wait for ever).
inline QByteArray readAll(const QString& path) {
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a fixture file; a fixture that cannot be written fails the test
// rather than letting it run on the wrong file.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error("cannot write fixture file " + path.toStdString());
}

// The rows of table Data, counted through a plain SQLite connection.
inline int rowsInData(const QString& path) {
    return sqliteScalar(path, QStringLiteral("SELECT count(*) FROM Data")).toInt();
}

} // namespace tolva::test
