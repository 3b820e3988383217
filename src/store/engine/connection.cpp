/*
 * Wraps SQLite's C interface so that failures become Error exceptions and handles free themselves.
 * A Connection opens the file and applies its settings; SQL then goes through exec, prepare,
 * cached or scalar into a Statement, which binds, steps and reads columns. Nested transactions are
 * counted in m_depth and mapped onto savepoints. The stop flag belongs to a thread and the busy
 * timeout to the whole process. Both are looked up when a connection opens, so setting them later
 * does not reach connections already open.
 */
#include "store/engine/connection.h"

#include "store/engine/jetlike.h"

#include <sqlite3.h>

#include <atomic>

namespace tolva::db {

namespace {
// Atomic: the start-up opens connections on threads of its own.
std::atomic<int> g_busyTimeoutMs{kBusyTimeoutMs};
thread_local const std::atomic<bool>* t_stopFlag = nullptr;

// The virtual machine's instructions between two looks at the stop flag.
constexpr int kStopCheckInstructions = 10000;

// A non-zero return makes SQLite abandon the running statement with SQLITE_INTERRUPT. sqliteError
// has no case for that code, so it surfaces as an Engine error.
int stopRequested(void* flag) {
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}
} // namespace

void setThreadStopFlag(const std::atomic<bool>* flag) {
    t_stopFlag = flag;
}

const std::atomic<bool>* threadStopFlag() {
    return t_stopFlag;
}

int busyTimeoutMs() {
    return g_busyTimeoutMs.load(std::memory_order_relaxed);
}

void setBusyTimeoutMs(int ms) {
    g_busyTimeoutMs.store(ms, std::memory_order_relaxed);
}

Error sqliteError(int rc, const QString& message) {
    // The text is tested before the code, so this phrase gives BadPattern whatever rc says.
    if (message.contains(QLatin1String("Invalid pattern string")))
        return Error(Error::Code::BadPattern, message);
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Error(Error::Code::NotADatabase, message);
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
        return Error(Error::Code::Io, message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error(Error::Code::Busy, message);
    case SQLITE_READONLY:
        return Error(Error::Code::ReadOnly, message);
    default:
        return Error(Error::Code::Engine, message);
    }
}

// With a handle, the text describes the latest failed call on it, so build the error before making
// another call on db. Without one, the generic text for rc is used.
Error sqliteError(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return sqliteError(rc, QString::fromUtf8(msg));
}

// ---- Statement ----

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db) {
    const QByteArray text = sql.toUtf8();
    // No tail pointer is passed, so only the first statement in the text is compiled; exec() and
    // prepare() therefore take one statement at a time.
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        Error e = sqliteError(db, rc);
        // The destructor does not run for a constructor that throws, so the clean-up happens here,
        // after the message has been read.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw e;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) {
    // Only one object may own the handle, or it would be finalized twice. Finalizing the null left
    // behind does nothing.
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

void Statement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, which it must, as b is
            // gone at the end of this block.
            const QByteArray b = value.toByteArray();
            rc =
                sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            // Any other type, dates included, is stored in its string form; one that has none
            // becomes an empty text. bindText raises by itself, so rc is not needed.
            bindText(index, value.toString());
            return;
        }
    }
    if (rc != SQLITE_OK)
        throw sqliteError(m_db, rc);
}

void Statement::bindInt64(int index, qint64 value) {
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        throw sqliteError(m_db, rc);
}

void Statement::bindText(int index, const QString& value) {
    const QByteArray u = value.toUtf8();
    // An empty text is bound as a zero-length text, never as NULL.
    const int rc = sqlite3_bind_text64(m_stmt, index, u.constData() ? u.constData() : "",
                                       sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        throw sqliteError(m_db, rc);
}

void Statement::clearBindings() {
    // A reset leaves bindings in place. Until bound again, parameters cleared here read as NULL.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(m_stmt);
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // The reset ends the read, and the next step() would run the statement again from the
        // start with the same bindings.
        sqlite3_reset(m_stmt);
        return false;
    }
    Error e = sqliteError(m_db, rc);
    sqlite3_reset(m_stmt);
    throw e;
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QVariant Statement::column(int i) const {
    // SQLite types each value, not the column, so one column may give different types from row to
    // row. The type is asked first because it is undefined once a value has been converted.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_BLOB: {
        // The pointer holds only until the statement moves on, so the bytes are copied into the
        // QByteArray.
        const void* p = sqlite3_column_blob(m_stmt, i);
        return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, i)));
    }
    default:
        return QVariant(columnText(i));
    }
}

qint64 Statement::columnInt64(int i) const {
    return sqlite3_column_int64(m_stmt, i);
}

// NULL and empty text both come back as an empty, non-null QString; columnIsNull() tells them
// apart.
QString Statement::columnText(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    if (!p)
        return QStringLiteral("");
    // The length is asked after the text, since fetching the text may convert the value and change
    // its byte count.
    const int n = sqlite3_column_bytes(m_stmt, i);
    return n == 0 ? QStringLiteral("") : QString::fromUtf8(p, n);
}

