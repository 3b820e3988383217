#include "editing/referrallist.h"

#include "base/error.h"
#include "store/nameorderindex.h"
#include "store/peopledb.h"
#include "store/storelog.h"

namespace tolva {
namespace {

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

// Rows with the same two names run in the order of their companies; the
// search looks through at most this many of them for the company typed.
constexpr int kSameNamesScanned = 512;

} // namespace

QString referNameByIdSql() {
    QString sql = people::kReferSql;
    const int order = sql.indexOf(QLatin1String(" ORDER BY"), 0, Qt::CaseInsensitive);
    if (order >= 0)
        sql.truncate(order);
    return sql + QStringLiteral(" WHERE Data.ID = [ReferredId];");
}

QString referName(const db::OrderedWindow::Row& row) {
    return row.keys.value(0) + QLatin1String(", ") + row.keys.value(1) + QLatin1String("  ") +
           row.keys.value(2);
}

ReferralList::ReferralList(QObject* parent) : QAbstractListModel(parent) {}

ReferralList::~ReferralList() = default;

void ReferralList::setDatabase(db::Database* database) {
    beginResetModel();
    m_rows.reset();
    m_byId.reset();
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
    auto rows = std::make_unique<db::OrderedWindow>(*m_db, QStringLiteral("Data"), people::kNameOrderColumns);
    rows->refresh();
    beginResetModel();
    m_rows = std::move(rows);
    m_count = m_rows->size();
    m_stamp = stamp;
    endResetModel();
}

int ReferralList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

const db::OrderedWindow::Row* ReferralList::rowAt(int row) const {
    if (!m_rows || row < 0 || row >= m_count)
        return nullptr;
    try {
        return m_rows->rowAt(row);
    } catch (const Error& e) {
        // The view asks while it paints, where nothing can be reported: the
        // row shows empty, as one removed since the list was counted does.
        qCWarning(lcStore) << "referral list: row" << row << "cannot be read:" << e.message();
        return nullptr;
    }
}

QVariant ReferralList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != IdRole))
        return {};
    const db::OrderedWindow::Row* r = rowAt(index.row());
    if (!r)
        return role == IdRole ? QVariant() : QVariant(QString());
    if (role == IdRole)
        return r->id;
    return referName(*r);
}

qint64 ReferralList::idAt(int row) const {
    const db::OrderedWindow::Row* r = rowAt(row);
    return r ? r->id : 0;
}

QString ReferralList::nameAt(int row) const {
    const db::OrderedWindow::Row* r = rowAt(row);
    return r ? referName(*r) : QString();
}

int ReferralList::rowOfId(qint64 id) const {
    if (!m_rows || m_count == 0)
        return -1;
    const int row = m_rows->positionOfId(id);
    return row < m_count ? row : -1;
}

int ReferralList::lowerBound(const QString& last, const QString& first) const {
    return m_rows->rowsBefore({last, first.isEmpty() ? QVariant() : QVariant(first)});
}

int ReferralList::rowStartingWith(const QString& prefix) const {
    if (prefix.isEmpty() || !m_rows || m_count == 0)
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
    const int company = first.indexOf(QStringLiteral("  "));
    if (company >= 0)
        first.truncate(company);
    // A blank after the first name may be the start of the gap before the
    // company as well as a blank inside the first name.
    while (first.endsWith(QLatin1Char(' ')))
        first.chop(1);
    const int start = lowerBound(last, first);
    for (int row = start; row < m_count && row < start + kSameNamesScanned; ++row) {
        const db::OrderedWindow::Row* r = rowAt(row);
        if (!r)
            break;
        const QString lastKey = sortKey(r->keys.value(0));
        const QString firstKey = sortKey(r->keys.value(1));
        if (lastKey != last || !firstKey.startsWith(first))
            break;
        if (sortKey(referName(*r)).startsWith(wanted))
            return row;
        // Past the first name only people of that same first name can match.
        if (company >= 0 && firstKey != first)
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
