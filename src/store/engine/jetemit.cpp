#include "store/engine/jetemit.h"

#include "store/engine/jetlike.h"

#include <optional>

namespace tolva::db::jet {

namespace {

QString clauseName(Clause clause) {
    switch (clause) {
    case Clause::JoinOn:
        return QStringLiteral("a join condition");
    case Clause::Where:
        return QStringLiteral("WHERE");
    case Clause::GroupBy:
        return QStringLiteral("GROUP BY");
    case Clause::Condition:
        return QStringLiteral("a search condition");
    default:
        return QStringLiteral("this place");
    }
}

bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

void flattenConcat(const Expr& e, QStringList& parts, const std::vector<Source>& sources,
                   const EmitOptions& options) {
    for (const ExprPtr& arg : e.args) {
        if (arg->kind == Expr::Kind::Concat)
            flattenConcat(*arg, parts, sources, options);
        else
            parts << emitExpression(*arg, sources, options);
    }
}

NameResolver::NameResolver(const std::vector<Source>& sources, bool allowParameters)
    : m_sources(sources), m_allowParameters(allowParameters) {}

void NameResolver::resolve(Expr& e, Clause clause) {
    visit(e, clause, false);
}

void NameResolver::visit(Expr& e, Clause clause, bool insideCount) {
    if (e.kind == Expr::Kind::Count) {
        if (insideCount)
            untranslatable(QStringLiteral("Count inside Count is not supported"));
        if (clause == Clause::Where || clause == Clause::JoinOn || clause == Clause::GroupBy ||
            clause == Clause::Condition)
            untranslatable(QStringLiteral("Count cannot be used in %1").arg(clauseName(clause)));
        m_sawCount = true;
        insideCount = true;
    }
    if (e.kind == Expr::Kind::Name)
        resolveName(e);
    for (ExprPtr& arg : e.args)
        visit(*arg, clause, insideCount);
}

void NameResolver::resolveName(Expr& e) {
    if (!e.qualifier.isEmpty()) {
        for (std::size_t s = 0; s < m_sources.size(); ++s) {
            if (m_sources[s].name.compare(e.qualifier, Qt::CaseInsensitive) != 0)
                continue;
            for (const QString& column : m_sources[s].columns) {
                if (column.compare(e.name, Qt::CaseInsensitive) == 0) {
                    e.source = static_cast<int>(s);
                    e.column = column;
                    return;
                }
            }
            untranslatable(QStringLiteral("Unknown field %1 in the query").arg(e.shown));
        }
        untranslatable(QStringLiteral("Unknown table %1 in the query").arg(e.shown));
    }
    int found = -1;
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
        for (const QString& column : m_sources[s].columns) {
            if (column.compare(e.name, Qt::CaseInsensitive) != 0)
                continue;
            if (found >= 0)
                untranslatable(
                    QStringLiteral("The field %1 could belong to more than one table").arg(e.shown));
            found = static_cast<int>(s);
            e.column = column;
        }
    }
    if (found >= 0) {
        e.source = found;
        return;
    }
    if (!m_allowParameters)
        untranslatable(QStringLiteral("Unknown field %1").arg(e.shown));
    for (qsizetype k = 0; k < m_parameters.size(); ++k) {
        if (m_parameters[k].compare(e.name, Qt::CaseInsensitive) == 0) {
            e.parameter = static_cast<int>(k) + 1;
            return;
        }
    }
    m_parameters.push_back(e.name);
    e.parameter = static_cast<int>(m_parameters.size());
}

bool mayBeText(const Expr& e) {
    switch (e.kind) {
    case Expr::Kind::Text:
    case Expr::Kind::Concat:
    case Expr::Kind::Name:
        return true;
    default:
        return false;
    }
}

QString quoteIdentifier(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString quoteText(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

namespace {

// Operands lo..hi-1 of a chain of AND or OR, as a balanced tree: SQLite
// parses it with a parser stack and an expression depth that grow with the
// logarithm of the chain's length, where a left-deep chain of thousands of
// terms would pass its limits. AND and OR are associative, Nulls included,
// so the grouping changes no answer.
QString logicChain(const Expr& e, std::size_t lo, std::size_t hi, const std::vector<Source>& sources,
                   const EmitOptions& options) {
    if (hi - lo == 1)
        return emitExpression(*e.args[lo], sources, options);
    const std::size_t mid = hi - (hi - lo) / 2; // three terms read ((a op b) op c), as Jet groups them
    return QLatin1Char('(') + logicChain(e, lo, mid, sources, options) + QLatin1Char(' ') + e.op +
           QLatin1Char(' ') + logicChain(e, mid, hi, sources, options) + QLatin1Char(')');
}

// SQLite takes at most 127 arguments to a function.
constexpr qsizetype kConcatArguments = 100;

// '&' is associative, Nulls included (Null comes only of all Nulls), so a
// chain is one call; a chain longer than a call may take is joined in calls
// of calls.
QString concatCall(QStringList parts) {
    while (parts.size() > kConcatArguments) {
        QStringList calls;
        for (qsizetype i = 0; i < parts.size(); i += kConcatArguments)
            calls << QStringLiteral("jet_concat(") +
                         parts.mid(i, kConcatArguments).join(QStringLiteral(", ")) + QLatin1Char(')');
        parts = std::move(calls);
    }
    return QStringLiteral("jet_concat(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// True when Count(e) counts every row: e is the field that numbers the rows
// of its table, which is never Null, and every query joins its tables with
// INNER JOIN, so no row of a join lacks it. SQLite counts rows from its
// smallest index (count(*)) where it reads every row for count(field): at a
// million people, 5 ms against 60.
bool countsEveryRow(const Expr& e, const std::vector<Source>& sources) {
    if (!e.isColumn())
        return false;
    const QString& rowNumber = sources.at(std::size_t(e.source)).rowNumberColumn;
    return !rowNumber.isEmpty() && rowNumber.compare(e.column, Qt::CaseInsensitive) == 0;
}

QString emitNode(const Expr& e, const std::vector<Source>& sources, const EmitOptions& options) {
    auto sub = [&](std::size_t i) { return emitExpression(*e.args[i], sources, options); };
    switch (e.kind) {
    case Expr::Kind::Name:
        if (e.source < 0)
            return QLatin1Char('?') + QString::number(e.parameter);
        if (!options.qualify)
            return quoteIdentifier(e.column);
        return quoteIdentifier(sources[static_cast<std::size_t>(e.source)].name) + QLatin1Char('.') +
               quoteIdentifier(e.column);
    case Expr::Kind::Text:
        return quoteText(e.text);
    case Expr::Kind::Integer:
    case Expr::Kind::Real:
    case Expr::Kind::Boolean:
        return e.text;
    case Expr::Kind::Null:
        return QStringLiteral("NULL");
    case Expr::Kind::Negate:
        // The blank keeps "- -1" from reading as the start of a comment.
        return QStringLiteral("(- ") + sub(0) + QLatin1Char(')');
    case Expr::Kind::Not:
        return QStringLiteral("(NOT ") + sub(0) + QLatin1Char(')');
    case Expr::Kind::Logic:
        return logicChain(e, 0, e.args.size(), sources, options);
    case Expr::Kind::Compare: {
        // A field brings its own NOCASE; text compared with no field in it
        // is told to ignore case the same way, as Jet does.
        const Expr& l = *e.args[0];
        const Expr& r = *e.args[1];
        const bool addNocase = !l.isColumn() && !r.isColumn() && (mayBeText(l) || mayBeText(r));
        return QLatin1Char('(') + sub(0) + QLatin1Char(' ') + e.op + QLatin1Char(' ') + sub(1) +
               (addNocase ? QStringLiteral(" COLLATE NOCASE)") : QStringLiteral(")"));
    }
    case Expr::Kind::Arith:
        if (e.op == QLatin1String("+") &&
            (e.args[0]->kind == Expr::Kind::Text || e.args[0]->kind == Expr::Kind::Concat ||
             e.args[1]->kind == Expr::Kind::Text || e.args[1]->kind == Expr::Kind::Concat))
            untranslatable(QStringLiteral("'+' joining texts is not supported; use '&'"));
        if (e.op == QLatin1String("/")) // Jet divides as floating point, whatever the operands
            return QStringLiteral("(CAST(") + sub(0) + QStringLiteral(" AS REAL) / ") + sub(1) +
                   QLatin1Char(')');
        return QLatin1Char('(') + sub(0) + QLatin1Char(' ') + e.op + QLatin1Char(' ') + sub(1) +
               QLatin1Char(')');
    case Expr::Kind::Concat: {
        QStringList parts;
        flattenConcat(e, parts, sources, options);
        return concatCall(parts);
    }
    case Expr::Kind::Like: {
        const Expr& value = *e.args[0];
        const Expr& pattern = *e.args[1];
        QString like =
            QStringLiteral("jet_like(") + sub(1) + QStringLiteral(", ") + sub(0) + QLatin1Char(')');
        if (value.isColumn() && pattern.kind == Expr::Kind::Text &&
            containsName(options.prefixRangeColumns, value.column)) {
            if (const std::optional<NocaseRange> range = nocaseRange(pattern.text)) {
                // Every text the pattern matches lies in the range, so adding
                // it changes no answer, Nulls included.
                const QString column = sub(0);
                like = QLatin1Char('(') + column + QStringLiteral(" >= ") + quoteText(range->low) +
                       QStringLiteral(" AND ") + column + QStringLiteral(" < ") + quoteText(range->high) +
                       QStringLiteral(" AND ") + like + QLatin1Char(')');
            }
        }
        return e.negated ? QStringLiteral("(NOT ") + like + QLatin1Char(')') : like;
    }
    case Expr::Kind::IsNull:
        return QLatin1Char('(') + sub(0) +
               (e.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
    case Expr::Kind::Count:
        return e.args.empty() || countsEveryRow(*e.args[0], sources)
                   ? QStringLiteral("count(*)")
                   : QStringLiteral("count(") + sub(0) + QLatin1Char(')');
    }
    return QString();
}

} // namespace

QString emitExpression(const Expr& e, const std::vector<Source>& sources, const EmitOptions& options) {
    QString sql = emitNode(e, sources, options);
    if (options.onEmitted)
        options.onEmitted(e, sql);
    return sql;
}

} // namespace tolva::db::jet