bool Statement::columnIsNull(int i) const {
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

// ---- Connection ----

void Connection::CloseHandle::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

Connection::Connection(const QString& path, Mode mode) : m_path(path), m_readOnly(mode == Mode::ReadOnly) {
    int flags = SQLITE_OPEN_FULLMUTEX;
    if (mode == Mode::ReadOnly)
        flags |= SQLITE_OPEN_READONLY;
    else
        flags |= SQLITE_OPEN_READWRITE;
    // SQLITE_OPEN_CREATE opens a file that already exists instead of refusing it, so callers that
    // need a new file check for one beforehand.
    if (mode == Mode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray file = path.toUtf8();
    sqlite3* opened = nullptr;
    // SQLite hands out a handle even when the open fails; it is owned at once.
    const int rc = sqlite3_open_v2(file.constData(), &opened, flags, nullptr);
    m_db.reset(opened);
    if (rc != SQLITE_OK)
        throw sqliteError(opened, rc);
    sqlite3_extended_result_codes(opened, 1);
    sqlite3_busy_timeout(opened, busyTimeoutMs());
    // The handler receives the flag's own address, so changing the thread's setting later does not
    // detach this connection from the flag.
    if (t_stopFlag)
        sqlite3_progress_handler(opened, kStopCheckInstructions, stopRequested,
                                 const_cast<std::atomic<bool>*>(t_stopFlag));
    // A double-quoted name is a name, never a text: a missing column fails
    // the statement instead of showing its own name in every row.
    sqlite3_db_config(opened, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(opened, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    registerJetFunctions(opened);
    // A rollback journal and full syncs: a committed update survives a crash,
    // and the file stays one ordinary file that can be copied and renamed.
    if (!m_readOnly)
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // This setting is not stored in the file, so it is made at each open, on read-only connections
    // too.
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

Connection::~Connection() {
    close();
}

void Connection::close() {
    if (!m_db)
        return;
    // Record sets holding statements can keep the handle alive after sqlite3_close_v2, and an open
    // transaction with it, so it is ended explicitly. The raw call ignores failure instead of
    // throwing, because the destructor comes through here.
    if (!sqlite3_get_autocommit(m_db.get()))
        sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    m_depth = 0;
    m_cache.clear(); // its statements go before the handle
    m_db.reset();
}

sqlite3* Connection::db() const {
    if (!m_db)
        throw Error(Error::Code::Engine, QStringLiteral("The database '%1' is closed.").arg(m_path));
    return m_db.get();
}

void Connection::exec(const QString& sql) {
    Statement s(db(), sql);
    s.run();
}

Statement Connection::prepare(const QString& sql) const {
    return Statement(db(), sql);
}

Statement& Connection::cached(const QString& sql) {
    auto it = m_cache.find(sql);
    // If preparing fails, the exception leaves before anything enters the map. The map holds
    // pointers, so returned references stay good while others are added, until close() clears it.
    if (it == m_cache.end())
        it = m_cache.emplace(sql, std::make_unique<Statement>(db(), sql)).first;
    it->second->reset();
    it->second->clearBindings();
    return *it->second;
}

// params[0] binds to ?1. A first column holding NULL looks the same to the caller as no row at
// all.
QVariant Connection::scalar(const QString& sql, const QVariantList& params) const {
    Statement s = prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        s.bind(i + 1, params[i]);
    if (!s.step())
        return {};
    QVariant v = s.column(0);
    s.reset();
    return v;
}

bool Connection::inTransaction() const {
    // Asks SQLite instead of m_depth, so a BEGIN sent through exec() counts too.
    return m_db && !sqlite3_get_autocommit(m_db.get());
}

// From depth 0 this issues BEGIN, and from depth 1 SAVEPOINT tolva_level_1, leaving the depth at
// 2. The lock choice matters only for the outermost level. The depth rises only after the SQL has
// succeeded.
void Connection::begin(Begin lock) {
    if (m_depth == 0) {
        exec(lock == Begin::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        ++m_transactions;
    } else
        exec(QStringLiteral("SAVEPOINT tolva_level_") + QString::number(m_depth));
    ++m_depth;
}

void Connection::commit() {
    if (m_depth == 0)
        throw Error(Error::Code::Engine, QStringLiteral("Commit without a transaction."));
    if (m_depth > 1) {
        // The savepoint was named before the depth was raised, hence the minus one: at depth 2 it
        // is tolva_level_1. Its work becomes permanent only with the outer COMMIT.
        exec(QStringLiteral("RELEASE tolva_level_") + QString::number(m_depth - 1));
        --m_depth;
        return;
    }
    try {
        exec(QStringLiteral("COMMIT"));
        m_depth = 0;
    } catch (const Error&) {
        // A failed commit must not leave half the work waiting for a later
        // commit that the caller never makes.
        if (m_db && !sqlite3_get_autocommit(m_db.get()))
            sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_depth = 0;
        throw;
    }
}

void Connection::rollback() {
    if (m_depth == 0)
        throw Error(Error::Code::Engine, QStringLiteral("Rollback without a transaction."));
    if (m_depth > 1) {
        const QString sp = QStringLiteral("tolva_level_") + QString::number(m_depth - 1);
        exec(QStringLiteral("ROLLBACK TO ") + sp);
        // ROLLBACK TO undoes the work but leaves the savepoint on SQLite's stack; RELEASE takes it
        // off.
        exec(QStringLiteral("RELEASE ") + sp);
        --m_depth;
        return;
    }
    m_depth = 0;
    // Some errors, such as a full disk, can make SQLite roll back by itself, and a ROLLBACK with
    // no transaction open would then fail.
    if (!sqlite3_get_autocommit(db()))
        exec(QStringLiteral("ROLLBACK"));
}

} // namespace tolva::db
