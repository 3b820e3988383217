#pragma once

#include "store/engine/recordset.h"
#include "store/engine/schema.h"
#include "store/engine/transaction.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

struct sqlite3;

namespace tolva::db {

class Connection;
struct SourcePlan;

enum class RecordsetType { Dynaset = 2, Snapshot = 4 };
constexpr int kForwardOnly = 256;
// A dynaset that only adds rows: it reads none of the rows already there and
// keeps only the row it added last, so adding a million rows through it
// costs no memory per row (see Dynaset).
constexpr int kAppendOnly = 8;

// The locale string and version option new people files are created with.
inline const QString kDefaultLocale = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");
constexpr int kVersion20 = 16;

class QueryDef;

// What a repair kept of each table it rebuilt.
struct RepairReport {
    struct Table {
        QString name;
        qint64 rowsKept = 0;
        bool complete = true; // every row was read and kept
    };
    std::vector<Table> tables;
    // The table of that name (letter case ignored); nullptr when the rebuilt
    // file has no such table (the schema that named it could not be read).
    const Table* table(const QString& name) const;
};

// One open connection to a database file (a DAO Database). Every failure
// raises tolva::Error. Several connections to one file may be open at once;
// each sees every committed row.
//
// The file is an ordinary SQLite 3 database: the stock sqlite3 shell can read
// every table and add rows to them, with nothing of ours loaded. Stored
// queries keep their Jet SQL text in a table of their own and are translated
// when they run. Writes use a rollback journal with synchronous commits, so a
// committed update survives a crash.
// Whether a copy is flushed to the disk before the call returns, or left for
// the caller to flush (syncFile) while it does other work.
enum class Flush { Now, ByCaller };

class Database {
public:
    // OpenDatabase. Fails with FileNotFound when path does not exist, with
    // NotADatabase when it is not a readable database.
    static std::unique_ptr<Database> open(const QString& path, bool exclusive = false, bool readOnly = false);
    // CreateDatabase. Fails with FileExists when path exists.
    static std::unique_ptr<Database> create(const QString& path, const QString& locale = kDefaultLocale,
                                            int options = kVersion20);
    // CompactDatabase: writes a compacted copy of source to destination.
    // Fails with FileExists when destination exists; then nothing is written.
    static void compact(const QString& source, const QString& destination, Flush flush = Flush::Now);
    // Writes a copy of source to destination page for page (SQLite's online
    // backup): the free pages and the order of the pages stay as they are, so
    // it takes the time of a file copy, not of a rebuild. A journal a crash
    // left beside source is played back first, so the copy holds only
    // committed rows. Fails like compact(), and a failed copy leaves nothing
    // at destination.
    static void copyPages(const QString& source, const QString& destination, Flush flush = Flush::Now);
    // RepairDatabase: rebuilds in place what can be read of the file, and
    // says what it kept. Fails (NotADatabase) when nothing of it can be
    // read; the file is then left as it was.
    static RepairReport repair(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const;
    bool isReadOnly() const;
    // Close: open record sets of this connection become unusable.
    void close();
    bool isOpen() const;

    // Transactions of the connection (the default workspace). commitTrans
    // rolls back and raises when the commit fails. Code that must undo its
    // work when it fails holds a Transaction (transaction.h) instead.
    void beginTrans();
    void commitTrans();
    void rollback();
    bool inTransaction() const;

    // OpenRecordset on a table name, a stored query name (letter case
    // ignored) or Jet SQL text. A table opened as a dynaset walks its rows in
    // primary-key order. Parameters of a query are given through QueryDef.
    // A query whose rows do not come one by one from a single table
    // (grouping, DISTINCT, a join) cannot be a dynaset: asked for one, it
    // opens as a read-only snapshot (isUpdatable() false).
    std::unique_ptr<Recordset> openRecordset(const QString& source,
                                             RecordsetType type = RecordsetType::Dynaset, int options = 0);

    // A stored query by name (letter case ignored); fails with NotFound.
    QueryDef queryDef(const QString& name);
    // A query that is not stored: Jet SQL text, perhaps with parameters.
    QueryDef temporaryQueryDef(const QString& jetSql);
    QStringList queryDefNames() const;
    // CreateQueryDef: stores the query text exactly as given.
    void createQueryDef(const QString& name, const QString& jetSql);
    // QueryDef.SQL = jetSql: replaces the stored text of the query, or
    // stores a new query when there is none of that name.
    void setQueryDefSql(const QString& name, const QString& jetSql);

    // Schema.
    void appendTableDef(const TableDef& def);
    QStringList tableNames() const;
    TableDef tableDef(const QString& name) const; // fails with NotFound

    // "ok" when SQLite's quick_check finds nothing wrong, else its report.
    QString quickCheck();
    // Empty when every definition the file keeps can be built as written and
    // the engine's own tables are as it made them; otherwise what is wrong.
    QString schemaProblem() const;

    // The file's pages, and how many of them hold nothing (the room a
    // compaction would give back).
    struct PageUse {
        qint64 pages = 0;
        qint64 freePages = 0;
    };
    PageUse pageUse();

    // Named values the file keeps about itself (its locale, its version, and
    // what the program notes there), in a table of ours that other tools see
    // as an ordinary table. nullopt when the file has no such value.
    std::optional<QString> property(const QString& name);
    void setProperty(const QString& name, const QString& value);

    // A number that changes whenever any connection commits a change to the
    // file; lets a cache tell whether what it read is still current.
    quint64 changeStamp();

    // For the engine's own parts and the benchmark's baselines.
    Connection& connection();
    sqlite3* handle();

private:
    explicit Database(std::shared_ptr<Connection> c);
    static std::unique_ptr<Recordset> openPlan(const std::shared_ptr<Connection>& conn,
                                               const SourcePlan& plan, RecordsetType type, int options);
    // Record sets share the connection, so none of their statements can
    // outlive the sqlite3 handle; close() still ends the session at once.
    std::shared_ptr<Connection> m_conn;
    friend class QueryDef;
};

// A stored or temporary query: its text, its parameters, and record sets
// opened on it with the parameter values in force.
class QueryDef {
public:
    QString name() const { return m_name; }
    QString sql() const { return m_sql; }

    int parameterCount() const;
    QString parameterName(int i) const;
    // Value of Parameters item i (0-based) or by name (letter case ignored);
    // NotFound for a parameter the query does not have.
    void setParameter(int i, const QVariant& value);
    void setParameter(const QString& name, const QVariant& value);

    // Raises (Engine, "Too few parameters...") when a parameter has no value.
    std::unique_ptr<Recordset> openRecordset(RecordsetType type = RecordsetType::Dynaset, int options = 0);

private:
    friend class Database;
    QueryDef(std::shared_ptr<Connection> conn, QString name, QString sql);
    // The connection, not the Database: a query kept after its Database is
    // gone raises "closed" instead of reaching freed memory.
    std::shared_ptr<Connection> m_conn;
    QString m_name;
    QString m_sql;
    QStringList m_paramNames;
    std::vector<QVariant> m_values;
    std::vector<bool> m_given; // a parameter never given a value is an error, as in Jet
};

} // namespace tolva::db
