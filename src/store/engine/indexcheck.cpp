/*
 * Compares a table's plain indexes with its rows by means of an SQL aggregate that reduces any
 * number of rows to one 64-bit sum. The index list yields one sum expression per index, and that
 * same text is run twice, once forced through the index and once forced through the table. Reader
 * threads fill result slots of their own, which are compared only after all threads have been
 * joined. The aggregate must be registered on each connection before its query is prepared.
 */
#include "store/engine/indexcheck.h"

#include "store/engine/catalog.h"
#include "store/engine/connection.h"

#include <QStringList>

#include <sqlite3.h>

#include <thread>
#include <vector>

namespace tolva::db {

namespace {

// FNV-1a over the value's type and bytes.
quint64 hashValue(sqlite3_value* value, quint64 h) {
    constexpr quint64 kPrime = 1099511628211ULL;
    const int type = sqlite3_value_type(value);
    // The type goes in first, so the integer 1 and the text '1' hash differently, and a Null,
    // which has no bytes, still changes the hash.
    h = (h ^ quint64(type)) * kPrime;
    const unsigned char* bytes = nullptr;
    int size = 0;
    sqlite3_int64 integer = 0;
    double real = 0;
    switch (type) {
    case SQLITE_INTEGER:
        integer = sqlite3_value_int64(value);
        bytes = reinterpret_cast<const unsigned char*>(&integer);
        size = int(sizeof integer);
        break;
    case SQLITE_FLOAT:
        real = sqlite3_value_double(value);
        bytes = reinterpret_cast<const unsigned char*>(&real);
        size = int(sizeof real);
        break;
    case SQLITE_TEXT:
        // The text is fetched before its size, since the fetch may convert the value and so change
        // its byte count.
        bytes = sqlite3_value_text(value);
        size = sqlite3_value_bytes(value);
        break;
    case SQLITE_BLOB:
        bytes = static_cast<const unsigned char*>(sqlite3_value_blob(value));
        size = sqlite3_value_bytes(value);
        break;
    default:
        break;
    }
    for (int i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * kPrime;
    return h;
}

// An aggregate: the sum (modulo 2^64) of one hash per row of all its
// arguments, so the order the rows are read in does not matter.
void rowSumStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // SQLite hands back the same zeroed block for each row of one aggregate, so the sum starts at
    // 0.
    auto* sum = static_cast<quint64*>(sqlite3_aggregate_context(ctx, int(sizeof(quint64))));
    if (!sum)
        return;
    quint64 h = 14695981039346656037ULL;
    // The hash runs on from one argument to the next with the rowid first, so two rows that have
    // swapped their keys in the index change the sum.
    for (int i = 0; i < argc; ++i)
        h = hashValue(argv[i], h);
    // A final mix, so that sums of similar rows do not cancel out.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    *sum += h;
}

void rowSumFinal(sqlite3_context* ctx) {
    // Size 0 allocates nothing: with no rows stepped the pointer is null and the sum is 0, so an
    // empty table agrees with its empty index.
    auto* sum = static_cast<quint64*>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_int64(ctx, sum ? sqlite3_int64(*sum) : 0);
}

const char* const kRowSum = "tolva_row_sum";

struct PlainIndex {
    QString name;
    QStringList columns;
};

std::vector<PlainIndex> plainIndexes(Connection& conn, const QString& table) {
    std::vector<PlainIndex> found;
    Statement list = conn.prepare(QStringLiteral("SELECT name, partial FROM pragma_index_list(?1)"));
    list.bindText(1, table);
    while (list.step()) {
        // A partial index leaves out rows by design, so its sum would differ from the table's.
        if (list.columnInt64(1) != 0)
            continue;
        PlainIndex index{list.columnText(0), {}};
        Statement info =
            conn.prepare(QStringLiteral("SELECT cid, name FROM pragma_index_info(?1) ORDER BY seqno"));
        info.bindText(1, index.name);
        bool plain = true;
        while (info.step()) {
            // SQLite reports a negative cid for a key part that is not a named column, such as an
            // expression, which sumOf could not name.
            if (info.columnInt64(0) < 0)
                plain = false;
            index.columns << info.columnText(1);
        }
        if (plain && !index.columns.isEmpty())
            found.push_back(index);
    }
    return found;
}

// An index on a and b gives tolva_row_sum(rowid, a, b), names quoted; the index itself holds all
// of these, so its query needs nothing from the table.
QString sumOf(const PlainIndex& index) {
    QStringList args;
    for (const QString& c : index.columns)
        args << quoteName(c);
    return QString::fromLatin1(kRowSum) + QStringLiteral("(rowid, ") + args.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

void addRowSum(Connection& conn) {
    // The -1 accepts any number of arguments, as indexes differ in their number of columns.
    const int rc = sqlite3_create_function_v2(conn.db(), kRowSum, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              nullptr, nullptr, rowSumStep, rowSumFinal, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(conn.db(), rc);
}

} // namespace

std::optional<QString> indexDisagreement(Connection& conn, const QString& table) {
    addRowSum(conn);
    const std::vector<PlainIndex> indexes = plainIndexes(conn, table);
    if (indexes.empty())
        return std::nullopt;
    QStringList sums;
    for (const PlainIndex& index : indexes)
        sums << sumOf(index);
    // Each index is read on a connection and a thread of its own while this
    // one reads every sum from the rows: the scans read different pages.
    const size_t n = indexes.size();
    // Sized before the threads start, so each writes its own element without a lock and nothing is
    // reallocated.
    std::vector<qint64> fromIndex(n, 0);
    std::vector<std::optional<Error>> failed(n);
    std::vector<qint64> fromRows;
    {
        // Leaving this block joins the threads, also when the query below throws; the vectors they
        // write to are declared outside it and outlive them.
        std::vector<std::jthread> readers;
        for (size_t i = 0; i < n; ++i)
            readers.emplace_back([&, i] {
                try {
                    Connection own(conn.path(), Connection::Mode::ReadOnly);
                    addRowSum(own);
                    fromIndex[i] = own.scalar(QStringLiteral("SELECT ") + sums[qsizetype(i)] +
                                              QStringLiteral(" FROM ") + quoteName(table) +
                                              QStringLiteral(" INDEXED BY ") + quoteName(indexes[i].name))
                                       .toLongLong();
                } catch (const Error& e) {
                    // An exception leaving a thread would end the program, so it is kept here and
                    // thrown again after the join.
                    failed[i] = e;
                }
            });
        // NOT INDEXED keeps SQLite from answering out of an index, which would compare the index
        // with itself.
        Statement rows =
            conn.prepare(QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + quoteName(table) + QStringLiteral(" NOT INDEXED"));
        if (rows.step())
            for (int i = 0; i < int(n); ++i)
                fromRows.push_back(rows.columnInt64(i));
        rows.reset();
    }
    for (size_t i = 0; i < n; ++i) {
        // Checked before the sums, because a failed reader leaves its sum at 0, which would pass
        // for a disagreement.
        if (failed[i])
            throw *failed[i];
        if (fromRows.size() == n && fromIndex[i] != fromRows[i])
            return QStringLiteral("index %1 of %2 does not hold the table's rows")
                .arg(indexes[i].name, table);
    }
    return std::nullopt;
}

} // namespace tolva::db
