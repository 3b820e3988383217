#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tolva::db {

// Translates the Jet SQL dialect the program's queries are written in into
// SQLite SQL. The subset: SELECT [DISTINCTROW|DISTINCT] list FROM table
// [[AS] alias] [INNER JOIN table [AS] alias ON cond] [WHERE cond]
// [GROUP BY list] [HAVING cond] [ORDER BY expr [ASC|DESC], ...] [;]
// with bracketed names, qualified names (Data.ID, Data.*), string literals in
// single or double quotes, numbers, = <> < > <= >=, AND OR NOT, + - * /,
// & (text join, Null joining as empty), LIKE (Jet wildcards, letter case
// ignored), IS [NOT] NULL, Count(expr|*), AS names, and parameters: any name
// that is not a field of the tables in FROM (e.g. [f]).
//
// Anything else raises Error(Untranslatable) naming what was not understood:
// a text is never turned into a different query.
//
// Generated SQL calls jet_like(pattern, value) and jet_concat(a, b), which
// registerJetFunctions() (jetlike.h) provides on every connection. Text
// columns compare and sort without regard to case through their NOCASE
// declaration.

// A table as a query sees it: its real name, its columns in table order, and
// the column that numbers its rows (an INTEGER PRIMARY KEY: never Null),
// empty when it has none.
struct TableShape {
    QString name;
    QStringList columns;
    QString rowNumberColumn;
};

// The shape of a table, or nullopt when there is no such table. Names are
// matched without regard to case; the answer gives the real names.
using SchemaLookup = std::function<std::optional<TableShape>(const QString& table)>;

struct OutputColumn {
    QString name;         // the column's name in the set (alias, or field name)
    QString sourceColumn; // the base table's column it shows, empty when computed
};

struct Translation {
    QString sql;                       // the whole query; parameters as ?1 .. ?n
    QStringList parameters;            // parameter names, ?1 first (first appearance)
    std::vector<OutputColumn> columns; // Data.* expanded

    // Filled when the rows come from one table without grouping, DISTINCT or
    // aggregates: such a query can be opened as a keyset dynaset and edited.
    bool keyable = false;
    QString baseTable; // the table's real name
    QString fromSql;   // e.g. "Data" or "Data" AS "D"
    QString keyExpr;   // e.g. "Data".rowid
    QString selectSql; // the select list alone, translated
    QString whereSql;  // translated condition, empty when none
    QString orderSql;  // translated ORDER BY list (without the keywords), empty when none

    // Set when the whole condition is one LIKE, or an OR of LIKEs, of
    // fields of the one table against the same parameter (TolvaIT's shape):
    // a keyword index over those fields can then narrow the rows to read.
    struct LikeAnyOf {
        int parameter = 0;   // 1-based
        QStringList columns; // real names
    };
    std::optional<LikeAnyOf> likeAnyOf;
};

Translation translateSelect(const QString& jetSql, const SchemaLookup& schema);

// A condition alone (FindFirst criteria) over the columns of one table;
// names that are not columns of it are an error here. Returns SQL text.
QString translateCondition(const QString& jetCondition, const QString& table, const QStringList& columns);

// The same, told which columns are text declared COLLATE NOCASE: a test
// `column LIKE 'abc*'` on one of them (a pattern that begins with plain
// ASCII, see nocaseRange in jetlike.h) then also gets the range
// "column >= 'abc' AND column < 'abd'", which SQLite answers from an index
// on the column; the answer is the same. Only NOCASE text columns qualify:
// on a number column the range would lose rows.
QString translateCondition(const QString& jetCondition, const QString& table, const QStringList& columns,
                           const QStringList& nocaseTextColumns);

} // namespace tolva::db
