#include "store/engine/dbfile.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace tolva::db {

namespace {

Error ioError(const QString& what, const QString& path) {
    return Error(Error::Code::Io, what.arg(path));
}

// A read-only SQLite handle used only for its file: no statement runs on it,
// so it takes no lock and plays back no journal.
class EngineFile {
public:
    explicit EngineFile(const QString& path) {
        const QByteArray name = path.toUtf8();
        sqlite3* opened = nullptr;
        const int rc =
            sqlite3_open_v2(name.constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
        m_db.reset(opened);
        if (rc == SQLITE_OK)
            sqlite3_file_control(opened, "main", SQLITE_FCNTL_FILE_POINTER, &m_file);
        if (rc != SQLITE_OK || !m_file || !m_file->pMethods)
            throw ioError(QStringLiteral("Cannot open '%1'."), path);
    }

    sqlite3_file* file() const { return m_file; }

    qint64 size(const QString& path) const {
        sqlite3_int64 bytes = 0;
        if (m_file->pMethods->xFileSize(m_file, &bytes) != SQLITE_OK)
            throw ioError(QStringLiteral("Cannot measure '%1'."), path);
        return bytes;
    }

    // SQLite fills the part past the end with zeros and says so; the caller
    // is given only the bytes that are there.
    QByteArray read(const QString& path, qint64 offset, int count) const {
        const qint64 there = std::clamp<qint64>(size(path) - offset, 0, count);
        QByteArray bytes(int(there), '\0');
        if (there > 0) {
            const int rc = m_file->pMethods->xRead(m_file, bytes.data(), int(there), offset);
            if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
                throw ioError(QStringLiteral("Cannot read '%1'."), path);
        }
        return bytes;
    }

private:
    struct Close {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Close> m_db;
    sqlite3_file* m_file = nullptr;
};

Error notADatabase(const QString& path, const QString& why) {
    return Error(Error::Code::NotADatabase,
                 QStringLiteral("'%1' is not a database file or is damaged (%2).").arg(path, why));
}

} // namespace

void checkDatabaseFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(Error::Code::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (info.isDir())
        throw notADatabase(path, QStringLiteral("it is a folder"));
    // A pipe or a device would make the first read wait for ever.
    if (!info.isFile())
        throw notADatabase(path, QStringLiteral("it is not a plain file"));
    // SQLite would take an empty file for a new empty database.
    if (info.size() == 0)
        throw notADatabase(path, QStringLiteral("the file is empty"));
    QByteArray head;
    try {
        head = readFileBytes(path, 0, 16);
    } catch (const Error& e) {
        throw notADatabase(path, e.message());
    }
    static const QByteArray magic("SQLite format 3\0", 16);
    if (head != magic)
        throw notADatabase(path, QStringLiteral("no database header"));
}

QByteArray readFileBytes(const QString& path, qint64 offset, int count) {
    return EngineFile(path).read(path, offset, count);
}

void copyFileBytes(const QString& from, const QString& to) {
    const EngineFile source(from);
    QFile::remove(to);
    QFile target(to);
    bool ok = target.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    try {
        constexpr int kChunk = 1 << 20;
        const qint64 size = source.size(from);
        for (qint64 at = 0; ok && at < size; at += kChunk) {
            const QByteArray chunk = source.read(from, at, kChunk);
            ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
        }
    } catch (const Error&) {
        ok = false;
    }
    ok = target.isOpen() && target.flush() && ok;
    target.close();
    ok = ok && target.setPermissions(QFile::permissions(from));
    if (!ok) {
        QFile::remove(to);
        throw ioError(QStringLiteral("Cannot copy '%1'."), from);
    }
}

namespace {

// A journal left by a crash must be played back before the file is read,
// and a read-only connection cannot do that: SQLite refuses it every read.
// A read-write connection that only reads the schema plays it back.
void rollBackLeftJournal(const QString& path) {
    if (!QFileInfo::exists(path + QStringLiteral("-journal")))
        return;
    try {
        Connection recovery(path, Connection::Mode::ReadWrite);
        recovery.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const Error&) {
        // Not ours to write (or damaged): the read-only open reports it.
    }
}

} // namespace

ConnectionPtr openExistingFile(const QString& path, bool readOnly) {
    checkDatabaseFile(path);
    if (readOnly)
        rollBackLeftJournal(path);
    try {
        auto conn = std::make_shared<Connection>(path, readOnly ? Connection::Mode::ReadOnly
                                                                : Connection::Mode::ReadWrite);
        // Reading the schema makes SQLite check the header and page 1 and
        // roll back a journal left by a crash.
        conn->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        return conn;
    } catch (const Error& e) {
        // A file another program holds locked may well be sound: that is
        // for the caller to tell the user, not a reason to repair it.
        if (e.code() == Error::Code::Busy)
            throw;
        throw notADatabase(path, e.message());
    }
}

void syncFile(const QString& path) {
    std::unique_ptr<EngineFile> file;
    try {
        file = std::make_unique<EngineFile>(path);
    } catch (const Error&) {
        throw ioError(QStringLiteral("Cannot open '%1' to flush it."), path);
    }
    if (file->file()->pMethods->xSync(file->file(), SQLITE_SYNC_FULL) != SQLITE_OK)
        throw ioError(QStringLiteral("Cannot flush '%1' to the disk."), path);
}

void syncFolderOf(const QString& path) {
    // A folder holds no locks; a descriptor of its own is safe.
    const QByteArray name = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw ioError(QStringLiteral("Cannot open '%1' to flush it."), path);
    const int rc = ::fsync(fd);
    const int closed = ::close(fd);
    if (rc != 0 || closed != 0)
        throw ioError(QStringLiteral("Cannot flush '%1' to the disk."), path);
}

} // namespace tolva::db
