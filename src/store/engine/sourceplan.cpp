/*
 * Builds the plan a record set reads by, either from a table definition or from translated Jet
 * SQL. A plan whose rows come from one table is kept in parts, from which the member functions put
 * together statements for the keys, for all rows or for one row; any other plan has only its whole
 * text. Parameter numbers are shared by all these statements, so a value added to the plan moves
 * the number at which the key is bound.
 */
#include "store/engine/sourceplan.h"

#include "store/engine/jetsql.h"
#include "store/engine/textindex.h"

namespace tolva::db {

namespace {

SchemaLookup lookupFor(const Catalog& catalog) {
    // The catalog is held by reference, so the lookup must not outlive it.
    return [&catalog](const QString& name) -> std::optional<TableShape> {
        auto def = catalog.findTable(name);
        if (!def)
            return std::nullopt;
        TableShape shape{def->name, {}, {}};
        for (const FieldDef& f : def->fields) {
            shape.columns << f.name;
            if (f.attributes & kAutoIncrField)
                shape.rowNumberColumn = f.name;
        }
        return shape;
    };
}

// The key breaks ties, so rows with equal order columns keep a fixed sequence; without order
// columns it is the whole order.
QString withKey(const QString& order, const QString& key) {
    return order.isEmpty() ? key : order + QStringLiteral(", ") + key;
}

// A keyword search over fields the file's keyword index covers reads only
// the rows the index names; the LIKE still decides each of them, and the
// order is the set's own, so the rows are those of a full scan. The query
// text is the same as ever: the narrowing is chosen here, once the pattern
// is known, and skipped when the pattern gives the index nothing to find.
void narrowByKeywordIndex(SourcePlan& plan, const Catalog& catalog, const Translation& t) {
    if (!t.likeAnyOf || !plan.keyable)
        return;
    // Parameter numbers start at 1 and list positions at 0. planForQuery() has already filled up
    // the list, so a parameter the caller left out is found here as Null and ends the narrowing.
    const QVariant& pattern = plan.parameters.at(t.likeAnyOf->parameter - 1);
    if (pattern.typeId() != QMetaType::QString)
        return;
    const std::optional<QString> match = textIndexQuery(pattern.toString());
    if (!match)
        return;
    const std::optional<TextIndex> index = catalog.textIndex();
    if (!index || index->table.compare(plan.table->name, Qt::CaseInsensitive) != 0)
        return;
    // One uncovered column rules the index out: a row matching only in that column would not be
    // named by it and would be lost.
    for (const QString& column : t.likeAnyOf->columns)
        if (!index->columns.contains(column, Qt::CaseInsensitive))
            return;
    // The match text goes last so that earlier numbers stand: after one query parameter it becomes
    // ?2, and keyParameter() moves from 2 to 3. Nothing in the plan is changed before this point,
    // so each early return leaves it whole.
    plan.parameters << *match;
    plan.narrowedByTextIndex = true;
    // The parentheses keep an OR in the old condition from reaching past the AND.
    plan.whereSql = textIndexCondition(plan.keyExpr, int(plan.parameters.size())) + QStringLiteral(" AND (") +
                    plan.whereSql + QLatin1Char(')');
    // A keyable query has neither grouping nor DISTINCT: this is its whole text.
    plan.sql = QStringLiteral("SELECT ") + plan.selectSql + QStringLiteral(" FROM ") + plan.fromSql +
               QStringLiteral(" WHERE ") + plan.whereSql +
               (t.orderSql.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + t.orderSql);
}

} // namespace

QString primaryOrderSql(const TableDef& table, bool unindexed) {
    const IndexDef* pk = primaryIndex(table);
    if (!pk)
        return {};
    QStringList terms;
    for (const QString& f : pk->fields) {
        const FieldDef* field = findField(table, f);
        // The table's own spelling of the name is preferred to the index's. Unindexed terms read
        // like +"LAST_NAME", +"ID".
        terms << (unindexed ? QStringLiteral("+") : QString()) + quoteName(field ? field->name : f);
    }
    return terms.join(QStringLiteral(", "));
}

QString SourcePlan::keySql(const QString& extraCondition, Walk walk) const {
    QString text = QStringLiteral("SELECT %1 FROM %2").arg(keyExpr, fromSql);
    QStringList conditions;
    if (!whereSql.isEmpty())
        conditions << QLatin1Char('(') + whereSql + QLatin1Char(')');
    if (!extraCondition.isEmpty())
        conditions << QLatin1Char('(') + extraCondition + QLatin1Char(')');
    if (!conditions.isEmpty())
        text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Without a matches-first order, the request falls back to the plain one.
    const bool matchesFirst = walk == Walk::MatchesFirst && !matchesFirstOrderSql.isEmpty();
    return text + QStringLiteral(" ORDER BY ") + (matchesFirst ? matchesFirstOrderSql : orderSql);
}

QString SourcePlan::rowsSql() const {
    if (!keyable)
        return sql;
    QString text = QStringLiteral("SELECT %1, %2 FROM %3").arg(selectSql, keyExpr, fromSql);
    if (!whereSql.isEmpty())
        text += QStringLiteral(" WHERE ") + whereSql;
    // All rows are wanted here, so a filtered set takes the matches-first order whenever it has
    // one.
    return text + QStringLiteral(" ORDER BY ") +
           (matchesFirstOrderSql.isEmpty() ? orderSql : matchesFirstOrderSql);
}

QString SourcePlan::rowSql() const {
    // Joined, not filled in with arg(): the select list may hold a text like
    // '50%1', which a second arg() would fill in too.
    return QStringLiteral("SELECT ") + selectSql + QStringLiteral(" FROM ") + fromSql +
           QStringLiteral(" WHERE ") + keyExpr + QStringLiteral(" = ?") + QString::number(keyParameter());
}

int SourcePlan::columnIndex(const QString& name) const {
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

SourcePlan planForTable(const TableDef& table) {
    SourcePlan plan;
    plan.keyable = true;
    plan.table = table;
    plan.fromSql = quoteName(table.name);
    plan.keyExpr = quoteName(table.name) + QStringLiteral(".rowid");
    QStringList select;
    for (const FieldDef& f : table.fields) {
        // The columns and the select list grow together, so position i means the same field in
        // both.
        plan.columns.push_back({f.name, f});
        select << quoteName(f.name);
    }
    plan.selectSql = select.join(QStringLiteral(", "));
    plan.orderSql = withKey(primaryOrderSql(table), plan.keyExpr);
    plan.sql =
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(plan.selectSql, plan.fromSql, plan.orderSql);
    return plan;
}

SourcePlan planForQuery(const Catalog& catalog, const QString& jetSql, const QVariantList& parameters,
                        bool useTextIndex) {
    const Translation t = translateSelect(jetSql, lookupFor(catalog));
    SourcePlan plan;
    plan.sql = t.sql;
    plan.parameters = parameters;
    // Values the caller left out become Null: three parameters and one value give two Nulls.
    // Surplus values are kept.
    while (plan.parameters.size() < t.parameters.size())
        plan.parameters << QVariant();
    std::optional<TableDef> base;
    if (t.keyable)
        base = catalog.findTable(t.baseTable);
    for (const OutputColumn& c : t.columns) {
        // The field stays unset for a computed column, and for every column when there is no
        // single base table.
        SetColumn column{c.name, std::nullopt};
        if (base && !c.sourceColumn.isEmpty())
            if (const FieldDef* f = findField(*base, c.sourceColumn))
                column.field = *f;
        plan.columns.push_back(column);
    }
    // If the catalog does not find the base table, the plan stays unkeyable and reads through the
    // translated text alone.
    if (t.keyable && base) {
        plan.keyable = true;
        plan.table = base;
        plan.fromSql = t.fromSql;
        plan.keyExpr = t.keyExpr;
        plan.selectSql = t.selectSql;
        plan.whereSql = t.whereSql;
        plan.orderSql = withKey(t.orderSql.isEmpty() ? primaryOrderSql(*base) : t.orderSql, t.keyExpr);
        // Only a filtered query without an ORDER BY of its own gets this second order.
        if (t.orderSql.isEmpty() && !t.whereSql.isEmpty())
            plan.matchesFirstOrderSql = withKey(primaryOrderSql(*base, true), t.keyExpr);
        // This comes last because it rewrites the condition and text and reads the key and
        // parameters set above.
        if (useTextIndex)
            narrowByKeywordIndex(plan, catalog, t);
    }
    return plan;
}

QStringList queryParameters(const Catalog& catalog, const QString& jetSql) {
    // The whole text is translated to get the names, so text outside the dialect raises here too.
    return translateSelect(jetSql, lookupFor(catalog)).parameters;
}

} // namespace tolva::db
