#pragma once

#include "store/engine/connection.h"
#include "store/engine/schema.h"
#include "store/engine/textindex.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tolva::db {

// What the file knows about its tables and stored queries. SQLite keeps the
// tables themselves; what it cannot say (which index is the primary one, a
// field's declared Jet type and attributes, the stored Jet SQL texts) lives in
// small tables of ours that the stock sqlite3 shell simply sees as tables.
class Catalog {
public:
    explicit Catalog(Connection& conn) : m_conn(conn) {}

    // Creates the bookkeeping tables; harmless when they exist.
    void createBookkeeping();
    // A value of the properties table; setting one creates the table in a
    // file that lacks it (one made by another tool). property() gives
    // nullopt when the file has no such property.
    void setProperty(const QString& name, const QString& value);
    std::optional<QString> property(const QString& name) const;
    void removeProperty(const QString& name);

    // The file's keyword index when it can be trusted (textindex.h).
    std::optional<TextIndex> textIndex() const;

    void appendTableDef(const TableDef& def);
    QStringList tableNames() const;
    // nullopt when there is no such table (letter case ignored).
    std::optional<TableDef> findTable(const QString& name) const;
    TableDef tableDef(const QString& name) const; // NotFound when missing

    void createQueryDef(const QString& name, const QString& jetSql);
    // Gives the stored query its text, creating it when there is none.
    void setQuerySql(const QString& name, const QString& jetSql);
    // The stored name and text, or nullopt (letter case ignored).
    std::optional<std::pair<QString, QString>> findQuery(const QString& name) const;
    QStringList queryNames() const;

    // True for the tables that belong to SQLite or to this bookkeeping.
    static bool isInternalTable(const QString& name);

    // The bookkeeping tables: which they are, the text SQLite keeps for each
    // (empty for other names) and their columns in order.
    static bool isBookkeepingTable(const QString& name);
    static QString bookkeepingDdl(const QString& name);
    static QStringList bookkeepingColumns(const QString& name);
    // Empty when every bookkeeping table the file has is defined exactly as
    // createBookkeeping() defines it and every definition the file keeps can
    // be built again as written; otherwise what is wrong, in words.
    QString schemaProblem() const;

private:
    bool hasTable(const QString& name) const;
    void createPropertiesTable();
    TableDef tableDefFromSqlite(const QString& realName) const;

    Connection& m_conn;
};

// Helpers for building SQL from names.
QString quoteName(const QString& name);
// The field of def with that name (letter case ignored), or nullptr.
const FieldDef* findField(const TableDef& def, const QString& name);
// The primary index of def, or nullptr.
const IndexDef* primaryIndex(const TableDef& def);
// The auto-increment field of def, or nullptr.
const FieldDef* autoIncrementField(const TableDef& def);

} // namespace tolva::db
