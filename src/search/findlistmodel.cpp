#include "search/findlistmodel.h"

#include "search/findquery.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/jetlike.h"

#include <QStringList>
#include <optional>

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

// Up to this many people found are read whole; more are read a page at a
// time through the name order index, where a page walks past the people
// left out too, so they are paged only when at least one person in
// kDenseShare is found: sparser, a page would walk far (3,510 of a million
// took seconds), and reading them whole is quicker.
constexpr int kReadWhole = 2000;
constexpr qint64 kDenseShare = 50;

qint64 peopleInFile(db::Database& db) {
    return db.connection().scalar(QStringLiteral("SELECT count(*) FROM Data")).toLongLong();
}

// The list query's condition for the paged list, for a text that begins
// with plain ASCII: the rows decided by the same LIKE as the query, counted
// through the four fields' indexes by the range of texts that begin with t.
std::optional<db::OrderedWindow::Filter> pagedFilter(const QString& t) {
    const QString pattern = t + QLatin1Char('*');
    const std::optional<db::NocaseRange> range = db::nocaseRange(pattern);
    if (!range)
        return std::nullopt;
    QStringList rows;
    QStringList counted;
    for (const char* column : {"FIRST_NAME", "LAST_NAME", "COMPANY", "PHONE"}) {
        const QString like = QStringLiteral("jet_like(?101, \"%1\")").arg(QLatin1String(column));
        rows << like;
        counted
            << QStringLiteral("(\"%1\" >= ?102 AND \"%1\" < ?103 AND %2)").arg(QLatin1String(column), like);
    }
    return db::OrderedWindow::Filter{QLatin1Char('(') + rows.join(QStringLiteral(" OR ")) + QLatin1Char(')'),
                                     counted.join(QStringLiteral(" OR ")),
                                     {pattern, range->low, range->high}};
}

} // namespace

FindListModel::FindListModel(QObject* parent) : QAbstractListModel(parent) {}

FindListModel::~FindListModel() = default;

void FindListModel::showPaged(std::unique_ptr<people::NameOrderList> list) {
    beginResetModel();
    m_everyone = std::move(list);
    m_everyoneCount = m_everyone->size();
    std::vector<qint64>().swap(m_ids);
    std::vector<qsizetype>().swap(m_ends);
    m_text = QString();
    endResetModel();
}

void FindListModel::refill(db::Database& db, const QString& searchText) {
    if (searchText.isEmpty() && everybodyIsListed(db)) {
        auto everyone = std::make_unique<people::NameOrderList>(db, kAfterLast, kBeforeCompany);
        everyone->refresh();
        showPaged(std::move(everyone));
        return;
    }
    if (!searchText.isEmpty()) {
        if (auto filter = pagedFilter(searchText)) {
            auto found =
                std::make_unique<people::NameOrderList>(db, kAfterLast, kBeforeCompany, std::move(filter));
            found->refresh();
            if (found->size() > kReadWhole && qint64(found->size()) * kDenseShare >= peopleInFile(db)) {
                showPaged(std::move(found));
                return;
            }
        }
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
