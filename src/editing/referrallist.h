#pragma once

#include "store/engine/database.h"
#include "store/nameorderlist.h"

#include <QAbstractListModel>
#include <memory>
#include <optional>

namespace tolva {

// The people the referral box offers: the rows of the stored query REFER,
// in its order (last name, first name; people of the same two names by
// company, then ID), each named as REFER names it. The rows are read a page
// at a time as the list shows them, through the index on the names, so
// opening or scrolling a list of a million people reads a few hundred rows.
// The list is counted again only when the file changed since.
class ReferralList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit ReferralList(QObject* parent = nullptr);
    ~ReferralList() override;

    // The database the list reads (not owned); nullptr empties the list.
    void setDatabase(db::Database* database);
    // Reads REFER when it was never read or the file changed since.
    void reloadIfChanged();
    bool isStale() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    qint64 idAt(int row) const;
    QString nameAt(int row) const;
    // The row of the person with this ID, or -1; counted through the index.
    int rowOfId(qint64 id) const;
    // The first row whose Name begins with prefix (letter case of A to Z
    // ignored), or -1: see NameOrderList::rowStartingWith.
    int rowStartingWith(const QString& prefix) const;

    // The Name REFER gives the person with this ID, read by key; empty for
    // Null, 0 or an ID nobody has.
    QString nameOfId(const QVariant& id) const;

private:
    // The row at a position; nullptr past the end of the file as it is now.
    const db::OrderedWindow::Row* rowAt(int row) const;

    db::Database* m_db = nullptr;
    std::unique_ptr<people::NameOrderList> m_rows;
    int m_count = 0;
    std::optional<quint64> m_stamp;
    mutable std::optional<db::QueryDef> m_byId;
};

// REFER's text with its ordering replaced by a condition on the ID, so the
// name of one person comes out exactly as the list shows it.
QString referNameByIdSql();

} // namespace tolva
