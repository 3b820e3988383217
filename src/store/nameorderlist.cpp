#include "store/nameorderlist.h"

#include "base/error.h"
#include "store/nameorderindex.h"
#include "store/storelog.h"

namespace tolva::people {

namespace {

// A name as the engine's NOCASE order sees it: A to Z folded to a to z,
// everything else as it is; Null sorts first, as the empty text does.
QString sortKey(const QString& text) {
    QString key = text;
    for (QChar& c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

// Rows with the same two names run in the order of their companies; the
// search looks through at most this many of them for the company typed.
constexpr int kSameNamesScanned = 512;

} // namespace

NameOrderList::NameOrderList(db::Database& database, QString afterLast, QString beforeCompany,
                             std::optional<db::OrderedWindow::Filter> filter)
    : m_rows(database, QStringLiteral("Data"), kNameOrderColumns, std::move(filter)),
      m_afterLast(std::move(afterLast)), m_beforeCompany(std::move(beforeCompany)) {}

void NameOrderList::refresh() {
    m_rows.refresh();
}

const db::OrderedWindow::Row* NameOrderList::rowAt(int row) {
    return m_rows.rowAt(row);
}

const db::OrderedWindow::Row* NameOrderList::shownRow(int row) noexcept {
    try {
        return m_rows.rowAt(row);
    } catch (const Error& e) {
        qCWarning(lcStore) << "name list: row" << row << "cannot be read:" << e.message();
        return nullptr;
    }
}

QString NameOrderList::textOf(const db::OrderedWindow::Row& row) const {
    return row.keys.value(0) + m_afterLast + row.keys.value(1) + m_beforeCompany + row.keys.value(2);
}

int NameOrderList::rowOfId(qint64 id) const {
    const int row = m_rows.positionOfId(id);
    return row < size() ? row : -1;
}

int NameOrderList::lowerBound(const QString& last, const QString& first) const {
    return m_rows.rowsBefore({last, first.isEmpty() ? QVariant() : QVariant(first)});
}

int NameOrderList::rowStartingWith(const QString& prefix) {
    if (prefix.isEmpty() || size() == 0)
        return -1;
    const QString wanted = sortKey(prefix);
    const int comma = wanted.indexOf(QLatin1Char(','));
    if (comma < 0) {
        // Only the last name was typed, or the start of it.
        const int row = lowerBound(wanted, QString());
        const db::OrderedWindow::Row* r = rowAt(row);
        return r && sortKey(r->keys.value(0)).startsWith(wanted) ? row : -1;
    }
    // "Last, First  Company": the last name in full, then what follows.
    const QString last = wanted.left(comma);
    QString first = wanted.mid(comma + 1);
    if (first.startsWith(QLatin1Char(' ')))
        first.remove(0, 1);
    // What stands between the first name and the company, short of the
    // blanks that end it unless it is all blanks ("  " or " :").
    QString companyMark = m_beforeCompany;
    while (companyMark.endsWith(QLatin1Char(' ')) && !companyMark.trimmed().isEmpty())
        companyMark.chop(1);
    const int company = first.indexOf(companyMark);
    if (company >= 0)
        first.truncate(company);
    // A blank after the first name may be the start of the gap before the
    // company as well as a blank inside the first name.
    while (first.endsWith(QLatin1Char(' ')))
        first.chop(1);
    const int start = lowerBound(last, first);
    for (int row = start; row < size() && row < start + kSameNamesScanned; ++row) {
        const db::OrderedWindow::Row* r = rowAt(row);
        if (!r)
            break;
        const QString lastKey = sortKey(r->keys.value(0));
        const QString firstKey = sortKey(r->keys.value(1));
        if (lastKey != last || !firstKey.startsWith(first))
            break;
        if (sortKey(textOf(*r)).startsWith(wanted))
            return row;
        // Past the first name only people of that same first name can match.
        if (company >= 0 && firstKey != first)
            break;
    }
    return -1;
}

} // namespace tolva::people
