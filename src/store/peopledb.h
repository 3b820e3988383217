#pragma once

#include "base/error.h"
#include "store/engine/database.h"
#include "store/personfields.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tolva {

// The people database: table Data, its indexes and the stored queries.
namespace people {
inline const QString kDatabaseFile = QStringLiteral("roster.mdb");
inline const QString kBackupFile = QStringLiteral("rostback.mdb");
inline const QString kTempFile = QStringLiteral("rosttemp.mdb");

inline const QString kReferSql = QStringLiteral(
    "SELECT DISTINCTROW Data.ID, [Last_name] & ', ' & [First_name] & '  ' & [company] AS Name From Data "
    "ORDER BY Data.LAST_NAME, Data.FIRST_NAME;");
inline const QString kTolvaItSql =
    QStringLiteral("SELECT DISTINCTROW Data.* From Data WHERE ((Data.FIRST_NAME Like [f])) OR "
                   "((Data.LAST_NAME Like [f])) OR "
                   "((Data.COMPANY Like [f])) OR ((Data.CITY Like [f])) OR ((Data.STATE Like [f])) OR "
                   "((Data.ZIP Like [f])) OR "
                   "((Data.PHONE Like [f])) OR ((Data.TITLE Like [f])) OR ((Data.NOTES Like [f]));");
inline const QString kCountSql = QStringLiteral("SELECT DISTINCTROW Count(Data.ID) AS CountOfID FROM Data;");

// The definition of table Data with its nine indexes, in creation order.
db::TableDef dataTableDef();

// folder + "/roster.mdb"
QString databasePath(const QString& dataFolder);
} // namespace people

// Gives the stored queries REFER and TolvaIT their texts again when one is
// missing or its text differs (a damaged page can change a byte of a text
// and still pass SQLite's checks). The people are not touched. True when a
// query was written; raises Error when the file cannot be written.
bool restoreStoredQueries(const QString& databasePath);

// The number of rows stored in Data, read on a read-only connection of its
// own: a row being added and not yet stored is not counted.
int CountPeople(const QString& databasePath);
// CountPeople read from the file every time, without the memory of the last
// count: safe on any thread.
int countPeopleAnew(const QString& databasePath);

// What a file set aside holds: its people, and how many of them (by ID) are
// not in the file now used (all of them when that path is empty or holds
// no people file). nullopt when the people of path cannot be read.
struct AsidePeople {
    int held = 0;
    int notInUse = 0;
};
std::optional<AsidePeople> peopleAside(const QString& path, const QString& inUse);
// "it holds 20000 people, 10 of them not in rostback.mdb", or that none of
// them can be read; and, when some are nowhere else, what to do.
QString asidePeopleLine(const QString& path, const QString& inUse);

class StartupFileOps;

// Builds a new empty people database at fn. When fn exists, asks "Replace
// the corrupt data file" first; on No shows "File needs to be recreated,
// exiting..." and returns false (the program must end; nothing was touched).
// On Yes the old file is not deleted but set aside, with its journal, as
// roster-damaged-<yyyyMMdd-HHmmss>.mdb; when it cannot be set aside nothing
// is replaced and Error(Io) says so. refBar receives the progress values 25,
// 30 and 35. ops (the plain file steps when null) is for tests.
bool CreateFile(const QString& fn, const std::function<void(int)>& refBar = {},
                StartupFileOps* ops = nullptr);

// What the file check found.
enum class FileVerdict {
    Usable,  // a sound people database
    Missing, // nothing at the path
    InUse,   // another program holds it locked: it may be sound, and is not to be touched
    Damaged, // it cannot be opened or read, or it is not the people database it should be
};

// FileOK and testF of the splash window: the check holds the connection
// FileOK opened, for testF.
class DatabaseCheck {
public:
    // True when F is a usable people database: it opens, table Data reads,
    // SQLite's quick check finds nothing wrong, Data has the columns of the
    // people table (in the file and in the engine's catalog), and no stored
    // text is longer than its field. FileOK only reads: it never repairs,
    // changes or removes F, and reports nothing to the user.
    bool FileOK(const QString& F);
    // On the connection FileOK opened: opens tbl as a snapshot and closes it
    // again, and runs SQLite's quick_check; true when both worked.
    bool testF(const QString& tbl);

    // After FileOK: what it found, and in words for the log.
    FileVerdict verdict() const { return m_verdict; }
    QString problem() const { return m_problem; }

private:
    bool checkColumns();
    // Rows of Data with a text longer than its field, read on file's own
    // connection; raises Error when Data cannot be read. Safe on any thread.
    static qlonglong rowsWithTooLongText(db::Database& file);
    bool textsFit(const std::optional<qlonglong>& tooLong, const std::optional<Error>& scanFailed);
    bool checkSchema();
    bool failed(const Error& e);
    void closeConnection();
    std::unique_ptr<db::Database> m_db;
    FileVerdict m_verdict = FileVerdict::Missing;
    QString m_problem;
};

} // namespace tolva
