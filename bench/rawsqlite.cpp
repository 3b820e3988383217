/*
 * Wraps a SQLite connection and its prepared statements so that they are released with their
 * objects, and turns failures to open, prepare or step into exceptions. Text goes in as UTF-8
 * through parameters counted from 1 and comes out through columns counted from 0. A RawStatement
 * borrows its connection, so it must be destroyed before the RawDb. The free functions at the end
 * build on both classes to check, copy and search a database.
 */
#include "rawsqlite.h"

#include "base/error.h"
#include "store/engine/textindex.h"

#include <QFile>
#include <sqlite3.h>

namespace tolva::bench {

namespace {
[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw Error(Error::Code::Engine,
                QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}
} // namespace

RawDb::RawDb(const QString& path, bool readOnly) {
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. Its message must be read
        // before the close frees it, and the close must happen here because the destructor does
        // not run for a constructor that throws.
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Error(Error::Code::Engine, QStringLiteral("open %1: %2").arg(path, message));
    }
}

RawDb::~RawDb() {
    sqlite3_close(m_db);
}

void RawDb::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "unknown error");
        sqlite3_free(message);
        throw Error(Error::Code::Engine, QStringLiteral("%1: %2").arg(QString::fromStdString(sql), text));
    }
}

std::string RawDb::scalar(const std::string& sql) {
    RawStatement st(*this, sql);
    if (!st.step())
        return {};
    // Copied because the view points into memory of st, which is finalized on return.
    return std::string(st.columnText(0));
}

RawStatement::RawStatement(RawDb& db, const std::string& sql) : RawStatement(db.handle(), sql) {}

RawStatement::RawStatement(sqlite3* db, const std::string& sql) : m_db(db) {
    // With no tail pointer passed, only the first statement in sql is compiled; text after it is
    // ignored.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail(m_db, "prepare");
}

RawStatement::~RawStatement() {
    sqlite3_finalize(m_stmt);
}

void RawStatement::bindNull(int i) {
    sqlite3_bind_null(m_stmt, i);
}
void RawStatement::bindInt(int i, std::int64_t v) {
    sqlite3_bind_int64(m_stmt, i, v);
}
void RawStatement::bindText(int i, std::string_view utf8) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, since callers pass temporaries that are
    // gone before step() runs.
    sqlite3_bind_text(m_stmt, i, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool RawStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, "step");
}

void RawStatement::reset() {
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bound values; clearing them makes a parameter that is not bound
    // again NULL instead of its previous value.
    sqlite3_clear_bindings(m_stmt);
}

int RawStatement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}
std::int64_t RawStatement::columnInt(int i) const {
    return sqlite3_column_int64(m_stmt, i);
}
std::string_view RawStatement::columnText(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    // The length is asked for after the text, since fetching the text may convert the value. The
    // view lasts until the next step or reset at most, and NULL looks the same as empty text.
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, i))) : std::string_view();
}

std::string quickCheckAndCopy(RawDb& db, const QString& destination) {
    std::string answer = db.scalar("PRAGMA quick_check");
    RawStatement vacuum(db, "VACUUM INTO ?1");
    vacuum.bindText(1, destination.toStdString());
    vacuum.step();
    return answer;
}

int rawKeywordGroup(RawDb& db, const QString& word) {
    const std::optional<QString> match = db::textIndexQuery(QStringLiteral("*%1*").arg(word));
    if (!match)
        throw Error(Error::Code::Engine, QStringLiteral("%1 gives the keyword index nothing").arg(word));
    RawStatement st(db,
                    "SELECT ID FROM Data WHERE ID IN (SELECT rowid FROM tolva_keyword WHERE tolva_keyword "
                    "MATCH ?2) AND (FIRST_NAME LIKE ?1 OR LAST_NAME LIKE ?1 OR COMPANY LIKE ?1 OR CITY LIKE "
                    "?1 OR STATE LIKE ?1 OR ZIP LIKE ?1 OR PHONE LIKE ?1 OR TITLE LIKE ?1 OR NOTES LIKE ?1) "
                    "ORDER BY ID");
    // Only %1 is replaced and the outer percent signs stay, so KENNEDY becomes %KENNEDY%.
    st.bindText(1, QStringLiteral("%%1%").arg(word).toStdString());
    st.bindText(2, match->toStdString());
    int rows = 0;
    while (st.step()) {
        (void)st.columnInt(0);
        ++rows;
    }
    return rows;
}

void checkedBackupCopy(const QString& source, const QString& destination) {
    RawDb from(source, true);
    if (from.scalar("PRAGMA quick_check") != "ok")
        throw Error(Error::Code::Engine, QStringLiteral("%1 fails its quick check").arg(source));
    {
        // An empty file is an empty database to SQLite; RawDb opens, never creates.
        QFile made(destination);
        if (!made.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(Error::Code::Io, QStringLiteral("cannot write %1").arg(destination));
        made.close();
        // Closed at the end of this block, before the copy is reopened read-only for its check.
        RawDb to(destination);
        sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
        if (!backup)
            throw Error(Error::Code::Engine, QString::fromUtf8(sqlite3_errmsg(to.handle())));
        // -1 copies all remaining pages in one call, so success is SQLITE_DONE, not SQLITE_OK.
        const int stepped = sqlite3_backup_step(backup, -1);
        // Finishing comes before either result is tested, so the backup is released on failure
        // too.
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE || finished != SQLITE_OK)
            throw Error(Error::Code::Engine, QString::fromUtf8(sqlite3_errmsg(to.handle())));
    }
    RawDb copy(destination, true);
    if (copy.scalar("PRAGMA quick_check") != "ok")
        throw Error(Error::Code::Engine,
                    QStringLiteral("the copy %1 fails its quick check").arg(destination));
}

} // namespace tolva::bench
