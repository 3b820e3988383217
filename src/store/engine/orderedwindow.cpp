#include "store/engine/orderedwindow.h"

#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"

#include <algorithm>

namespace tolva::db {

namespace {

constexpr int kPageRows = 256;
// Pages kept: enough for a long scroll back and forth, a few hundred
// kilobytes however long the list.
constexpr std::size_t kPagesKept = 64;

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// A row as the page queries give it: the rowid, then the order columns.
OrderedWindow::Row rowOf(const Statement& s, int columns) {
    OrderedWindow::Row r;
    r.id = s.columnInt64(0);
    for (int c = 1; c <= columns; ++c)
        r.keys << (s.columnIsNull(c) ? QString() : s.columnText(c));
    return r;
}

} // namespace

OrderedWindow::OrderedWindow(Database& database, QString table, QStringList orderColumns,
                             std::optional<Filter> filter)
    : m_db(database), m_filter(std::move(filter)), m_table(quoteName(table)) {
    for (const QString& c : orderColumns)
        m_columns << quoteName(c);
}

QString OrderedWindow::andFilter() const {
    return m_filter ? QStringLiteral(" AND (") + m_filter->rows + QLatin1Char(')') : QString();
}

void OrderedWindow::bindFilter(Statement& s) const {
    if (!m_filter)
        return;
    // A statement names only the values of the condition it holds.
    const int last = s.parameterCount();
    for (int i = 0; i < int(m_filter->values.size()) && kFirstFilterParameter + i <= last; ++i)
        s.bind(kFirstFilterParameter + i, m_filter->values[i]);
}

void OrderedWindow::refresh() {
    m_pages.clear();
    if (!m_filter) {
        m_size =
            int(m_db.connection().scalar(QStringLiteral("SELECT count(*) FROM ") + m_table).toLongLong());
        return;
    }
    Statement s = m_db.connection().prepare(
        QStringLiteral("SELECT count(*) FROM ") + m_table + QStringLiteral(" WHERE ") +
        (m_filter->counted.isEmpty() ? m_filter->rows : m_filter->counted));
    bindFilter(s);
    m_size = s.step() ? int(s.columnInt64(0)) : 0;
    s.reset();
}

QString OrderedWindow::selectSql(bool descending) const {
    QStringList order = m_columns;
    order << QStringLiteral("rowid");
    if (descending)
        for (QString& term : order)
            term += QStringLiteral(" DESC");
    return QStringLiteral("SELECT rowid, ") + m_columns.join(QLatin1String(", ")) + QStringLiteral(" FROM ") +
           m_table + (m_filter ? QStringLiteral(" WHERE (") + m_filter->rows + QLatin1Char(')') : QString()) +
           QStringLiteral(" ORDER BY ") + order.join(QLatin1String(", ")) +
           QStringLiteral(" LIMIT ?1 OFFSET ?2");
}

OrderedWindow::Page OrderedWindow::readPage(int first, int count) const {
    // SQLite reaches an offset by stepping over the rows before it, so a page
    // past the middle is read backwards from the end.
    const int fromEnd = m_size - first - count;
    const bool backwards = fromEnd < first;
    Statement s = m_db.connection().prepare(selectSql(backwards));
    s.bindInt64(1, count);
    s.bindInt64(2, backwards ? std::max(fromEnd, 0) : first);
    bindFilter(s);
    Page rows;
    rows.reserve(std::size_t(count));
    while (s.step())
        rows.push_back(rowOf(s, int(m_columns.size())));
    if (backwards)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

OrderedWindow::Page OrderedWindow::readNextTo(const Row& row, int count, bool backwards) const {
    // The rows past a key, nearest first: those equal to it in every column
    // with a rowid beyond it, then those equal in all but the last column and
    // beyond it in that one, and so on out to the first column. Each part is
    // a range of the index read in order; UNION ALL reads them in turn and
    // the last LIMIT stops at the first count rows. Null is below every text.
    const int n = int(m_columns.size());
    const QString dir = backwards ? QStringLiteral(" DESC") : QString();
    const QString limit = QLatin1Char('?') + QString::number(n + 2);
    const auto param = [](int i) { return QLatin1Char('?') + QString::number(i + 1); };
    const auto equalUpTo = [&](int end) {
        QString eq;
        for (int i = 0; i < end; ++i)
            eq +=
                m_columns[i] +
                (row.keys.value(i).isNull() ? QStringLiteral(" IS NULL") : QStringLiteral(" = ") + param(i)) +
                QStringLiteral(" AND ");
        return eq;
    };
    const auto orderFrom = [&](int from) {
        QStringList terms;
        for (int i = from; i < n; ++i)
            terms << m_columns[i] + dir;
        terms << QStringLiteral("rowid") + dir;
        return terms.join(QLatin1String(", "));
    };
    QStringList parts;
    const auto part = [&](const QString& where, int orderedFrom) {
        parts << QStringLiteral("SELECT * FROM (SELECT rowid, ") + m_columns.join(QLatin1String(", ")) +
                     QStringLiteral(" FROM ") + m_table + QStringLiteral(" WHERE ") + where + andFilter() +
                     QStringLiteral(" ORDER BY ") + orderFrom(orderedFrom) + QStringLiteral(" LIMIT ") +
                     limit + QLatin1Char(')');
    };
    part(equalUpTo(n) + QStringLiteral("rowid ") + (backwards ? QStringLiteral("< ") : QStringLiteral("> ")) +
             param(n),
         n);
    for (int i = n - 1; i >= 0; --i) {
        const bool null = row.keys.value(i).isNull();
        if (!backwards)
            part(equalUpTo(i) + m_columns[i] +
                     (null ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" > ") + param(i)),
                 i);
        else if (!null) {
            part(equalUpTo(i) + m_columns[i] + QStringLiteral(" < ") + param(i), i);
            part(equalUpTo(i) + m_columns[i] + QStringLiteral(" IS NULL"), i + 1);
        }
    }
    Statement s = m_db.connection().prepare(parts.join(QLatin1String(" UNION ALL ")) +
                                            QStringLiteral(" LIMIT ") + limit);
    for (int i = 0; i < n; ++i)
        if (!row.keys.value(i).isNull())
            s.bindText(i + 1, row.keys.value(i));
    s.bindInt64(n + 1, row.id);
    s.bindInt64(n + 2, count);
    bindFilter(s);
    Page rows;
    rows.reserve(std::size_t(count));
    while (s.step())
        rows.push_back(rowOf(s, n));
    if (backwards)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

const OrderedWindow::Page& OrderedWindow::page(int number) const {
    if (auto it = m_pages.find(number); it != m_pages.end())
        return it->second;
    if (m_pages.size() >= kPagesKept) {
        // The page farthest from the one wanted goes first.
        const auto far =
            std::max_element(m_pages.begin(), m_pages.end(), [number](const auto& a, const auto& b) {
                return std::abs(a.first - number) < std::abs(b.first - number);
            });
        m_pages.erase(far);
    }
    const int first = number * kPageRows;
    const int count = std::min(kPageRows, m_size - first);
    const auto full = [this](int n) {
        const auto it = m_pages.find(n);
        return it != m_pages.end() && int(it->second.size()) == kPageRows ? &it->second : nullptr;
    };
    Page rows;
    if (const Page* before = full(number - 1))
        rows = readNextTo(before->back(), count, false);
    else if (const Page* after = full(number + 1))
        rows = readNextTo(after->front(), count, true);
    else
        rows = readPage(first, count);
    return m_pages.emplace(number, std::move(rows)).first->second;
}

const OrderedWindow::Row* OrderedWindow::rowAt(int position) const {
    if (position < 0 || position >= m_size)
        return nullptr;
    const Page& p = page(position / kPageRows);
    const std::size_t at = std::size_t(position % kPageRows);
    return at < p.size() ? &p[at] : nullptr;
}

int OrderedWindow::rowsBefore(const QVariantList& keys, std::optional<qint64> id) const {
    // SQLite counts a range by stepping through it: past the middle, the
    // rows from the key to the end are fewer.
    if (pastTheMiddle(keys, id))
        return m_size - countFrom(keys, id, false);
    return countFrom(keys, id, true);
}

int OrderedWindow::countFrom(const QVariantList& keys, std::optional<qint64> id, bool before) const {
    // Rows before a key: those below it in the first column, then those equal
    // in the first and below it in the second, and so on; rows not before it
    // are those above it column by column and those equal to it. Every term
    // is a range of the index; Null is below every text.
    const int n = std::min(int(keys.size()), int(m_columns.size()));
    QStringList terms;
    QString equal;
    const auto count = [&](const QString& condition) {
        terms << QStringLiteral("(SELECT count(*) FROM ") + m_table + QStringLiteral(" WHERE ") + equal +
                     condition + andFilter() + QLatin1Char(')');
    };
    for (int i = 0; i < n; ++i) {
        const QString& col = m_columns[i];
        const QString param = QLatin1Char('?') + QString::number(i + 1);
        if (before && !isNull(keys[i])) {
            count(col + QStringLiteral(" IS NULL"));
            count(col + QStringLiteral(" < ") + param);
        } else if (!before) {
            count(col + (isNull(keys[i]) ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" > ") + param));
        }
        equal += col + (isNull(keys[i]) ? QStringLiteral(" IS NULL") : QStringLiteral(" = ") + param) +
                 QStringLiteral(" AND ");
    }
    const QString idParam = QLatin1Char('?') + QString::number(n + 1);
    if (id)
        count(QStringLiteral("rowid ") + (before ? QStringLiteral("< ") : QStringLiteral(">= ")) + idParam);
    else if (!before)
        count(QStringLiteral("1"));
    if (terms.isEmpty())
        return 0;
    Statement s = m_db.connection().prepare(QStringLiteral("SELECT ") + terms.join(QLatin1String(" + ")));
    for (int i = 0; i < n; ++i)
        if (!isNull(keys[i]))
            s.bind(i + 1, keys[i]);
    if (id)
        s.bindInt64(n + 1, *id);
    bindFilter(s);
    const int counted = s.step() ? int(s.columnInt64(0)) : 0;
    s.reset();
    return counted;
}

bool OrderedWindow::pastTheMiddle(const QVariantList& keys, std::optional<qint64> id) const {
    // Only a choice of the shorter way: both give the same count, so the
    // comparison need not follow NOCASE to the last character.
    if (m_size < 2 * kPageRows)
        return false;
    const Row* middle = rowAt(m_size / 2);
    if (!middle)
        return false;
    const int n = std::min(int(keys.size()), int(m_columns.size()));
    for (int i = 0; i < n; ++i) {
        const bool keyNull = isNull(keys[i]);
        const bool rowNull = middle->keys.value(i).isNull();
        if (keyNull != rowNull)
            return rowNull;
        if (keyNull)
            continue;
        const int c = keys[i].toString().compare(middle->keys.value(i), Qt::CaseInsensitive);
        if (c != 0)
            return c > 0;
    }
    return id && *id > middle->id;
}

int OrderedWindow::positionOfId(qint64 id) const {
    Statement s = m_db.connection().prepare(QStringLiteral("SELECT ") + m_columns.join(QLatin1String(", ")) +
                                            QStringLiteral(" FROM ") + m_table +
                                            QStringLiteral(" WHERE rowid = ?1") + andFilter());
    s.bindInt64(1, id);
    bindFilter(s);
    if (!s.step())
        return -1;
    QVariantList keys;
    for (int c = 0; c < m_columns.size(); ++c)
        keys << s.column(c);
    s.reset();
    return rowsBefore(keys, id);
}

} // namespace tolva::db
