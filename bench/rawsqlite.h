#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tolva::bench {

// A bare SQLite connection, with nothing of the engine layer loaded: what the
// baselines measure against and what the generator bulk-loads through.
// Failures raise tolva::Error(Engine) with SQLite's message.
class RawDb {
public:
    explicit RawDb(const QString& path, bool readOnly = false);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql);
    // The first column of the first row as text, empty when there is no row.
    std::string scalar(const std::string& sql);
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A prepared statement; finalized with the object.
class RawStatement {
public:
    RawStatement(RawDb& db, const std::string& sql);
    RawStatement(sqlite3* db, const std::string& sql);
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Parameters are 1-based, as in SQLite.
    void bindNull(int i);
    void bindInt(int i, std::int64_t v);
    void bindText(int i, std::string_view utf8);
    // True while a row is there; raises on failure.
    bool step();
    void reset();
    int columnCount() const;
    std::int64_t columnInt(int i) const;
    std::string_view columnText(int i) const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// What the sqlite3 shell does to check and compact a file: PRAGMA
// quick_check, then VACUUM INTO destination. Returns the check's answer
// ("ok" for a sound file).
std::string quickCheckAndCopy(RawDb& db, const QString& destination);

// The keyword group of "*WORD*" (word in capitals) the best raw SQLite way
// to the rows TolvaIT gives: the file's trigram index narrows, built-in LIKE
// over the nine fields decides, in the set's order (the primary key's); every
// key is stepped. Returns how many.
int rawKeywordGroup(RawDb& db, const QString& word);

// The least a start that checks and copies the file must do, one step after
// another: PRAGMA quick_check of source, a copy through the backup API into
// destination, PRAGMA quick_check of the copy. Raises unless both checks
// answer "ok".
void checkedBackupCopy(const QString& source, const QString& destination);

} // namespace tolva::bench
