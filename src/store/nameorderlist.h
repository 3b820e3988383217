#pragma once

#include "store/engine/orderedwindow.h"

#include <QString>
#include <memory>

namespace tolva::db {
class Database;
}

namespace tolva::people {

// Everybody in table Data in name order (last name, first name, company,
// then ID; letter case of A to Z ignored, Null first), each shown as
// LAST_NAME + afterLast + FIRST_NAME + beforeCompany + COMPANY with Null
// joined as empty: the referral list and the find window's full list. Rows
// are read a page at a time through the name order index, so a list of a
// million people costs a count to open and a seek per page.
class NameOrderList {
public:
    // database is not owned and must outlive the list. With a filter the
    // list holds only the people it takes, in the same order (see
    // db::OrderedWindow::Filter).
    NameOrderList(db::Database& database, QString afterLast, QString beforeCompany,
                  std::optional<db::OrderedWindow::Filter> filter = std::nullopt);

    // Counts the people again and forgets what was read.
    void refresh();
    int size() const { return m_rows.size(); }

    // The row at a position, nullptr when there is none (fewer people than
    // counted); valid until the next call. Raises when the file cannot be read.
    const db::OrderedWindow::Row* rowAt(int row);
    // The same for a view that asks while it paints, where nothing can be
    // reported: a row that cannot be read is logged and shows as none, as
    // one removed since the list was counted does.
    const db::OrderedWindow::Row* shownRow(int row) noexcept;
    QString textOf(const db::OrderedWindow::Row& row) const;
    // The position of the person with this ID, or -1.
    int rowOfId(qint64 id) const;

    // The first row whose text begins with prefix (letter case of A to Z
    // ignored, as the order ignores it), or -1. The list runs in name order,
    // not in the order of its texts ("Lee, Amy" comes before "Lee Kim, Jo"),
    // so the text before the first comma of prefix is taken as the last
    // name, the rest as the first name and then the company, and the search
    // seeks to them through the index; it reads a page or two of rows.
    int rowStartingWith(const QString& prefix);

private:
    // The first row whose (last, first) names are not below (last, first);
    // an empty first name stands for the lowest, Null.
    int lowerBound(const QString& last, const QString& first) const;

    db::OrderedWindow m_rows;
    QString m_afterLast;
    QString m_beforeCompany;
};

} // namespace tolva::people
