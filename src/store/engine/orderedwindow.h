#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <optional>
#include <vector>

namespace tolva::db {

class Database;
class Statement;

// The rows of one table in the order of some of its columns and then the
// rowid, which makes the order total, read a page at a time as they are
// asked for. With an index on those columns (in that order) a page next to
// one already read costs a seek whatever the size of the table, and a jump
// (a scroll bar dragged, a row found) steps through the index from the nearer
// end, half of it at most: the list of a million people is never read whole
// and never sorted. Nothing is cached across refresh(): what it shows is the
// file as it was when refresh() last ran. Columns sort as they are declared
// (NOCASE for the people's text fields), Null first.
class OrderedWindow {
public:
    struct Row {
        qint64 id = 0;    // the rowid
        QStringList keys; // the order columns' values as text; Null gives a null QString
    };

    // Only the rows a condition takes, in the same order. The conditions are
    // SQLite's own SQL on the table's columns and take their values from
    // ?101 up (values[0] is ?101). rows decides a row as the order walks the
    // index, so it must not make the planner leave it (a function of each
    // column does not); counted takes the same rows and is what refresh()
    // counts, free to use any index (empty: rows). A walk past rows the
    // condition leaves out costs them too: keep the rows it takes dense.
    struct Filter {
        QString rows;
        QString counted;
        QVariantList values;
    };
    static constexpr int kFirstFilterParameter = 101;

    // database is not owned and must outlive the window (or refresh() must
    // not be called after it closed).
    OrderedWindow(Database& database, QString table, QStringList orderColumns,
                  std::optional<Filter> filter = std::nullopt);

    // Counts the rows and forgets every page read.
    void refresh();
    int size() const { return m_size; }

    // The row at a 0-based position, or nullptr when there is none (the
    // table shrank since refresh()). The pointer lives until the next call.
    const Row* rowAt(int position) const;

    // How many rows stand before a key made of the first keys.size() order
    // columns (then the rowid when id is given): the position the key would
    // take in the order. A null QVariant in keys is Null, which sorts first.
    int rowsBefore(const QVariantList& keys, std::optional<qint64> id = std::nullopt) const;
    // The position of the row with this rowid, or -1.
    int positionOfId(qint64 id) const;

private:
    using Page = std::vector<Row>;
    const Page& page(int number) const;
    Page readPage(int first, int count) const;
    // The count rows that follow (or, backwards, come before) a row, sought
    // through the index from that row's key: a list read page after page
    // costs each page alike, where an offset steps over every row before it.
    Page readNextTo(const Row& row, int count, bool backwards) const;
    QString selectSql(bool descending) const;
    // The rows before the key (forward) or not before it, summed by the
    // index in one statement.
    int countFrom(const QVariantList& keys, std::optional<qint64> id, bool before) const;
    // Whether the key stands past the middle row, where counting the rows
    // from the end steps over fewer of them.
    bool pastTheMiddle(const QVariantList& keys, std::optional<qint64> id) const;

    // " AND (condition)" of the filter, or nothing; and its values bound.
    QString andFilter() const;
    void bindFilter(Statement& s) const;

    Database& m_db;
    std::optional<Filter> m_filter;
    QString m_table;       // quoted
    QStringList m_columns; // quoted
    int m_size = 0;
    mutable std::map<int, Page> m_pages;
};

} // namespace tolva::db
