#pragma once

#include "store/engine/database.h"
#include "store/personfields.h"

#include <QString>
#include <functional>
#include <memory>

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

// The number of rows stored in Data, read on a read-only connection of its
// own: a row being added and not yet stored is not counted.
int CountPeople(const QString& databasePath);

// Builds a new empty people database at fn. When fn exists, asks "Replace
// the corrupt data file" first; on No shows "File needs to be recreated,
// exiting..." and returns false (the program must end; nothing was touched).
// refBar receives the progress values 25, 30 and 35.
bool CreateFile(const QString& fn, const std::function<void(int)>& refBar = {});

// FileOK and testF of the splash window: the check holds the connection
// FileOK opened, for testF.
class DatabaseCheck {
public:
    // True when F is a usable people database. A file that cannot be opened
    // or read is repaired and checked again, at most twice; then false.
    // Before the first repair the file as it was (with its journal) is
    // copied to roster-damaged-<yyyyMMdd-HHmmss>.mdb beside it; when that
    // copy cannot be made, nothing is repaired. The copy is removed again
    // when no repair changed the file. FileOK never removes F and reports
    // nothing to the user.
    bool FileOK(const QString& F);
    // On the connection FileOK opened: opens tbl as a snapshot and closes it
    // again, and runs SQLite's quick_check; true when both worked.
    bool testF(const QString& tbl);

    // Repairs FileOK tries on a file that fails the check before it gives up.
    static constexpr int kMaxRepairs = 2;

    // After FileOK: whether a repair changed the file, and where the copy
    // of the file as it was before is kept (empty when none was kept).
    bool repaired() const { return m_repaired; }
    QString keptCopy() const { return m_keptCopy; }

private:
    bool repair(const QString& F);
    void closeConnection();
    std::unique_ptr<db::Database> m_db;
    bool m_repaired = false;
    QString m_keptCopy;
};

} // namespace tolva
