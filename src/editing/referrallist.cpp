#include "editing/referrallist.h"

#include "base/error.h"
#include "store/peopledb.h"

namespace tolva {
namespace {

constexpr int kCacheLimit = 4096;

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

} // namespace

QString referNameByIdSql() {
    QString sql = people::kReferSql;
    const int order = sql.indexOf(QLatin1String(" ORDER BY"), 0, Qt::CaseInsensitive);
    if (order >= 0)
        sql.truncate(order);
    return sql + QStringLiteral(" WHERE Data.ID = [ReferredId];");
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
    auto rows = m_db->openRecordset(QStringLiteral("Refer"), db::RecordsetType::Dynaset);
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

int ReferralList::rowStartingWith(const QString& prefix) const {
    if (prefix.isEmpty() || m_count == 0)
        return -1;
    const QString wanted = prefix.toCaseFolded();
    int lo = 0;
    int hi = m_count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (nameAt(mid).left(wanted.size()).toCaseFolded() < wanted)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < m_count && nameAt(lo).toCaseFolded().startsWith(wanted))
        return lo;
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
