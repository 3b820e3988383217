#include "search/findlistmodel.h"

#include "search/findquery.h"
#include "store/engine/database.h"

namespace tolva::search {

FindListModel::FindListModel(QObject* parent) : QAbstractListModel(parent) {}

void FindListModel::refill(db::Database& db, const QString& searchText) {
    const FindQuery find = findQueryFor(searchText);
    db::QueryDef query = db.temporaryQueryDef(find.sql);
    for (const auto& [name, value] : find.parameters)
        query.setParameter(name, value);
    auto rows = query.openRecordset(db::RecordsetType::Snapshot, db::kForwardOnly);

    // Read everything before touching the view, so a failure half-way leaves
    // the list showing what it showed.
    std::vector<qint64> ids;
    std::vector<qsizetype> ends;
    QString text;
    ids.reserve(m_ids.size());
    ends.reserve(m_ids.size());
    text.reserve(m_text.size());
    while (!rows->eof()) {
        ids.push_back(rows->value(0).toLongLong());
        // LAST_NAME + ", " + FIRST_NAME + " : " + COMPANY; Null joins as empty.
        text += rows->value(1).toString();
        text += QLatin1String(", ");
        text += rows->value(2).toString();
        text += QLatin1String(" : ");
        text += rows->value(3).toString();
        ends.push_back(text.size());
        rows->moveNext();
    }
    rows->close();

    beginResetModel();
    m_ids.swap(ids);
    m_ends.swap(ends);
    m_text.swap(text);
    endResetModel();
}

int FindListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_ids.size());
}

QString FindListModel::textAt(int row) const {
    const qsizetype begin = row == 0 ? 0 : m_ends[std::size_t(row) - 1];
    return m_text.mid(begin, m_ends[std::size_t(row)] - begin);
}

QVariant FindListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return textAt(index.row());
    if (role == IdRole)
        return idAt(index.row());
    return {};
}

} // namespace tolva::search
