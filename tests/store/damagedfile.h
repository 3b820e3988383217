#pragma once

// Database files left damaged the ways a crash or a bad disk leaves them.

#include "enginefixture.h"

#include "base/error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>
#include <stdexcept>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolva::test {

// Bytes that are no database at all, long enough to look like one.
inline QByteArray garbage() {
    QByteArray bytes;
    for (int i = 0; i < 8192; ++i)
        bytes += char((i * 7919 + 13) % 251);
    return bytes;
}

// The files that are no database at all, as a start may find one in place
// of roster.mdb, each with the error the engine refuses it with: the table
// of the tests that open or repair such a file.
inline void addNotADatabaseRows() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << "missing" << int(Error::Code::FileNotFound);
    QTest::newRow("folder named roster.mdb") << "folder" << int(Error::Code::NotADatabase);
    QTest::newRow("zero bytes") << "empty" << int(Error::Code::NotADatabase);
    QTest::newRow("garbage bytes") << "garbage" << int(Error::Code::NotADatabase);
}

// Puts a file of one of those kinds at path; a missing file is left missing.
inline void makeNotADatabase(const QString& kind, const QString& path) {
    if (kind == QLatin1String("folder"))
        QDir().mkpath(path);
    else if (kind == QLatin1String("empty"))
        writeFile(path, {});
    else if (kind == QLatin1String("garbage"))
        writeFile(path, garbage());
}

// Leaves the file as a crash in the middle of a write would: a child process
// changes every row inside a transaction, its cache so small that changed
// pages reach the file, and dies before the commit. The journal beside the
// file is then needed to bring back the committed rows.
inline void leaveHotJournal(const QString& path) {
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* handle = nullptr;
        if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK)
            _exit(1);
        sqlite3_exec(handle,
                     "PRAGMA cache_size=1; BEGIN; UPDATE Data SET NOTES = hex(randomblob(3000)); "
                     "UPDATE Data SET LAST_NAME = 'Changed' || LAST_NAME;",
                     nullptr, nullptr, nullptr);
        _exit(0); // no commit, no rollback, no close
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!QFile::exists(path + QStringLiteral("-journal")))
        throw std::runtime_error("no journal was left");
}

// Overwrites page `page` (1-based) of the file with garbage.
inline void overwritePage(const QString& path, int page) {
    const int pageSize = sqliteScalar(path, QStringLiteral("PRAGMA page_size")).toInt();
    QByteArray bytes = readAll(path);
    bytes.replace(qsizetype(page - 1) * pageSize, pageSize, garbage().left(pageSize));
    writeFile(path, bytes);
}

// Overwrites one page of the file with garbage: the last page that SQLite's
// page statistics give to the named table or index and the page type
// ("leaf" or "internal"). Returns the page number, 0 when none was found.
inline int scribbleOverPage(const QString& path, const QString& object, const QString& pageType) {
    const int page = sqliteScalar(path, QStringLiteral("SELECT max(pageno) FROM dbstat WHERE name = '%1' AND "
                                                       "pagetype = '%2'")
                                            .arg(object, pageType))
                         .toInt();
    if (page == 0)
        return 0;
    overwritePage(path, page);
    return page;
}

// Rewrites the file as the start-up's compaction leaves it: the rows first,
// the indexes after them at the end of the file.
inline void compactInPlace(const QString& path) {
    const QString compacted = path + QStringLiteral(".compacted");
    db::Database::compact(path, compacted);
    if (!QFile::remove(path) || !QFile::rename(compacted, path))
        throw std::runtime_error("cannot compact the fixture file");
}

// Cuts the last `pages` pages off the file, as a copy or a disk that gave up
// part-way would.
inline void cutShort(const QString& path, int pages) {
    const int pageSize = sqliteScalar(path, QStringLiteral("PRAGMA page_size")).toInt();
    QFile f(path);
    if (!f.resize(f.size() - qint64(pages) * pageSize))
        throw std::runtime_error("cannot cut the fixture file short");
}

} // namespace tolva::test
