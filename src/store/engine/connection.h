#pragma once

#include "base/error.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <map>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace tolva::db {

// An error from SQLite as the program's one error type. Damaged files become
// NotADatabase, I/O failures Io, a file another connection holds locked
// Busy, a write refused for want of permission ReadOnly, a malformed LIKE
// pattern BadPattern.
Error sqliteError(int rc, const QString& message);
Error sqliteError(sqlite3* db, int rc);

class Connection;

// A prepared statement. It is reset whenever a run ends (rows exhausted, an
// error, or reset()), so it never keeps a read lock on the file longer than
// the caller reads from it.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    // 1-based like SQLite's own binding; a Null QVariant binds NULL.
    void bind(int index, const QVariant& value);
    void bindInt64(int index, qint64 value);
    void bindText(int index, const QString& value);
    void clearBindings();
    int parameterCount() const;

    // True when a row is ready; false when the statement has finished (it is
    // then reset already). Raises on failure, after resetting.
    bool step();
    // Steps to the end, for statements that return no rows.
    void run();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    // The column as SQLite holds it: NULL -> QVariant(), INTEGER -> qlonglong,
    // REAL -> double, TEXT -> QString (an empty text stays an empty QString),
    // BLOB -> QByteArray.
    QVariant column(int i) const;
    qint64 columnInt64(int i) const;
    QString columnText(int i) const;
    bool columnIsNull(int i) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// Owns one sqlite3 connection. Record sets share it (std::shared_ptr), so a
// statement of theirs never outlives the handle; close() ends the session
// at once (an open transaction is rolled back) and later use raises.
class Connection {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };
    Connection(const QString& path, Mode mode);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }
    bool isOpen() const { return m_db != nullptr; }
    void close();
    // Raises when close() has been called.
    sqlite3* db() const;

    void exec(const QString& sql);
    Statement prepare(const QString& sql) const;
    // A prepared statement kept for the life of the connection, for SQL run
    // many times over (a row added after a row); it comes back reset, with
    // its bindings cleared. Only for statements run to their end before the
    // same text is asked for again.
    Statement& cached(const QString& sql);
    // The first column of the first row, or Null when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;

    // Transactions nest: the outermost is BEGIN/COMMIT, inner ones are
    // savepoints, so a rollback of an inner one keeps the outer work. Code
    // that must undo its work on failure holds a Transaction (transaction.h)
    // instead of calling these.
    enum class Begin { Deferred, Immediate };
    void begin(Begin lock = Begin::Deferred);
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }
    bool inTransaction() const;
    // A number that is new for each outermost transaction begun here.
    quint64 transactionSerial() const { return m_transactions; }

private:
    // sqlite3_close_v2: record sets may still hold statements; the handle is
    // freed once the last of them is finalized.
    struct CloseHandle {
        void operator()(sqlite3* db) const;
    };

    QString m_path;
    bool m_readOnly = false;
    // Owned from the moment sqlite3_open_v2 hands it over, so a step of the
    // set-up that raises (a damaged file fails the first read) frees it too.
    std::unique_ptr<sqlite3, CloseHandle> m_db;
    int m_depth = 0;
    quint64 m_transactions = 0;
    std::map<QString, std::unique_ptr<Statement>> m_cache;
};

using ConnectionPtr = std::shared_ptr<Connection>;

// How long a connection waits for another one of this program to finish
// writing before it gives up.
constexpr int kBusyTimeoutMs = 3000;

// The wait that connections opened from now on use; kBusyTimeoutMs unless
// set. Only tests set it: one that holds a file locked on purpose need not
// wait the whole three seconds to see the program give up.
int busyTimeoutMs();
void setBusyTimeoutMs(int ms);

// A flag that stops the long reads of the calling thread: every connection
// this thread opens while it is set checks it now and then, and a statement
// (or a page copy) under way when it turns true fails as interrupted. For
// work on a thread of its own that the program may give up on; null (the
// default) for none. The flag must outlive the connections.
void setThreadStopFlag(const std::atomic<bool>* flag);
const std::atomic<bool>* threadStopFlag();

} // namespace tolva::db
