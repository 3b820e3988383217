#include "search/findlistmodel.h"

#include "search/findquery.h"
#include "store/engine/database.h"

namespace tolva::search {

namespace {

const QString kAfterLast = QStringLiteral(", ");
const QString kBeforeCompany = QStringLiteral(" : ");

// The empty box's pattern "*" takes every value but Null, so it lists
// everybody unless a person has none of the four fields (the last name can
// be Null only in a file whose table was not built by this program).
bool everybodyIsListed(db::Database& db) {
    auto rows = db.openRecordset(
        QStringLiteral("SELECT Data.ID FROM Data WHERE Data.LAST_NAME Is Null And Data.FIRST_NAME Is Null "
                       "And Data.COMPANY Is Null And Data.PHONE Is Null;"),
        db::RecordsetType::Snapshot, db::kForwardOnly);
    return rows->eof();
}

// Letter case of A to Z folded, as the name order folds it.
bool startsWithFolded(const QString& text, const QString& prefix) {
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const char16_t a = text[i].unicode();
        const char16_t b = prefix[i].unicode();
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(a) != fold(b))
            return false;
    }
    return true;
}

} // namespace

FindListModel::FindListModel(QObject* parent) : QAbstractListModel(parent) {}

FindListModel::~FindListModel() = default;

void FindListModel::refill(db::Database& db, const QString& searchText) {
    if (searchText.isEmpty() && everybodyIsListed(db)) {
        auto everyone = std::make_unique<people::NameOrderList>(db, kAfterLast, kBeforeCompany);
        everyone->refresh();
        beginResetModel();
        m_everyone = std::move(everyone);
        m_everyoneCount = m_everyone->size();
        std::vector<qint64>().swap(m_ids);
        std::vector<qsizetype>().swap(m_ends);
        m_text = QString();
        endResetModel();
        return;
    }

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
        text += kAfterLast;
        text += rows->value(2).toString();
        text += kBeforeCompany;
        text += rows->value(3).toString();
        ends.push_back(text.size());
        rows->moveNext();
    }
    rows->close();

    beginResetModel();
    m_everyone.reset();
    m_everyoneCount = 0;
    m_ids.swap(ids);
    m_ends.swap(ends);
    m_text.swap(text);
    endResetModel();
}

int FindListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return m_everyone ? m_everyoneCount : int(m_ids.size());
}

const db::OrderedWindow::Row* FindListModel::pagedRow(int row) const {
    return row >= 0 && row < m_everyoneCount ? m_everyone->shownRow(row) : nullptr;
}

qint64 FindListModel::idAt(int row) const {
    if (m_everyone) {
        const db::OrderedWindow::Row* r = pagedRow(row);
        return r ? r->id : 0;
    }
    return row >= 0 && row < int(m_ids.size()) ? m_ids[std::size_t(row)] : 0;
}

QString FindListModel::textAt(int row) const {
    if (m_everyone) {
        const db::OrderedWindow::Row* r = pagedRow(row);
        return r ? m_everyone->textOf(*r) : QString();
    }
    if (row < 0 || row >= int(m_ids.size()))
        return {};
    const qsizetype begin = row == 0 ? 0 : m_ends[std::size_t(row) - 1];
    return m_text.mid(begin, m_ends[std::size_t(row)] - begin);
}

int FindListModel::rowStartingWith(const QString& prefix) const {
    if (prefix.isEmpty())
        return -1;
    if (m_everyone)
        return m_everyoneCount > 0 ? m_everyone->rowStartingWith(prefix) : -1;
    for (int row = 0; row < int(m_ids.size()); ++row) {
        const qsizetype begin = row == 0 ? 0 : m_ends[std::size_t(row) - 1];
        if (startsWithFolded(QStringView(m_text).mid(begin, m_ends[std::size_t(row)] - begin).toString(),
                             prefix))
            return row;
    }
    return -1;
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
