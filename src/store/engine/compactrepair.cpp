#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/dbfile.h"
#include "store/engine/tablesalvage.h"
#include "store/engine/textindex.h"
#include "store/engine/transaction.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sqlite3.h>

namespace tolva::db {

namespace {

bool pathTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A copy is never written over a file (or a folder) already there.
void refuseTaken(const QString& destination) {
    if (pathTaken(destination))
        throw Error(Error::Code::FileExists, QStringLiteral("File '%1' already exists.").arg(destination));
}

struct SchemaEntry {
    QString type;
    QString name;
    QString sql;
};

std::vector<SchemaEntry> readSchema(Connection& source) {
    std::vector<SchemaEntry> entries;
    Statement s = source.prepare(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"));
    while (s.step()) {
        // The keyword index is left out: it is built again from the rows the
        // repair keeps, never copied from a file that may have damaged it.
        if (!isTextIndexPart(s.columnText(1)))
            entries.push_back({s.columnText(0), s.columnText(1), s.columnText(2)});
    }
    return entries;
}

// Removes a file it names unless release() was called: the half-built copy
// of a failed compaction or repair never stays behind.
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(QString path) : m_path(std::move(path)) {}
    ~RemoveUnlessKept() {
        if (!m_kept) {
            QFile::remove(m_path);
            QFile::remove(m_path + QStringLiteral("-journal"));
        }
    }
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

void copyCounters(Connection& source, Connection& target) {
    std::vector<std::pair<QString, qint64>> counters;
    try {
        Statement s = source.prepare(QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
        while (s.step())
            counters.emplace_back(s.columnText(0), s.columnInt64(1));
    } catch (const Error&) {
        // The counters are rebuilt below from what was copied.
    }
    if (!target.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'"))
             .isValid())
        return;
    for (const auto& [name, seq] : counters) {
        // Numbers already handed out are never handed out again, even if
        // the rows that had them were lost.
        Statement add = target.prepare(
            QStringLiteral("INSERT INTO sqlite_sequence(name, seq) SELECT ?1, ?2 "
                           "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?1)"));
        add.bindText(1, name);
        add.bindInt64(2, seq);
        add.run();
        Statement up =
            target.prepare(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"));
        up.bindText(1, name);
        up.bindInt64(2, seq);
        up.run();
    }
}

} // namespace

void Database::compact(const QString& source, const QString& destination, Flush flush) {
    refuseTaken(destination);
    // VACUUM INTO only reads the source, yet SQLite rebuilds every index row
    // by row when the source connection is read-only (ten times slower on a
    // people file); a read-write connection that issues no write is as safe
    // and also plays back a journal a crash left, so the copy holds only
    // committed rows.
    ConnectionPtr conn = openExistingFile(source, false);
    // VACUUM INTO writes the copy with the source connection's sync setting.
    if (flush == Flush::ByCaller)
        conn->exec(QStringLiteral("PRAGMA synchronous=OFF"));
    RemoveUnlessKept cleanup(destination);
    Statement vacuum = conn->prepare(QStringLiteral("VACUUM INTO ?1"));
    vacuum.bindText(1, destination);
    vacuum.run();
    conn->close();
    if (flush == Flush::Now)
        syncFile(destination);
    cleanup.keep();
}

namespace {

// Pages copied between two looks at the stop flag: a few tens of MB.
constexpr int kPagesPerCopyStep = 4096;

struct FinishBackup {
    void operator()(sqlite3_backup* b) const { sqlite3_backup_finish(b); }
};

} // namespace

void Database::copyPages(const QString& source, const QString& destination, Flush flush) {
    refuseTaken(destination);
    // Read-write for the same reason as the compaction: a journal left by a
    // crash is played back before a page is read.
    ConnectionPtr from = openExistingFile(source, false);
    RemoveUnlessKept cleanup(destination);
    {
        Connection to(destination, Connection::Mode::Create);
        // The copy is scratch until it has been checked and renamed: a journal
        // of its own would only double the writes, and the one flush below
        // stands for every sync of the commit.
        to.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        to.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        std::unique_ptr<sqlite3_backup, FinishBackup> backup(
            sqlite3_backup_init(to.db(), "main", from->db(), "main"));
        if (!backup)
            throw sqliteError(to.db(), sqlite3_errcode(to.db()));
        // In steps, so that a thread's stop flag can end the copy; the read
        // transaction holds off writers from the first page to the last, as
        // a copy in one step would.
        const std::atomic<bool>* stop = threadStopFlag();
        from->exec(QStringLiteral("BEGIN"));
        from->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        int stepped = SQLITE_OK;
        while (stepped == SQLITE_OK) {
            if (stop && stop->load(std::memory_order_relaxed)) {
                stepped = SQLITE_INTERRUPT;
                break;
            }
            stepped = sqlite3_backup_step(backup.get(), kPagesPerCopyStep);
        }
        // An I/O failure (a full disk) is kept for the finish to report; a
        // source another connection holds locked is only what the step said.
        const int finished = sqlite3_backup_finish(backup.release());
        if (finished != SQLITE_OK)
            throw sqliteError(to.db(), finished);
        if (stepped != SQLITE_DONE)
            throw sqliteError(stepped, QStringLiteral("Cannot copy '%1': %2")
                                           .arg(source, QString::fromUtf8(sqlite3_errstr(stepped))));
    }
    from->exec(QStringLiteral("COMMIT"));
    from->close();
    if (flush == Flush::Now)
        syncFile(destination);
    cleanup.keep();
}

const RepairReport::Table* RepairReport::table(const QString& name) const {
    for (const Table& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

RepairReport Database::repair(const QString& path) {
    checkDatabaseFile(path);
    ConnectionPtr source;
    std::vector<SchemaEntry> schema;
    try {
        // Read-write, so a journal left by a crash is rolled back first.
        try {
            source = std::make_shared<Connection>(path, Connection::Mode::ReadWrite);
        } catch (const Error&) {
            source = std::make_shared<Connection>(path, Connection::Mode::ReadOnly);
        }
        schema = readSchema(*source);
    } catch (const Error& e) {
        throw Error(Error::Code::NotADatabase,
                    QStringLiteral("'%1' cannot be repaired: nothing of it can be read (%2).")
                        .arg(path, e.message()));
    }

    const QString rebuilt = path + QStringLiteral(".rebuild");
    QFile::remove(rebuilt);
    QFile::remove(rebuilt + QStringLiteral("-journal"));
    RemoveUnlessKept cleanup(rebuilt);
    RepairReport report;
    {
        Connection target(rebuilt, Connection::Mode::Create);
        Transaction copy(target);
        std::vector<QString> tables;
        for (const SchemaEntry& e : schema)
            if (e.type == QLatin1String("table") &&
                !e.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
                // The engine's own tables are made as the engine makes them,
                // whatever damage did to their stored definitions.
                target.exec(Catalog::isBookkeepingTable(e.name) ? Catalog::bookkeepingDdl(e.name) : e.sql);
                tables.push_back(e.name);
            }
        for (const SchemaEntry& e : schema)
            if (e.type == QLatin1String("index") &&
                !e.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                target.exec(e.sql);
        for (const QString& table : tables) {
            const TableSalvage kept =
                salvageTable(*source, target, table, Catalog::bookkeepingColumns(table));
            report.tables.push_back({table, kept.rowsCopied, kept.complete()});
        }
        copyCounters(*source, target);
        for (const SchemaEntry& e : schema)
            if (e.type == QLatin1String("view") || e.type == QLatin1String("trigger")) {
                try {
                    target.exec(e.sql);
                } catch (const Error&) {
                    // A view or trigger that no longer fits is dropped, not the data.
                }
            }
        copy.commit();
        const QVariant check = target.scalar(QStringLiteral("PRAGMA quick_check"));
        if (check.toString() != QLatin1String("ok"))
            throw Error(
                Error::Code::NotADatabase,
                QStringLiteral("The rebuilt copy of '%1' is damaged too: %2").arg(path, check.toString()));
    }
    source->close();
    syncFile(rebuilt);
    // A journal beside the old file belongs to the old file alone; left in
    // place it would be played back into the new one.
    QFile::remove(path + QStringLiteral("-journal"));
    if (std::rename(QFile::encodeName(rebuilt).constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(Error::Code::Io,
                    QStringLiteral("Cannot put the repaired copy in place of '%1'.").arg(path));
    cleanup.keep();
    return report;
}

} // namespace tolva::db
