#pragma once

// Small people databases for the store's tests: built with CreateFile and
// filled through the engine, read back whole for comparisons.

#include "base/prompter.h"
#include "enginefixture.h"
#include "store/engine/database.h"
#include "store/peopledb.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolva::test {

using Person = QMap<int, QVariant>; // field position -> value

inline Person person(const QString& last, const QString& first = {}, const QString& company = {}) {
    Person p;
    p[people::LAST_NAME] = last;
    if (!first.isEmpty())
        p[people::FIRST_NAME] = first;
    if (!company.isEmpty())
        p[people::COMPANY] = company;
    return p;
}

// Adds the people in one go; returns their new IDs.
inline QList<qlonglong> addPeople(const QString& path, const QList<Person>& list) {
    QList<qlonglong> ids;
    auto database = db::Database::open(path);
    auto rs = database->openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset);
    for (const Person& p : list) {
        rs->addNew();
        ids << rs->value(people::ID).toLongLong();
        for (auto it = p.begin(); it != p.end(); ++it)
            rs->setValue(it.key(), it.value());
        rs->update();
    }
    rs->close();
    database->close();
    return ids;
}

// A new people database at path holding the given people.
inline void makePeopleDatabase(const QString& path, const QList<Person>& list = {}) {
    if (!CreateFile(path))
        throw std::runtime_error("CreateFile refused");
    addPeople(path, list);
}

inline QList<Person> samplePeople() {
    QList<Person> list{person("Smith", "Ann", "Acme"), person("Jones", "Bob"), person("Adams"),
                       person("Brown", "Cy", "Brown & Sons")};
    list[1][people::NOTES] = QStringLiteral("met at the fair\nlikes tea");
    list[1][people::PHONE] = QStringLiteral("555-1234");
    list[2][people::CITY] = QStringLiteral("Springfield");
    list[3][people::REFERRED] = 1;
    return list;
}

// Every row of Data, every field as text (Null as "<null>"), in key order.
inline QList<QStringList> allRows(const QString& path) {
    QList<QStringList> rows;
    auto database = db::Database::open(path, false, true);
    auto rs = database->openRecordset(QStringLiteral("Data"), db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const QVariant v = rs->value(i);
            row << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows << row;
    }
    rs->close();
    database->close();
    return rows;
}

// Bytes that are no database at all, long enough to look like one.
inline QByteArray garbage() {
    QByteArray bytes;
    for (int i = 0; i < 8192; ++i)
        bytes += char((i * 7919 + 13) % 251);
    return bytes;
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

// Overwrites one page of the file with garbage: the last page that SQLite's
// page statistics give to the named table or index and the page type
// ("leaf" or "internal"). Returns the page number, 0 when none was found.
inline int scribbleOverPage(const QString& path, const QString& object, const QString& pageType) {
    sqlite3* handle = nullptr;
    int page = 0;
    int pageSize = 0;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT max(pageno), (SELECT page_size FROM pragma_page_size) FROM dbstat "
                               "WHERE name = '" +
                               object.toUtf8() + "' AND pagetype = '" + pageType.toUtf8() + "'";
        if (sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            page = sqlite3_column_int(st, 0);
            pageSize = sqlite3_column_int(st, 1);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(handle);
    if (page == 0)
        return 0;
    QByteArray bytes = readAll(path);
    bytes.replace(qsizetype(page - 1) * pageSize, pageSize, garbage().left(pageSize));
    writeFile(path, bytes);
    return page;
}

inline QList<Person> manyPeople(int n) {
    QList<Person> list;
    for (int i = 0; i < n; ++i)
        list << person(QStringLiteral("Person %1").arg(i, 4, 10, QLatin1Char('0')), "First",
                       "A company with a long name");
    return list;
}

} // namespace tolva::test
