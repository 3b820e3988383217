#pragma once

#include "store/nameorderlist.h"

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <vector>

namespace tolva::db {
class Database;
}

namespace tolva::search {

// The rows of one run of the find list query, read-only. The empty box lists
// everybody: those rows are read a page at a time in name order as the list
// shows them (see people::NameOrderList), so the list of a million people
// shows at once. A typed text that begins with plain ASCII and finds many
// people is listed the same way, only the people it finds counted and paged.
// A text that finds few is read whole, into three flat arrays (IDs, offsets
// into one shared text) instead of an object or a string per person; data()
// cuts a row's text out only when the view asks for it.
class FindListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole;

    explicit FindListModel(QObject* parent = nullptr);
    ~FindListModel() override;

    // Runs the list query on db with searchText (see findParameter) and shows
    // its rows. When the engine refuses (an unusable pattern raises
    // Error::Code::BadPattern) the error propagates and the rows stay as they
    // were. db must outlive the rows shown.
    void refill(db::Database& db, const QString& searchText);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The person's ID and display text of a row; 0 and an empty text for a
    // row that is not there.
    qint64 idAt(int row) const;
    QString textAt(int row) const;

    // The first row whose text begins with prefix (letter case of A to Z
    // ignored), or -1. The full list seeks through the name order index;
    // the rows of a typed text are looked through.
    int rowStartingWith(const QString& prefix) const;

private:
    // Shows a paged list, forgetting the rows read whole.
    void showPaged(std::unique_ptr<people::NameOrderList> list);
    // A row of the full list; nullptr when it cannot be read.
    const db::OrderedWindow::Row* pagedRow(int row) const;

    std::unique_ptr<people::NameOrderList> m_everyone; // set while the full list shows
    int m_everyoneCount = 0;
    std::vector<qint64> m_ids;
    std::vector<qsizetype> m_ends; // m_ends[i] is where row i's text ends in m_text
    QString m_text;
};

} // namespace tolva::search
