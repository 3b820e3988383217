#include "store/engine/dbfile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace tolva::db {

namespace {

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw notADatabase(path, file.errorString());
    static const QByteArray magic("SQLite format 3\0", 16);
    if (file.read(16) != magic)
        throw notADatabase(path, QStringLiteral("no database header"));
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

namespace {
void syncPath(const QString& path, int flags) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        throw Error(Error::Code::Io, QStringLiteral("Cannot open '%1' to flush it.").arg(path));
    const int rc = ::fsync(fd);
    const int closed = ::close(fd);
    if (rc != 0 || closed != 0)
        throw Error(Error::Code::Io, QStringLiteral("Cannot flush '%1' to the disk.").arg(path));
}
} // namespace

void syncFile(const QString& path) {
    syncPath(path, O_RDONLY);
}

void syncFolderOf(const QString& path) {
    syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
}

} // namespace tolva::db
