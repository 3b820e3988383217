/*
 * Turns a Jet SELECT over one table or one INNER JOIN, or a lone Jet condition, into SQL for
 * SQLite. The text is tokenized and parsed into a tree, then the names in the tree are resolved
 * against its sources, and last the SQL is written from it. That order is binding: the parser
 * never sees the sources while reading an expression, and both the grouping test and the output
 * names need each field's source. Grouped queries take a stricter path, where the SQL of an
 * expression is compared as text with that of the GROUP BY terms. Input outside the supported
 * grammar ends the translation through untranslatable() or the cursor's expect calls.
 */
#include "store/engine/jetsql.h"

#include "store/engine/jetemit.h"
#include "store/engine/jetexpr.h"
#include "store/engine/jettokens.h"

#include <QHash>
#include <QSet>

namespace tolva::db {

namespace {

using namespace jet;

// One entry of the SELECT list. expr is null for the two star kinds, so code that walks the items
// tests kind or expr before using it.
struct SelectItem {
    enum class Kind { AllColumns, TableColumns, Expression };
    Kind kind = Kind::Expression;
    QString qualifier; // TableColumns: the table named before ".*"
    // The name as it stood in the query, kept for the error message only; lookups use qualifier.
    QString qualifierShown;
    ExprPtr expr;
    QString alias; // empty when the item has none
};

struct OrderTerm {
    ExprPtr expr;
    bool descending = false;
};

// The parsed query. After parseSelect it holds one or two sources, joinOn is set exactly when
// there are two, and having is set only when groupBy is not empty; translateSelect dereferences
// joinOn on the strength of this.
struct SelectStatement {
    bool distinct = false;
    bool distinctRow = false;
    std::vector<SelectItem> items;
    std::vector<Source> sources;
    ExprPtr joinOn;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderTerm> orderBy;
};

Source parseTableRef(TokenCursor& c, const SchemaLookup& schema) {
    // Copied before takeNamePart moves the cursor on, so the error can show the name as written.
    const Token written = c.peek();
    const QString name = takeNamePart(c);
    const auto found = schema(name);
    if (!found)
        untranslatable(QStringLiteral("Unknown table %1 in the query").arg(written.shown()));
    Source s;
    // The schema's spelling replaces the one typed in the query, and becomes the default name as
    // well.
    s.table = found->name;
    s.columns = found->columns;
    s.rowNumberColumn = found->rowNumberColumn;
    s.name = s.table;
    // AS is optional before a table alias. Once an alias is taken, fields are qualified with it
    // and no longer with the table's own name.
    if (c.takeKeyword("AS") || atName(c)) {
        s.name = takeNamePart(c);
        s.aliased = true;
    }
    return s;
}

SelectItem parseSelectItem(TokenCursor& c) {
    SelectItem item;
    if (c.takeSymbol("*")) {
        item.kind = SelectItem::Kind::AllColumns;
        return item;
    }
    // Looks three tokens ahead without consuming them, so that Data.ID, which starts like Data.*,
    // still reaches parseExpression whole.
    if (atName(c) && c.atSymbol(".", 1) && c.atSymbol("*", 2)) {
        item.kind = SelectItem::Kind::TableColumns;
        item.qualifierShown = c.peek().shown();
        item.qualifier = takeNamePart(c);
        // The '.' and the '*' already seen by the lookahead.
        c.take();
        c.take();
        return item;
    }
    item.expr = parseExpression(c);
    // Unlike a table alias, a column alias is read only after AS.
    if (c.takeKeyword("AS"))
        item.alias = takeNamePart(c);
    return item;
}

// Reads the clauses in their fixed order, each optional after the FROM part. Whatever is left
// over, such as a second join or a clause out of place, is met by expectEnd and refused there.
SelectStatement parseSelect(TokenCursor& c, const SchemaLookup& schema) {
    SelectStatement st;
    c.expectKeyword("SELECT");
    if (c.takeKeyword("DISTINCTROW"))
        st.distinctRow = true;
    else if (c.takeKeyword("DISTINCT"))
        st.distinct = true;
    do
        st.items.push_back(parseSelectItem(c));
    while (c.takeSymbol(","));

    c.expectKeyword("FROM");
    st.sources.push_back(parseTableRef(c, schema));
    if (c.takeKeyword("INNER")) {
        c.expectKeyword("JOIN");
        st.sources.push_back(parseTableRef(c, schema));
        c.expectKeyword("ON");
        st.joinOn = parseExpression(c);
    }
    // Compares the names in use, not the tables: Data INNER JOIN Data AS Data_1 passes, Data INNER
    // JOIN data is refused. Fields are written as name.column, so two sources under one name could
    // not be told apart.
    if (st.sources.size() == 2 && st.sources[0].name.compare(st.sources[1].name, Qt::CaseInsensitive) == 0)
        untranslatable(QStringLiteral("The table %1 appears twice under one name; give one an alias")
                           .arg(st.sources[1].name));

    if (c.takeKeyword("WHERE"))
        st.where = parseExpression(c);
    if (c.takeKeyword("GROUP")) {
        c.expectKeyword("BY");
        do
            st.groupBy.push_back(parseExpression(c));
        while (c.takeSymbol(","));
    }
    if (c.atKeyword("HAVING")) {
        if (st.groupBy.empty())
            untranslatable(QStringLiteral("HAVING without GROUP BY is not supported"));
        c.take();
        st.having = parseExpression(c);
    }
    if (c.takeKeyword("ORDER")) {
        c.expectKeyword("BY");
        do {
            OrderTerm term;
            term.expr = parseExpression(c);
            // ASC is consumed and otherwise ignored, since ascending is the default.
            if (c.takeKeyword("DESC"))
                term.descending = true;
            else
                c.takeKeyword("ASC");
            st.orderBy.push_back(std::move(term));
        } while (c.takeSymbol(","));
    }
    c.takeSymbol(";");
    c.expectEnd();
    return st;
}

// SQLite reads a number standing alone in ORDER BY or GROUP BY as the
// position of an output column; a constant sorts or groups nothing in Jet.
void refuseConstantTerm(const Expr& e, const char* clause) {
    const Expr* inner = &e;
    // Strips leading minus signs, so a constant under one or more Negate nodes is refused like the
    // bare constant.
    while (inner->kind == Expr::Kind::Negate)
        inner = inner->args[0].get();
    switch (inner->kind) {
    case Expr::Kind::Text:
    case Expr::Kind::Integer:
    case Expr::Kind::Real:
    case Expr::Kind::Null:
    case Expr::Kind::Boolean:
        untranslatable(QStringLiteral("A constant in %1 is not supported").arg(QString::fromLatin1(clause)));
    default:
        break;
    }
}

// Returns a reference into the given vector, not a copy; translateSelect works out the index from
// its address. parseSelect has refused equal names, so the first match is the only one.
const Source& sourceNamed(const std::vector<Source>& sources, const SelectItem& item) {
    for (const Source& s : sources) {
        if (s.name.compare(item.qualifier, Qt::CaseInsensitive) == 0)
            return s;
    }
    untranslatable(QStringLiteral("Unknown table %1 in the query").arg(item.qualifierShown));
}

// checkField looks this text up among the SQL that emitExpression wrote for the GROUP BY terms, so
// both must spell a field identically, quoting included.
QString fieldSql(const Source& s, const QString& column) {
    return quoteIdentifier(s.name) + QLatin1Char('.') + quoteIdentifier(column);
}

// Adds the source index of each column in the tree, those inside function arguments and COUNT too.
// Needs a resolved tree.
void collectSources(const Expr& e, QSet<int>& out) {
    if (e.isColumn())
        out.insert(e.source);
    for (const ExprPtr& arg : e.args)
        collectSources(*arg, out);
}

// In a grouped query every field shown must be grouped, or counted: SQLite
// would otherwise show the value of some row of the group. An expression
// counts as grouped when its SQL is that of a GROUP BY term. Each expression
// is written once, every sub-expression's SQL noted as it is written, so a
// long HAVING costs no more to check than to translate.
class GroupingCheck {
public:
    // Writes the GROUP BY terms at once, so they must be resolved before this is built. The
    // statement and the options are kept by reference and must outlive the object.
    GroupingCheck(const SelectStatement& st, const EmitOptions& options) : m_st(st), m_options(options) {
        for (const ExprPtr& g : st.groupBy)
            m_grouped.insert(emitExpression(*g, st.sources, options));
    }
    // The SQL of e; raises when e shows a field neither grouped nor counted.
    QString check(const Expr& e) const {
        // Keyed by node address, which holds because the tree does not change between writing and
        // checking.
        QHash<const Expr*, bool> grouped;
        // A copy takes the callback, since it captures locals of this call and must not remain in
        // the shared options.
        EmitOptions noting = m_options;
        noting.onEmitted = [&](const Expr& node, const QString& sql) {
            grouped.insert(&node, m_grouped.contains(sql));
        };
        const QString sql = emitExpression(e, m_st.sources, noting);
        refuseUngrouped(e, grouped);
        return sql;
    }
    // For fields that come from a star and so have no expression node to check.
    void checkField(const Source& s, const QString& column) const {
        if (!m_grouped.contains(fieldSql(s, column)))
            untranslatable(
                QStringLiteral("The field %1.%2 is neither grouped nor counted").arg(s.name, column));
    }

private:
    // Walks down from the root and stops at a COUNT or at a grouped sub-expression. With GROUP BY
    // a, the expression a & b is not grouped as a whole, so its parts are tried: a passes, b
    // raises. A constant has no arguments and passes.
    void refuseUngrouped(const Expr& e, const QHash<const Expr*, bool>& grouped) const {
        if (e.kind == Expr::Kind::Count)
            return;
        const auto known = grouped.constFind(&e);
        // A '&' inside a chain of '&' is written as part of the chain, so
        // its own SQL is written here.
        if (known != grouped.constEnd() ? *known
                                        : m_grouped.contains(emitExpression(e, m_st.sources, m_options)))
            return;
        if (e.isColumn())
            untranslatable(QStringLiteral("The field %1 is neither grouped nor counted").arg(e.shown));
        for (const ExprPtr& arg : e.args)
            refuseUngrouped(*arg, grouped);
    }

