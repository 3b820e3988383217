#pragma once

#include "store/engine/catalog.h"
#include "store/engine/schema.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace tolva::db {

// One column of a record set: its name in the set and, when it shows a
// field of the base table, that field's definition (else it is computed).
struct SetColumn {
    QString name;
    std::optional<FieldDef> field;
};

// How a record set reads its rows: the translated query, its parameter
// values, and, when the rows come from one table, the parts a keyset needs.
struct SourcePlan {
    std::vector<SetColumn> columns;
    QString sql;             // every row and column, in the set's order
    QVariantList parameters; // values for ?1 .. ?n

    bool keyable = false;
    std::optional<TableDef> table; // the base table, when keyable
    QString fromSql;
    QString keyExpr;
    QString selectSql;
    QString whereSql;
    QString orderSql; // the set's full order, ending with the key
    // The same order written so that SQLite does not walk an index for it
    // ("+col"): for a filtered set it is cheaper to scan, keep the matches
    // and sort those than to visit every row in index order. Empty when the
    // order is to be walked as it is.
    QString matchesFirstOrderSql;
    // The rows are narrowed by the file's keyword index.
    bool narrowedByTextIndex = false;

    // "SELECT <key> FROM ... WHERE ... ORDER BY ..." with an extra condition.
    // The keyset of a filtered set is read matches first; a search for one
    // row walks the order, so it can stop at the first that is in the set.
    enum class Walk { InOrder, MatchesFirst };
    QString keySql(const QString& extraCondition = {}, Walk walk = Walk::InOrder) const;
    // Every row of the set in its order; for a keyable plan the key follows
    // the set's columns as one more column.
    QString rowsSql() const;
    // The columns of one row: "SELECT <columns> FROM ... WHERE <key> = ?k".
    QString rowSql() const;
    // The parameter number the row statement takes the key at.
    int keyParameter() const { return int(parameters.size()) + 1; }
    int columnIndex(const QString& name) const;
};

// A table opened by name: its fields in table order, its primary-key order.
SourcePlan planForTable(const TableDef& table);
// Jet SQL text with its parameter values (by position); raises
// Untranslatable for text outside the dialect. Without useTextIndex the
// rows are never narrowed by the keyword index (a damaged one).
SourcePlan planForQuery(const Catalog& catalog, const QString& jetSql, const QVariantList& parameters,
                        bool useTextIndex = true);
// The names of the parameters a Jet SQL text takes, first appearance first.
QStringList queryParameters(const Catalog& catalog, const QString& jetSql);

// The table's primary-key order as SQL ("LAST_NAME", "ID"), empty without one.
// With unindexed, every term is written "+col" (same order, no index walk).
QString primaryOrderSql(const TableDef& table, bool unindexed = false);

} // namespace tolva::db
