#pragma once

#include "store/engine/jetexpr.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Resolving the names of a parsed Jet expression and writing it as SQLite SQL.
namespace tolva::db::jet {

// A table of the FROM clause.
struct Source {
    QString table; // the table's real name
    QString name;  // what the query calls it: its alias, or the real name
    bool aliased = false;
    QStringList columns;     // real names, in table order
    QString rowNumberColumn; // its INTEGER PRIMARY KEY, empty when none
};

enum class Clause { SelectList, JoinOn, Where, GroupBy, Having, OrderBy, Condition };

// Resolves every name of the expressions it is given to a field of one of
// the sources or, when parameters are allowed, to a parameter, numbered in
// the order the expressions are handed over. Raises Untranslatable for an
// unknown table or field, an ambiguous field and Count where Jet allows none.
class NameResolver {
public:
    NameResolver(const std::vector<Source>& sources, bool allowParameters);

    void resolve(Expr& e, Clause clause);
    const QStringList& parameters() const { return m_parameters; }
    bool sawCount() const { return m_sawCount; }

private:
    void visit(Expr& e, Clause clause, bool insideCount);
    void resolveName(Expr& e);

    const std::vector<Source>& m_sources;
    bool m_allowParameters;
    QStringList m_parameters;
    bool m_sawCount = false;
};

struct EmitOptions {
    // "Data"."ID" when true, "ID" alone when false (a condition over one table).
    bool qualify = true;
    // Text columns declared COLLATE NOCASE (real names): `column LIKE 'ab?*'`
    // on one of them, a pattern that begins with plain ASCII, also gets the
    // range nocaseRange() gives, which an index on the column answers.
    QStringList prefixRangeColumns;
    // Told the SQL of every node once it is written, children before their
    // parent, so a caller can judge each sub-expression in the same pass.
    std::function<void(const Expr&, const QString&)> onEmitted;
};

QString emitExpression(const Expr& e, const std::vector<Source>& sources, const EmitOptions& options);
// The operands of a chain of '&', written out, left to right.
void flattenConcat(const Expr& e, QStringList& parts, const std::vector<Source>& sources,
                   const EmitOptions& options);

// True when an expression may give text; a field counts as text, too.
bool mayBeText(const Expr& e);

QString quoteIdentifier(const QString& name);
QString quoteText(const QString& text);

} // namespace tolva::db::jet
