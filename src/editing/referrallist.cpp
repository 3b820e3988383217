/*
 * Serves REFER's people to a list view and looks up single names by key. setDatabase empties the
 * list; reloadIfChanged fills it and notes the file's change stamp, and the row count then stays
 * fixed until the next reload, even if the file changes. Access by row needs a reload first, while
 * nameOfId needs just the database.
 */
#include "editing/referrallist.h"

#include "base/error.h"
#include "store/peopledb.h"

namespace tolva {
namespace {

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

} // namespace

QString referNameByIdSql() {
    QString sql = people::kReferSql;
    const int order = sql.indexOf(QLatin1String(" ORDER BY"), 0, Qt::CaseInsensitive);
    // A WHERE clause must come before ORDER BY, so the ordering and all after it are cut off
    // first.
    if (order >= 0)
        sql.truncate(order);
    return sql + QStringLiteral(" WHERE Data.ID = [ReferredId];");
}

ReferralList::ReferralList(QObject* parent) : QAbstractListModel(parent) {}

ReferralList::~ReferralList() = default;

void ReferralList::setDatabase(db::Database* database) {
    beginResetModel();
    m_rows.reset();
    // The query was made by the old database, so it goes with the rows.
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
    // Taken before the rows are read: a change made during the read leaves the older stamp behind,
    // and the next call reloads.
    const quint64 stamp = m_db->changeStamp();
    // REFER's Name: last name, ", ", first name, two blanks, company.
    auto rows = std::make_unique<people::NameOrderList>(*m_db, QStringLiteral(", "), QStringLiteral("  "));
    rows->refresh();
    // The new rows are ready before views hear of the reset, so a throw while reading keeps the
    // old list.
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
    return m_rows && row >= 0 && row < m_count ? m_rows->shownRow(row) : nullptr;
}

QVariant ReferralList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != IdRole))
        return {};
    const db::OrderedWindow::Row* r = rowAt(index.row());
    // A row that can no longer be read shows as blank text and has no ID.
    if (!r)
        return role == IdRole ? QVariant() : QVariant(QString());
    if (role == IdRole)
        return r->id;
    return m_rows->textOf(*r);
}

qint64 ReferralList::idAt(int row) const {
    const db::OrderedWindow::Row* r = rowAt(row);
    return r ? r->id : 0;
}

QString ReferralList::nameAt(int row) const {
    const db::OrderedWindow::Row* r = rowAt(row);
    return r ? m_rows->textOf(*r) : QString();
}

int ReferralList::rowOfId(qint64 id) const {
    if (!m_rows || m_count == 0)
        return -1;
    const int row = m_rows->rowOfId(id);
    // A person added since the count can lie past the last row the views know.
    return row < m_count ? row : -1;
}

int ReferralList::rowStartingWith(const QString& prefix) const {
    return m_rows && m_count > 0 ? m_rows->rowStartingWith(prefix) : -1;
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