    const SelectStatement& m_st;
    const EmitOptions& m_options;
    // SQL texts of the GROUP BY terms. Matching is by exact text, so b + a does not count as
    // grouped by a + b.
    QSet<QString> m_grouped;
};

// Gathers the fields of a chain of `field LIKE [param]` joined by OR; false
// when anything else stands in it.
bool gatherLikeAnyOf(const Expr& e, Translation::LikeAnyOf& out) {
    // Descends through nested ORs of whatever shape. On false, out may already be partly filled,
    // so the caller must discard it.
    if (e.kind == Expr::Kind::Logic && e.op.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0) {
        for (const ExprPtr& arg : e.args)
            if (!gatherLikeAnyOf(*arg, out))
                return false;
        return true;
    }
    if (e.kind != Expr::Kind::Like || e.negated || !e.args[0]->isColumn())
        return false;
    const Expr& pattern = *e.args[1];
    // A source of 0 or more marks a column; what is left is a parameter.
    if (pattern.kind != Expr::Kind::Name || pattern.source >= 0)
        return false;
    // Zero means no parameter seen yet. A LIKE [p] OR B LIKE [p] gathers A and B under one
    // parameter; with B LIKE [q] the numbers differ and the chain is rejected.
    if (out.parameter != 0 && out.parameter != pattern.parameter)
        return false;
    out.parameter = pattern.parameter;
    // A field tested twice is listed once.
    if (!out.columns.contains(e.args[0]->column))
        out.columns << e.args[0]->column;
    return true;
}

} // namespace

Translation translateSelect(const QString& jetSql, const SchemaLookup& schema) {
    TokenCursor cursor(tokenize(jetSql));
    SelectStatement st = parseSelect(cursor, schema);

    // Names are resolved in the order they stand in the text, which numbers
    // the parameters by their first appearance.
    NameResolver resolver(st.sources, true);
    for (SelectItem& item : st.items) {
        if (item.expr)
            resolver.resolve(*item.expr, Clause::SelectList);
    }
    if (st.joinOn)
        resolver.resolve(*st.joinOn, Clause::JoinOn);
    if (st.where)
        resolver.resolve(*st.where, Clause::Where);
    for (ExprPtr& g : st.groupBy) {
        refuseConstantTerm(*g, "GROUP BY");
        resolver.resolve(*g, Clause::GroupBy);
    }
    if (st.having)
        resolver.resolve(*st.having, Clause::Having);
    for (OrderTerm& term : st.orderBy) {
        refuseConstantTerm(*term.expr, "ORDER BY");
        resolver.resolve(*term.expr, Clause::OrderBy);
    }
    // A COUNT without GROUP BY makes the whole result one group. This is asked after the last
    // clause is resolved, because a COUNT may first turn up in ORDER BY.
    const bool aggregated = !st.groupBy.empty() || resolver.sawCount();

    Translation tr;
    tr.parameters = resolver.parameters();
    const EmitOptions options;
    auto sqlOf = [&](const Expr& e) { return emitExpression(e, st.sources, options); };
    const GroupingCheck grouping(st, options);

    const bool oneTable = st.sources.size() == 1;
    // A field name shown from both joined tables is told apart as Jet does,
    // by its table: Data.ID and Data_1.ID.
    QHash<QString, QSet<int>> sourcesShowing;
    // Collects a set of sources per name, ignoring case. Data.ID with Data_1.ID gives {0, 1} under
    // "id", and both get the table in front; Data.ID shown twice gives {0} and stays plain ID.
    // Aliased items and stars take no part.
    for (const SelectItem& item : st.items) {
        if (item.kind == SelectItem::Kind::Expression && item.alias.isEmpty() && item.expr->isColumn())
            sourcesShowing[item.expr->column.toLower()].insert(item.expr->source);
    }
    auto columnName = [&](const Expr& e) {
        if (sourcesShowing.value(e.column.toLower()).size() > 1)
            return st.sources[static_cast<std::size_t>(e.source)].name + QLatin1Char('.') + e.column;
        return e.column;
    };
    QStringList selectParts;
    QSet<int> shownSources;
    int unnamed = 1000; // Jet names computed columns Expr1000, Expr1001, ...
    // Adds one field of a star. Over a join its name carries the table even when the other table
    // has no such column, unlike a field named singly.
    auto addField = [&](int sourceIndex, const QString& column) {
        const Source& s = st.sources[static_cast<std::size_t>(sourceIndex)];
        if (aggregated)
            grouping.checkField(s, column);
        const QString name = oneTable ? column : s.name + QLatin1Char('.') + column;
        selectParts << fieldSql(s, column) + QStringLiteral(" AS ") + quoteIdentifier(name);
        tr.columns.push_back(OutputColumn{name, column});
        shownSources.insert(sourceIndex);
    };
    for (const SelectItem& item : st.items) {
        switch (item.kind) {
        case SelectItem::Kind::AllColumns:
            for (std::size_t s = 0; s < st.sources.size(); ++s) {
                for (const QString& column : st.sources[s].columns)
                    addField(static_cast<int>(s), column);
            }
            break;
        case SelectItem::Kind::TableColumns: {
            const Source& source = sourceNamed(st.sources, item);
            // Valid because source refers to an element of st.sources itself.
            const int index = static_cast<int>(&source - st.sources.data());
            for (const QString& column : source.columns)
                addField(index, column);
            break;
        }
        case SelectItem::Kind::Expression: {
            const Expr& e = *item.expr;
            const QString sql = aggregated ? grouping.check(e) : sqlOf(e);
            QString name = item.alias;
            // The counter moves only for a computed item without an alias: a+1, b+1 AS x, c+1 come
            // out as Expr1000, x, Expr1001.
            if (name.isEmpty())
                name = e.isColumn() ? columnName(e) : QStringLiteral("Expr") + QString::number(unnamed++);
            selectParts << sql + QStringLiteral(" AS ") + quoteIdentifier(name);
            // The second value is the underlying column even when an alias renames it, and is
            // empty for a computed item.
            tr.columns.push_back(OutputColumn{name, e.isColumn() ? e.column : QString()});
            collectSources(e, shownSources);
            break;
        }
        }
    }
    QString havingSql;
    if (st.having)
        havingSql = grouping.check(*st.having); // HAVING comes with GROUP BY only

    QStringList groupParts;
    for (const ExprPtr& g : st.groupBy)
        groupParts << sqlOf(*g);
    if (st.distinctRow && !oneTable && !aggregated) {
        // DISTINCTROW over a join gives each row of the tables shown once,
        // however many rows of the other table it joins.
        if (shownSources.isEmpty()) {
            // No field is shown, as in SELECT DISTINCTROW 1, so both rowids are grouped on and
            // each joined pair keeps its own row.
            for (std::size_t s = 0; s < st.sources.size(); ++s)
                shownSources.insert(static_cast<int>(s));
        }
        // Runs over the sources instead of the set, whose iteration order is unspecified, so the
        // same query gives the same SQL text.
        for (std::size_t s = 0; s < st.sources.size(); ++s) {
            if (shownSources.contains(static_cast<int>(s)))
                groupParts << quoteIdentifier(st.sources[s].name) + QStringLiteral(".rowid");
        }
    }

    QStringList orderParts;
    for (const OrderTerm& term : st.orderBy) {
        const Expr& e = *term.expr;
        QString part = aggregated ? grouping.check(e) : sqlOf(e);
        // SQLite compares the result of an expression such as a & b bytewise by default, which
        // would put Zebra before apple.
        if (!e.isColumn() && mayBeText(e))
            part += QStringLiteral(" COLLATE NOCASE"); // fields sort by their own NOCASE
        // SQLite's grammar wants COLLATE before DESC, so this comes second.
        if (term.descending)
            part += QStringLiteral(" DESC");
        orderParts << part;
    }

    auto fromPart = [](const Source& s) {
        QString part = quoteIdentifier(s.table);
        if (s.aliased)
            part += QStringLiteral(" AS ") + quoteIdentifier(s.name);
        return part;
    };
    tr.fromSql = fromPart(st.sources[0]);
    if (!oneTable)
        tr.fromSql += QStringLiteral(" INNER JOIN ") + fromPart(st.sources[1]) + QStringLiteral(" ON ") +
                      sqlOf(*st.joinOn);
    tr.selectSql = selectParts.join(QStringLiteral(", "));
    if (st.where)
        tr.whereSql = sqlOf(*st.where);
    tr.orderSql = orderParts.join(QStringLiteral(", "));

    // DISTINCTROW puts no keyword here; over a join it has become GROUP BY terms, and over one
    // table it changes nothing.
    tr.sql = QStringLiteral("SELECT ") + (st.distinct ? QStringLiteral("DISTINCT ") : QString()) +
             tr.selectSql + QStringLiteral(" FROM ") + tr.fromSql;
    if (!tr.whereSql.isEmpty())
        tr.sql += QStringLiteral(" WHERE ") + tr.whereSql;
    if (!groupParts.isEmpty())
        tr.sql += QStringLiteral(" GROUP BY ") + groupParts.join(QStringLiteral(", "));
    if (st.having)
        tr.sql += QStringLiteral(" HAVING ") + havingSql;
    if (!tr.orderSql.isEmpty())
        tr.sql += QStringLiteral(" ORDER BY ") + tr.orderSql;

    // Under these conditions each result row stands for exactly one row of the table, so its rowid
    // can serve as the key. DISTINCTROW does not prevent this, since over one table it adds no
    // grouping.
    tr.keyable = oneTable && !aggregated && !st.distinct && !st.having;
    if (tr.keyable) {
        tr.baseTable = st.sources[0].table;
        tr.keyExpr = quoteIdentifier(st.sources[0].name) + QStringLiteral(".rowid");
        // Gathered into a local first, so a chain rejected halfway leaves tr.likeAnyOf untouched.
        // The whole WHERE must be such a chain; one AND at the top rules it out.
        Translation::LikeAnyOf likes;
        if (st.where && gatherLikeAnyOf(*st.where, likes))
            tr.likeAnyOf = likes;
    }
    return tr;
}

QString translateCondition(const QString& jetCondition, const QString& table, const QStringList& columns) {
    return translateCondition(jetCondition, table, columns, QStringList());
}

// Translates a condition standing alone against one table whose columns the caller lists, with no
// schema lookup. Errors surface as they do in translateSelect.
QString translateCondition(const QString& jetCondition, const QString& table, const QStringList& columns,
                           const QStringList& nocaseTextColumns) {
    TokenCursor cursor(tokenize(jetCondition));
    ExprPtr e = parseExpression(cursor);
    // The condition must use up the whole text; unlike parseSelect, this takes no closing ';'
    // first.
    cursor.expectEnd();
    // The table serves as its own name, without an alias.
    const std::vector<Source> sources{Source{table, table, false, columns, {}}};
    NameResolver resolver(sources, false);
    resolver.resolve(*e, Clause::Condition);
    EmitOptions options;
    options.qualify = false;
    options.prefixRangeColumns = nocaseTextColumns;
    return emitExpression(*e, sources, options);
}

} // namespace tolva::db
