#pragma once

#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace tolva::db {
class Database;
}

namespace tolva::search {

// The rows of one run of the find list query, read-only. A list of a
// hundred thousand people must refill as fast as the query runs, so the
// rows are kept in three flat arrays (IDs, offsets into one shared text)
// instead of an object or a string per person; data() cuts a row's text out
// only when the view asks for it.
class FindListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole;

    explicit FindListModel(QObject* parent = nullptr);

    // Runs the list query on db with searchText (see findParameter) and shows
    // its rows. When the engine refuses (an unusable pattern raises
    // Error::Code::BadPattern) the error propagates and the rows stay as they
    // were.
    void refill(db::Database& db, const QString& searchText);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The person's ID and display text of a row; row must be valid.
    qint64 idAt(int row) const { return m_ids[std::size_t(row)]; }
    QString textAt(int row) const;

private:
    std::vector<qint64> m_ids;
    std::vector<qsizetype> m_ends; // m_ends[i] is where row i's text ends in m_text
    QString m_text;
};

} // namespace tolva::search
