#include "editing/referrallist.h"

#include "base/error.h"
#include "store/peopledb.h"

namespace tolva {
namespace {

constexpr int kCacheLimit = 4096;

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// A name as the engine's NOCASE order sees it: A to Z folded to a to z,
// everything else as it is; Null sorts first, as the empty text does.
QString sortKey(const QString& text) {
    QString key = text;
    for (QChar& c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

// Rows with the same two names stand in no order of their companies: the
// search looks through this many of them for the company typed.
constexpr int kSameNamesScanned = 512;

} // namespace

QString referNameByIdSql() {
    QString sql = people::kReferSql;
    const int order = sql.indexOf(QLatin1String(" ORDER BY"), 0, Qt::CaseInsensitive);
    if (order >= 0)
        sql.truncate(order);
    return sql + QStringLiteral(" WHERE Data.ID = [ReferredId];");
}

QString referWithSortKeysSql() {
    QString sql = people::kReferSql;
    const int from = sql.indexOf(QLatin1String(" From Data"), 0, Qt::CaseInsensitive);
    sql.insert(from, QStringLiteral(", Data.LAST_NAME, Data.FIRST_NAME"));
    return sql;
}

ReferralList::ReferralList(QObject* parent) : QAbstractListModel(parent) {}

ReferralList::~ReferralList() = default;

void ReferralList::setDatabase(db::Database* database) {
    beginResetModel();
    m_rows.reset();
    m_byId.reset();
    m_cache.clear();
    m_count = 0;
    m_stamp.reset();
    m_db = database;
    endResetModel();
}

bool ReferralList::isStale() const {
    return m_db && (!m_stamp || *m_stamp != m_db->changeStamp());
}

void ReferralList::reloadIfChanged() {
    if (!isStale())
        return;
    const quint64 stamp = m_db->changeStamp();
    auto rows = m_db->temporaryQueryDef(referWithSortKeysSql()).openRecordset(db::RecordsetType::Dynaset);
    beginResetModel();
    m_rows = std::move(rows);
    m_cache.clear();
    m_count = m_rows->recordCount();
    m_stamp = stamp;
    endResetModel();
}

int ReferralList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

const ReferralList::Row& ReferralList::rowAt(int row) const {
    if (auto it = m_cache.constFind(row); it != m_cache.constEnd())
        return it.value();
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    Row r;
    try {
        m_rows->setAbsolutePosition(row);
        r.id = m_rows->value(0).toLongLong();
        r.name = m_rows->value(1).toString();
        r.lastKey = sortKey(m_rows->value(2).toString());
        r.firstKey = sortKey(m_rows->value(3).toString());
    } catch (const Error&) {
        // A person removed since the list was read shows as an empty row.
    }
    return *m_cache.insert(row, r);
}

QVariant ReferralList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_count)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return rowAt(index.row()).name;
    if (role == IdRole)
        return rowAt(index.row()).id;
    return {};
}

qint64 ReferralList::idAt(int row) const {
    return row >= 0 && row < m_count ? rowAt(row).id : 0;
}

QString ReferralList::nameAt(int row) const {
    return row >= 0 && row < m_count ? rowAt(row).name : QString();
}

int ReferralList::rowOfId(qint64 id) const {
    if (!m_rows || m_count == 0)
        return -1;
    m_rows->findFirst(QStringLiteral("[ID] = ") + QString::number(id));
    return m_rows->noMatch() ? -1 : m_rows->absolutePosition();
}

int ReferralList::lowerBound(const QString& last, const QString& first) const {
    int lo = 0;
    int hi = m_count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const Row& r = rowAt(mid);
        const int byLast = r.lastKey.compare(last);
        if (byLast < 0 || (byLast == 0 && r.firstKey.compare(first) < 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int ReferralList::rowStartingWith(const QString& prefix) const {
    if (prefix.isEmpty() || m_count == 0)
        return -1;
    const QString wanted = sortKey(prefix);
    const int comma = wanted.indexOf(QLatin1Char(','));
    if (comma < 0) {
        // Only the last name was typed, or the start of it.
        const int row = lowerBound(wanted, QString());
        return row < m_count && rowAt(row).lastKey.startsWith(wanted) ? row : -1;
    }
    // "Last, First  Company": the last name in full, then what follows.
    const QString last = wanted.left(comma);
    QString first = wanted.mid(comma + 1);
    if (first.startsWith(QLatin1Char(' ')))
        first.remove(0, 1);
    const int company = first.indexOf(QStringLiteral("  "));
    if (company >= 0)
        first.truncate(company);
    // A blank after the first name may be the start of the gap before the
    // company as well as a blank inside the first name.
    while (first.endsWith(QLatin1Char(' ')))
        first.chop(1);
    const int start = lowerBound(last, first);
    for (int row = start; row < m_count && row < start + kSameNamesScanned; ++row) {
        const Row& r = rowAt(row);
        if (r.lastKey != last || !r.firstKey.startsWith(first))
            break;
        if (sortKey(r.name).startsWith(wanted))
            return row;
        // Past the first name only people of that same first name can match.
        if (company >= 0 && r.firstKey != first)
            break;
    }
    return -1;
}

QString ReferralList::nameOfId(const QVariant& id) const {
    if (!m_db || isNull(id))
        return {};
    bool ok = false;
    const qint64 key = id.toLongLong(&ok);
    if (!ok || key == 0)
        return {};
    if (!m_byId)
        m_byId = m_db->temporaryQueryDef(referNameByIdSql());
    m_byId->setParameter(0, key);
    auto rs = m_byId->openRecordset(db::RecordsetType::Snapshot, db::kForwardOnly);
    if (rs->eof())
        return {};
    return rs->value(1).toString();
}

} // namespace tolva
