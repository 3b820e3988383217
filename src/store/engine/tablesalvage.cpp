#include "store/engine/tablesalvage.h"

#include "store/engine/catalog.h"

#include <sqlite3.h>

#include <limits>
#include <optional>

namespace tolva::db {

namespace {

constexpr qint64 kMinRowid = std::numeric_limits<qint64>::min();
constexpr qint64 kMaxRowid = std::numeric_limits<qint64>::max();
// However damaged a table, the salvage ends: it gives up after so many
// damaged stretches or so many probes for readable places, whichever comes
// first (a probe is one short read; the budget keeps a repair to seconds).
constexpr int kMaxDamagedStretches = 100000;
constexpr int kMaxProbes = 20000;

struct TableShape {
    QStringList columns;
    bool rowidAlias = false; // an INTEGER PRIMARY KEY column holds the rowid
    bool withoutRowid = false;
};

TableShape shapeOf(Connection& source, const QString& table) {
    TableShape shape;
    int keyColumns = 0;
    bool integerKey = false;
    Statement info = source.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1)"));
    info.bindText(1, table);
    while (info.step()) {
        shape.columns << info.columnText(0);
        if (info.columnInt64(2) > 0) {
            ++keyColumns;
            integerKey = info.columnText(1).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }
    shape.rowidAlias = keyColumns == 1 && integerKey;
    const QString sql =
        source
            .scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1"),
                    {table})
            .toString();
    shape.withoutRowid = sql.contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
    return shape;
}

class Salvage {
public:
    Salvage(Connection& source, Connection& target, const QString& table, const QStringList& targetColumns) {
        const TableShape shape = shapeOf(source, table);
        if (!targetColumns.isEmpty() && targetColumns.size() != shape.columns.size())
            throw Error(Error::Code::NotADatabase,
                        QStringLiteral("Table '%1' has %2 columns where %3 were expected.")
                            .arg(table, QString::number(shape.columns.size()),
                                 QString::number(targetColumns.size())));
        const auto listOf = [](const QStringList& columns) {
            QStringList names;
            for (const QString& c : columns)
                names << quoteName(c);
            return names.join(QStringLiteral(", "));
        };
        const QString list = listOf(shape.columns);
        const QString writeList = targetColumns.isEmpty() ? list : listOf(targetColumns);
        const QString t = quoteName(table);
        m_withoutRowid = shape.withoutRowid;
        m_columns = int(shape.columns.size());
        m_keepRowid = !shape.rowidAlias && !shape.withoutRowid;
        if (m_withoutRowid) {
            m_read = source.prepare(QStringLiteral("SELECT 0, %1 FROM %2").arg(list, t));
        } else {
            m_read = source.prepare(
                QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ?1 ORDER BY rowid").arg(list, t));
            m_probe = source.prepare(
                QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ?1 ORDER BY rowid LIMIT 1").arg(t));
        }
        QStringList marks;
        const int values = m_columns + (m_keepRowid ? 1 : 0);
        for (int i = 1; i <= values; ++i)
            marks << QStringLiteral("?%1").arg(i);
        m_write = target.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (%2%3) VALUES (%4)")
                                     .arg(t, m_keepRowid ? QStringLiteral("rowid, ") : QString(), writeList,
                                          marks.join(QStringLiteral(", "))));
    }

    TableSalvage run(const QString& table) {
        TableSalvage report;
        report.table = table;
        if (m_withoutRowid) {
            readFrom(kMinRowid);
            report.damagedStretches = m_failed ? 1 : 0;
        } else {
            report.damagedStretches = readRowidOrder();
        }
        report.rowsCopied = m_copied;
        report.rowsRefused = m_refused;
        return report;
    }

private:
    // Returns the number of damaged stretches met.
    int readRowidOrder() {
        int damaged = 0;
        qint64 from = kMinRowid;
        for (int stretch = 0; stretch < kMaxDamagedStretches; ++stretch) {
            const std::optional<qint64> last = readFrom(from);
            if (!m_failed)
                break;
            ++damaged;
            // Rows below the failure are copied; find where reading works again.
            qint64 after = last ? *last : from;
            if (!last) {
                // Not even the first row from `from` on could be read. When the
                // rowids still lead to it, that row is the damage itself, and the
                // search goes on past it; stepping up one rowid at a time instead
                // would spend the probes on a gap in the numbers and lose every
                // row beyond it.
                const Probe first = probeAt(from);
                if (first.readable && first.row) {
                    if (*first.row == kMaxRowid)
                        break;
                    after = *first.row;
                }
            }
            const std::optional<qint64> next = nextReadableStart(after);
            if (!next)
                break;
            from = *next;
        }
        return damaged;
    }

    // Copies rows from rowid `from` on until the end or the first failure;
    // returns the last rowid copied in this run.
    std::optional<qint64> readFrom(qint64 from) {
        m_failed = false;
        std::optional<qint64> last;
        try {
            if (!m_withoutRowid)
                m_read.bindInt64(1, from);
            while (m_read.step()) {
                const qint64 rowid = m_read.columnInt64(0);
                int p = 1;
                if (m_keepRowid)
                    m_write.bindInt64(p++, rowid);
                for (int c = 0; c < m_columns; ++c)
                    m_write.bind(p++, m_read.column(c + 1));
                try {
                    m_write.run();
                } catch (const Error&) {
                    // The target refuses this row; the others still count.
                }
                // INSERT OR IGNORE refuses a row by changing nothing.
                if (sqlite3_changes(sqlite3_db_handle(m_write.handle())) > 0)
                    ++m_copied;
                else
                    ++m_refused;
                last = rowid;
            }
        } catch (const Error&) {
            m_read.reset();
            m_failed = true;
        }
        return last;
    }

    // Whether a read can start at rowid x, and the first row it finds there.
    struct Probe {
        bool readable = false;
        std::optional<qint64> row; // none: no row from x on
    };
    Probe probeAt(qint64 x) {
        Probe probe;
        if (m_probesLeft <= 0)
            return probe;
        --m_probesLeft;
        try {
            m_probe.bindInt64(1, x);
            if (m_probe.step())
                probe.row = m_probe.columnInt64(0);
            m_probe.reset();
            probe.readable = true;
        } catch (const Error&) {
            m_probe.reset();
        }
        return probe;
    }
    bool canStartAt(qint64 x) { return probeAt(x).readable; }

    // The smallest start above `after` from which reading works, found by
    // stepping ever further and then halving back towards the damage.
    std::optional<qint64> nextReadableStart(qint64 after) {
        qint64 bad = after;
        qint64 step = 1;
        std::optional<qint64> good;
        while (true) {
            const qint64 x = (after > kMaxRowid - step) ? kMaxRowid : after + step;
            if (canStartAt(x)) {
                good = x;
                break;
            }
            bad = x;
            if (x == kMaxRowid || m_probesLeft <= 0)
                return std::nullopt;
            step = step > kMaxRowid / 2 ? kMaxRowid : step * 2;
        }
        qint64 lo = bad;
        qint64 hi = *good;
        while (hi - lo > 1) {
            const qint64 mid = lo + (hi - lo) / 2;
            if (canStartAt(mid))
                hi = mid;
            else
                lo = mid;
        }
        return hi;
    }

    Statement m_read;
    Statement m_probe;
    Statement m_write;
    int m_columns = 0;
    bool m_keepRowid = false;
    bool m_withoutRowid = false;
    bool m_failed = false;
    qint64 m_copied = 0;
    qint64 m_refused = 0;
    int m_probesLeft = kMaxProbes;
};

} // namespace

TableSalvage salvageTable(Connection& source, Connection& target, const QString& table,
                          const QStringList& targetColumns) {
    try {
        return Salvage(source, target, table, targetColumns).run(table);
    } catch (const Error&) {
        TableSalvage nothing; // not even the table's shape can be read
        nothing.table = table;
        nothing.shapeUnreadable = true;
        return nothing;
    }
}

} // namespace tolva::db
