#pragma once

#include "store/engine/database.h"

#include <QAbstractListModel>
#include <QHash>
#include <memory>
#include <optional>

namespace tolva {

// The people the referral box offers, read through the stored query REFER
// in its own order. Only the keys are held; a row's ID and Name are read
// when the list shows it, so a list of a million people costs a few
// megabytes. The list is read again only when the file changed since.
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
    // The first row whose ID is id, or -1.
    int rowOfId(qint64 id) const;
    // The first row whose Name begins with prefix (letter case of A to Z
    // ignored, as the list's order ignores it), or -1. The list runs in
    // last-name then first-name order, not in the order of its texts ("Lee,
    // Amy" comes before "Lee Kim, Jo"), so the search halves its way along
    // those two names: the text before the first comma of prefix is the last
    // name, the rest the first name and then the company. It reads a few
    // dozen rows even in a list of a million.
    int rowStartingWith(const QString& prefix) const;

    // The Name REFER gives the person with this ID, read by key; empty for
    // Null, 0 or an ID nobody has.
    QString nameOfId(const QVariant& id) const;

private:
    struct Row {
        qint64 id = 0;
        QString name;
        QString lastKey;  // LAST_NAME and FIRST_NAME as the list's order
        QString firstKey; // compares them
    };
    const Row& rowAt(int row) const;
    // The first row whose (last, first) key is not below (last, first).
    int lowerBound(const QString& last, const QString& first) const;

    db::Database* m_db = nullptr;
    std::unique_ptr<db::Recordset> m_rows;
    int m_count = 0;
    std::optional<quint64> m_stamp;
    mutable QHash<int, Row> m_cache;
    mutable std::optional<db::QueryDef> m_byId;
};

// REFER's text with its ordering replaced by a condition on the ID, so the
// name of one person comes out exactly as the list shows it.
QString referNameByIdSql();

// REFER with the two names it is ordered by as third and fourth columns: the
// list the referral box reads, row for row the rows of REFER.
QString referWithSortKeysSql();

} // namespace tolva
