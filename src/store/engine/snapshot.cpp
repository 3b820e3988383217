/*
 * Reads the rows of a source plan in two ways. Snapshot runs the query once on opening to prove it
 * works, then again on first use to copy the rows into one flat array, from which values, keys and
 * searches are answered. ForwardOnlySet keeps a single live statement on its current row and
 * converts a field only when asked, so moving on or closing ends what the row can give. Both bind
 * the plan's parameters in the same way and find the key in the column after the set's own.
 */
#include "store/engine/snapshot.h"

#include "store/engine/fieldvalue.h"
#include "store/engine/jetsql.h"

#include <sqlite3.h>

namespace tolva::db {

namespace {

Error forwardOnly() {
    return Error(Error::Code::NotUpdatable,
                 QStringLiteral("A forward-only record set can only move to the next row."));
}

// Values go by position, the first to ?1. Surplus ones are dropped: three values for a statement
// taking two bind only ?1 and ?2.
void bindParameters(Statement& s, const QVariantList& values) {
    const int count = s.parameterCount();
    for (int i = 0; i < values.size() && i < count; ++i)
        s.bind(i + 1, values[i]);
}

QVariant columnValue(const Statement& s, const SourcePlan& plan, int i) {
    // A computed column has no field definition, so its value is converted without a declared
    // type.
    const auto& f = plan.columns[size_t(i)].field;
    return valueFromStorage(s.column(i), f ? &*f : nullptr);
}

} // namespace

Error readOnlySet() {
    return Error(Error::Code::NotUpdatable, QStringLiteral("The record set is read-only."));
}

// ---- Snapshot ----

Snapshot::Snapshot(ConnectionPtr conn, SourcePlan plan) : ReadOnlySet(std::move(conn), std::move(plan)) {
    m_columns = int(m_plan.columns.size());
    // The query must run and its first row must read, or the set does not open.
    Statement first = m_conn->prepare(m_plan.rowsSql());
    bindParameters(first, m_plan.parameters);
    if (first.step()) {
        for (int i = 0; i < m_columns; ++i)
            columnValue(first, m_plan, i);
        first.reset();
    }
    setRow(0); // where a set opens; an empty one has no row 0 and is at BOF and EOF
}

void Snapshot::copyRows() const {
    if (m_copied || m_closed)
        return;
    Statement rows = m_conn->prepare(m_plan.rowsSql());
    bindParameters(rows, m_plan.parameters);
    while (rows.step()) {
        for (int i = 0; i < m_columns; ++i)
            m_cells.push_back(columnValue(rows, m_plan, i));
        // rowsSql() adds the key after the set's columns: with three columns it is at index 3.
        if (m_plan.keyable)
            m_keys.push_back(rows.columnInt64(m_columns));
        ++m_rowCount;
    }
    m_cells.shrink_to_fit();
    m_copied = true;
}

int Snapshot::size() const {
    copyRows();
    return m_rowCount;
}

void Snapshot::ensureOpen() const {
    if (m_closed)
        throw Error(Error::Code::Engine, QStringLiteral("The record set is closed."));
}

QVariant Snapshot::value(int i) const {
    ensureOpen();
    checkColumn(i);
    if (!hasCurrentRow())
        throw noCurrentRecord();
    // Cells lie row after row: with 3 columns, row 2 and column 1 are at 2 * 3 + 1 = 7.
    return m_cells[size_t(currentIndex()) * size_t(m_columns) + size_t(i)];
}

qint64 Snapshot::currentKey() const {
    // The keys stay empty for a plan that is not keyable, so its rows answer -1 too.
    if (!hasCurrentRow() || m_keys.empty())
        return -1;
    return m_keys[size_t(currentIndex())];
}

void Snapshot::close() {
    m_closed = true;
    m_copied = true;
    m_cells.clear();
    // clear() alone would keep the vector's memory for as long as the closed set lives.
    m_cells.shrink_to_fit();
    m_keys.clear();
    m_rowCount = 0;
}

void Snapshot::findFirst(const QString& criteria) {
    ensureOpen();
    if (!m_conn->isOpen())
        throw Error(Error::Code::Engine, QStringLiteral("The database is closed."));
    QStringList names;
    QStringList select;
    for (int i = 0; i < m_columns; ++i) {
        names << m_plan.columns[size_t(i)].name;
        // Parameter i + 1 takes the column's name, so the criteria can refer to it as if to a
        // table. A bare parameter would compare by case; NOCASE makes text comparisons ignore it
        // for ASCII letters.
        select << QLatin1Char('?') + QString::number(i + 1) + QStringLiteral(" COLLATE NOCASE AS ") +
                      quoteName(names.last());
    }
    const QString table = m_plan.table ? m_plan.table->name : QStringLiteral("Q");
    // Translating before copyRows() lets criteria that cannot be translated fail before any rows
    // are copied.
    const QString condition = translateCondition(criteria, table, names);
    copyRows();
    // The condition runs over one row at a time, each bound as parameters,
    // so it sees exactly the values the snapshot holds.
    Statement test =
        m_conn->prepare(QStringLiteral("SELECT 1 FROM (SELECT %1) AS %2 WHERE (%3)")
                            .arg(select.join(QStringLiteral(", ")), quoteName(table), condition));
    for (int row = 0; row < m_rowCount; ++row) {
        for (int i = 0; i < m_columns; ++i)
            test.bind(i + 1, m_cells[size_t(row) * size_t(m_columns) + size_t(i)]);
        const bool hit = test.step();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // result is saved and the statement reset before the next row.
        test.reset();
        if (hit) {
            m_noMatch = false;
            setRow(row);
            return;
        }
    }
    m_noMatch = true;
}

// ---- ForwardOnlySet ----

ForwardOnlySet::ForwardOnlySet(ConnectionPtr conn, SourcePlan plan)
    : ReadOnlySet(std::move(conn), std::move(plan)) {
    m_statement = m_conn->prepare(m_plan.rowsSql());
    bindParameters(m_statement, m_plan.parameters);
    fetch();
}

void ForwardOnlySet::ensureOpen() const {
    if (m_closed)
        throw Error(Error::Code::Engine, QStringLiteral("The record set is closed."));
    if (!m_conn->isOpen())
        throw Error(Error::Code::Engine, QStringLiteral("The database is closed."));
}

void ForwardOnlySet::fetch() {
    // At the end m_rowsSeen keeps its value, so recordCount() then gives the total while
    // absolutePosition() gives -1.
    if (!m_statement.step()) {
        m_atEnd = true;
        m_row.clear();
        m_key = -1;
        return;
    }
    const int n = int(m_plan.columns.size());
    m_row.resize(size_t(n));
    // m_row still holds the previous row's values; clearing these flags is what keeps value() from
    // returning them.
    m_converted.assign(size_t(n), false);
    m_key = m_plan.keyable ? m_statement.columnInt64(n) : -1;
    ++m_rowsSeen;
}

void ForwardOnlySet::moveNext() {
    ensureOpen();
    if (m_atEnd)
        throw noCurrentRecord();
    fetch();
}

void ForwardOnlySet::moveFirst() {
    throw forwardOnly();
}
void ForwardOnlySet::moveLast() {
    throw forwardOnly();
}
void ForwardOnlySet::movePrevious() {
    throw forwardOnly();
}

void ForwardOnlySet::move(int rows) {
    if (rows < 0)
        throw forwardOnly();
    // With three rows and the first current, move(3) ends at EOF, while move(4) raises on its
    // fourth step.
    for (int i = 0; i < rows; ++i)
        moveNext();
}

void ForwardOnlySet::setAbsolutePosition(int) {
    throw forwardOnly();
}

void ForwardOnlySet::findFirst(const QString&) {
    throw forwardOnly();
}

QVariant ForwardOnlySet::value(int i) const {
    ensureOpen();
    checkColumn(i);
    if (m_atEnd)
        throw noCurrentRecord();
    if (!m_converted[size_t(i)]) {
        m_row[size_t(i)] = columnValue(m_statement, m_plan, i);
        m_converted[size_t(i)] = true;
    }
    return m_row[size_t(i)];
}

QByteArray ForwardOnlySet::utf8Value(int i) const {
    ensureOpen();
    checkColumn(i);
    if (m_atEnd)
        throw noCurrentRecord();
    const auto& f = m_plan.columns[size_t(i)].field;
    // A Long or computed column needs converting, so it takes the ordinary way through value().
    if (!f || f->type == FieldType::Long)
        return Recordset::utf8Value(i);
    sqlite3_stmt* st = m_statement.handle();
    // The text must be fetched before its length: sqlite3_column_text() may convert the value, and
    // the byte count is then that of the UTF-8 form. The result borrows SQLite's buffer without
    // copying it, so a caller keeping it past the next move needs a deep copy.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return QByteArray::fromRawData(text ? text : "", text ? sqlite3_column_bytes(st, i) : 0);
}

void ForwardOnlySet::close() {
    m_closed = true;
    m_statement = Statement();
    m_row.clear();
    m_converted.clear();
    m_atEnd = true;
}

} // namespace tolva::db
