/*
 * Checks copying and repairing of database files against real files on disk. The copy tests run a
 * compaction and a page copy through one helper, so both must refuse an existing destination, take
 * committed rows only and leave nothing behind when the source is bad. The repair tests damage a
 * file, call the repair, then open the result again and compare rows, indexes, ID counter and
 * report with what was there before. Each test function works in a temporary folder of its own, so
 * no state passes from one to the next.
 */
#include "damagedfile.h"
#include "enginefixture.h"

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

using namespace tolva;
using namespace tolva::db;
using tolva::test::addNames;
using tolva::test::codeOf;
using tolva::test::makeEngineDatabase;
using tolva::test::readAll;
using tolva::test::rowsInData;
using tolva::test::writeFile;

namespace {

// A people file of `rows` rows with notes long enough to spread them over
// many pages.
void makeBigFile(const QString& path, int rows) {
    // Row i gets ID i + 1 in a new file, which the tests rely on when they delete by ID or compare
    // the lowest and highest ID.
    auto database = makeEngineDatabase(path);
    Transaction t(*database);
    auto rs = database->openRecordset("Data");
    for (int i = 0; i < rows; ++i) {
        rs->addNew();
        // Padded to five digits, so names sort in the order of the rows: i = 7 gives Person00007.
        rs->setValue("LAST_NAME", QStringLiteral("Person%1").arg(i, 5, 10, QLatin1Char('0')));
        rs->setValue("NOTES", QString(300, QLatin1Char('a' + i % 26)));
        rs->update();
    }
    t.commit();
}

// A leaf page of table Data in the middle of the table, found through the
// dbstat table when this SQLite has it, else the middle page of the file.
int middleDataPage(const QString& path, int pageCount) {
    // The offset is half the number of leaf pages: with 101 of them it skips 50 and takes the
    // 51st. An invalid result selects the fallback, which need not be a page of Data.
    const QVariant page = tolva::test::sqliteScalar(
        path, "SELECT pageno FROM dbstat WHERE name = 'Data' AND pagetype = 'leaf' ORDER BY pageno "
              "LIMIT 1 OFFSET (SELECT count(*) / 2 FROM dbstat WHERE name = 'Data' AND pagetype = 'leaf')");
    return page.isValid() ? page.toInt() : pageCount / 2;
}

// The two ways the start-up makes its copy, by name, for the rows that hold
// for both.
void makeCopy(bool pageCopy, const QString& source, const QString& destination) {
    // Both calls take the source first and report failure by throwing, so a caller can wrap this
    // in codeOf without knowing which way was chosen.
    if (pageCopy)
        Database::copyPages(source, destination);
    else
        Database::compact(source, destination);
}

// Adds two rows for each case, "a file, compaction" and "a file, page copy" for instance. The
// pageCopy value is streamed before rest runs, so the test must declare the pageCopy column first
// and rest must fill the remaining columns in their declared order.
void addMethodRows(const char* what, const std::function<void(QTestData&)>& rest) {
    for (const bool pageCopy : {false, true}) {
        QTestData& row = QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
            QLatin1String(what), pageCopy ? QStringLiteral("page copy") : QStringLiteral("compaction"))));
        row << pageCopy;
        rest(row);
    }
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is called first to fill the
// table for the slot of the same name, so the two names of a pair must be changed together.
class TestCompactRepair : public QObject {
    Q_OBJECT
private slots:
    void copyRefusesAnExistingDestination_data();
    void copyRefusesAnExistingDestination();
    void compactWritesAFullCopy();
    void pageCopyKeepsTheFileAsItIs();
    void copyHoldsOnlyCommittedRows_data();
    void copyHoldsOnlyCommittedRows();
    void copyOfABadSourceLeavesNoDestination_data();
    void copyOfABadSourceLeavesNoDestination();
    void repairKeepsWhatItCanOfADamagedPage();
    void repairOfAHealthyFileKeepsEverything();
    void repairKeepsTheCounterOfAnEmptiedTable();
    void repairCountsARowItCannotKeepAsLost();
    void repairLeavesUnreadableFilesAlone_data();
    void repairLeavesUnreadableFilesAlone();
    void repairEndsWhicheverPageIsDamaged_data();
    void repairEndsWhicheverPageIsDamaged();
};

void TestCompactRepair::copyRefusesAnExistingDestination_data() {
    QTest::addColumn<bool>("pageCopy");
    QTest::addColumn<bool>("folder");
    // The flag is the folder column: false puts an ordinary file at the destination, true a
    // folder. With both ways of copying that makes four rows.
    addMethodRows("a file", [](QTestData& row) { row << false; });
    addMethodRows("a folder", [](QTestData& row) { row << true; });
}

void TestCompactRepair::copyRefusesAnExistingDestination() {
    QFETCH(bool, pageCopy);
    QFETCH(bool, folder);
    tolva::test::TempFolder tmp;
    const QString source = tmp.file("roster.mdb");
    const QString target = tmp.file("rosttemp.mdb");
    addNames(*makeEngineDatabase(source), {"A"});
    if (folder)
        QVERIFY(QDir().mkpath(target));
    else
        writeFile(target, "old copy");
    // The refusal alone is not enough: the checks after it show that what stood at the destination
    // is still there, so a copy may not clear or overwrite it before it throws.
    QCOMPARE(codeOf([&] { makeCopy(pageCopy, source, target); }), Error::Code::FileExists);
    if (folder)
        QVERIFY(QFileInfo(target).isDir());
    else
        QCOMPARE(readAll(target), QByteArray("old copy"));
}

void TestCompactRepair::compactWritesAFullCopy() {
    tolva::test::TempFolder tmp;
    // A quote in the name: the path travels as a bound parameter.
    const QString source = tmp.file("it's roster.mdb");
    const QString target = tmp.file("it's \"copy\".mdb");
    {
        // The IDs are 1 for B, 2 for A and 3 for C. The recordset runs by last name, so moveLast
        // lands on C and ID 3 is deleted. The block closes the database before the bytes of the
        // source are read.
        auto database = makeEngineDatabase(source);
        addNames(*database, {"B", "A", "C"});
        auto rs = database->openRecordset("Data");
        rs->moveLast();
        rs->deleteRow(); // the counter stays above the deleted ID
    }
    const QByteArray before = readAll(source);
    Database::compact(source, target);
    // Compaction only reads its source; the comparison is byte for byte.
    QCOMPARE(readAll(source), before);

    auto copy = Database::open(target);
    QCOMPARE(copy->quickCheck(), QStringLiteral("ok"));
    QCOMPARE(tolva::test::walk(*copy->openRecordset("Data")), QStringList({"A", "B"}));
    QCOMPARE(copy->queryDefNames(), QStringList({"REFER", "TolvaIT"}));
    QCOMPARE(copy->tableDef("Data").indexes.size(), size_t(9));
    auto rs = copy->openRecordset("Data");
    rs->addNew();
    // The highest ID left is 2, so a counter rebuilt from the rows would give 3. Getting 4 shows
    // that the counter itself was carried over.
    QCOMPARE(rs->value("ID").toLongLong(), 4);
}

// A page copy is the file as it is: the same pages, the free ones among
// them, and the same rows; only a compaction gives the free pages back.
void TestCompactRepair::pageCopyKeepsTheFileAsItIs() {
    tolva::test::TempFolder tmp;
    const QString source = tmp.file("roster.mdb");
    makeBigFile(source, 600);
    // Removes IDs 1 to 200 of 600, which leaves 400 rows and puts the emptied pages on the file's
    // free list.
    tolva::test::sqliteExec(source, "DELETE FROM Data WHERE ID <= 200");
    const QByteArray before = readAll(source);
    const Database::PageUse use = Database::open(source)->pageUse();
    // Without free pages in the source, the later comparison of free pages would hold as 0 == 0
    // and prove nothing.
    QVERIFY(use.freePages > 0);

    Database::copyPages(source, tmp.file("copy.mdb"));
    QCOMPARE(readAll(source), before);
    auto copy = Database::open(tmp.file("copy.mdb"));
    QCOMPARE(copy->quickCheck(), QStringLiteral("ok"));
    QCOMPARE(copy->pageUse().pages, use.pages);
    QCOMPARE(copy->pageUse().freePages, use.freePages);
    QCOMPARE(rowsInData(tmp.file("copy.mdb")), 400);
    QCOMPARE(copy->queryDefNames(), QStringList({"REFER", "TolvaIT"}));
    QVERIFY(!QFileInfo::exists(tmp.file("copy.mdb-journal")));

    Database::compact(source, tmp.file("compacted.mdb"));
    QCOMPARE(Database::open(tmp.file("compacted.mdb"))->pageUse().freePages, 0);
}

// A crash in the middle of a write leaves a journal beside the source: the
// copy is made from the file as it was before that write, never from the
// half-written pages.
void TestCompactRepair::copyHoldsOnlyCommittedRows_data() {
    QTest::addColumn<bool>("pageCopy");
    addMethodRows("journal of an unfinished write", [](QTestData&) {});
}

void TestCompactRepair::copyHoldsOnlyCommittedRows() {
    QFETCH(bool, pageCopy);
    tolva::test::TempFolder tmp;
    const QString source = tmp.file("roster.mdb");
    makeBigFile(source, 300);
    // Joins all last names into one string, so a lost, added or changed name shows in a single
    // comparison. It has to be read before the journal is left behind, because SQLite rolls such a
    // journal back when the file is next read.
    const QVariant committed = tolva::test::sqliteScalar(source, "SELECT group_concat(LAST_NAME) FROM Data");
    tolva::test::leaveHotJournal(source);

    makeCopy(pageCopy, source, tmp.file("rosttemp.mdb"));
    QCOMPARE(Database::open(tmp.file("rosttemp.mdb"))->quickCheck(), QStringLiteral("ok"));
    QCOMPARE(tolva::test::sqliteScalar(tmp.file("rosttemp.mdb"), "SELECT group_concat(LAST_NAME) FROM Data"),
             committed);
}

void TestCompactRepair::copyOfABadSourceLeavesNoDestination_data() {
    QTest::addColumn<bool>("pageCopy");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    // Empty bytes stand for a source that is never created, so this row expects FileNotFound.
    addMethodRows("missing source",
                  [](QTestData& row) { row << QByteArray() << int(Error::Code::FileNotFound); });
    addMethodRows("garbage source",
                  [](QTestData& row) { row << QByteArray(5000, 'x') << int(Error::Code::NotADatabase); });
}

// The destination must not exist after the failure. A leftover would make the next copy to that
// name fail with FileExists.
void TestCompactRepair::copyOfABadSourceLeavesNoDestination() {
    QFETCH(bool, pageCopy);
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    tolva::test::TempFolder tmp;
    const QString source = tmp.file("roster.mdb");
    if (!bytes.isEmpty())
        writeFile(source, bytes);
    QCOMPARE(int(codeOf([&] { makeCopy(pageCopy, source, tmp.file("rosttemp.mdb")); })), code);
    QVERIFY(!QFileInfo::exists(tmp.file("rosttemp.mdb")));
}

void TestCompactRepair::repairKeepsWhatItCanOfADamagedPage() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    const int rows = 2000;
    makeBigFile(path, rows);
    const int pages = tolva::test::sqliteScalar(path, "PRAGMA page_count").toInt();
    // One damaged page must be a small share of the file, or the bound of nine tenths on the kept
    // rows below could not be expected to hold.
    QVERIFY(pages > 50);
    tolva::test::overwritePage(path, middleDataPage(path, pages));
    {
        // Proves that the damage counts before the repair is tried: the quick check objects, and
        // reading the whole table throws. Error::Code(-1) is what codeOf gives when nothing was
        // thrown. The block closes the file before the repair works on it.
        auto damaged = Database::open(path);
        QVERIFY(damaged->quickCheck() != QLatin1String("ok"));
        QVERIFY(codeOf([&] {
                    tolva::test::walk(*damaged->openRecordset("Data", RecordsetType::Snapshot));
                }) != Error::Code(-1));
    }

    const RepairReport report = Database::repair(path);

    auto repaired = Database::open(path);
    QCOMPARE(repaired->quickCheck(), QStringLiteral("ok"));
    const int kept = rowsInData(path);
    // The repair says it lost rows, and how many it kept.
    QVERIFY(report.table("DATA"));
    // The lookup ignores case: "DATA" above and "Data" here both find the table.
    QVERIFY(!report.table("Data")->complete);
    QCOMPARE(report.table("Data")->rowsKept, kept);
    // With 2000 rows the bound is 1800, so 1801 to 1999 kept rows pass. Keeping all 2000 would
    // mean that the damage missed the table.
    QVERIFY2(kept < rows && kept > rows * 9 / 10, qPrintable(QString::number(kept)));
    // Rows on both sides of the damage survive.
    QCOMPARE(tolva::test::sqliteScalar(path, "SELECT min(ID) FROM Data").toInt(), 1);
    QCOMPARE(tolva::test::sqliteScalar(path, "SELECT max(ID) FROM Data").toInt(), rows);
    QCOMPARE(repaired->queryDefNames(), QStringList({"REFER", "TolvaIT"}));
    QCOMPARE(repaired->tableDef("Data").indexes.size(), size_t(9));
    auto rs = repaired->openRecordset("Data");
    QCOMPARE(rs->recordCount(), kept);
    rs->addNew();
    // New IDs go on after the highest one given out, so the next is 2001 however many rows were
    // lost.
    QCOMPARE(rs->value("ID").toLongLong(), rows + 1);
    // The repair works through a file with this suffix beside the original, and it must be gone
    // afterwards.
    QVERIFY(!QFileInfo::exists(path + ".rebuild"));
}

void TestCompactRepair::repairOfAHealthyFileKeepsEverything() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    {
        auto database = makeEngineDatabase(path);
        // Each entry is last name, comma, first name. "C," gives an empty first name, which the
        // check of the type below needs.
        addNames(*database, {"B,b", "A,a", "C,"});
    }
    const RepairReport report = Database::repair(path);
    QVERIFY(report.table("Data") && report.table("Data")->complete);
    QCOMPARE(report.table("Data")->rowsKept, 3);
    // A table the report does not know gives null, so callers must test the result before they use
    // it.
    QVERIFY(!report.table("NoSuchTable"));
    auto database = Database::open(path);
    QCOMPARE(tolva::test::walk(*database->openRecordset("Data"), "FIRST_NAME"), QStringList({"a", "b", ""}));
    // An empty first name must come back as empty text and not as NULL, which a comparison of
    // strings alone would not tell apart.
    QCOMPARE(tolva::test::sqliteScalar(path, "SELECT typeof(FIRST_NAME) FROM Data WHERE LAST_NAME = 'C'")
                 .toString(),
             QStringLiteral("text"));
}

void TestCompactRepair::repairKeepsTheCounterOfAnEmptiedTable() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    {
        auto database = makeEngineDatabase(path);
        addNames(*database, {"A", "B", "C"});
        auto rs = database->openRecordset("Data");
        // Deletes from the front until the table is empty; moveFirst makes sure there is a current
        // row for each deleteRow.
        while (rs->recordCount() > 0) {
            rs->moveFirst();
            rs->deleteRow();
        }
    }
    // With no rows left there is no highest ID to start from, so the rebuilt table can only go on
    // at 4 if the repair takes over the stored counter.
    Database::repair(path);
    auto database = Database::open(path);
    auto rs = database->openRecordset("Data");
    rs->addNew();
    QCOMPARE(rs->value("ID").toLongLong(), 4); // numbers once given out stay used
}

// A row that breaks its field's size (written past the engine's checks) is
// refused by the rebuilt table: the repair must not call that complete.
void TestCompactRepair::repairCountsARowItCannotKeepAsLost() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    addNames(*makeEngineDatabase(path), {"A", "B"});
    {
        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
        QCOMPARE(sqlite3_exec(h,
                              "PRAGMA ignore_check_constraints = 1; "
                              "UPDATE Data SET LAST_NAME = printf('%.300c', 'x') WHERE LAST_NAME = 'B';",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(h);
    }
    const RepairReport report = Database::repair(path);
    QVERIFY(!report.table("Data")->complete);
    // A stays and B is refused, so the report must say one row kept and the table incomplete, in
    // agreement with the count in the file.
    QCOMPARE(report.table("Data")->rowsKept, 1);
    QCOMPARE(rowsInData(path), 1);
}

void TestCompactRepair::repairLeavesUnreadableFilesAlone_data() {
    tolva::test::addNotADatabaseRows();
}

void TestCompactRepair::repairLeavesUnreadableFilesAlone() {
    QFETCH(QString, kind);
    QFETCH(int, code);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    tolva::test::makeNotADatabase(kind, path);
    const QByteArray before = readAll(path);
    QCOMPARE(int(codeOf([&] { Database::repair(path); })), code);
    // For a folder or a missing file this comparison of bytes says little, so the next two lines
    // check that a folder is still a folder and that no file was created where there was none.
    QCOMPARE(readAll(path), before);
    QCOMPARE(QFileInfo(path).isDir(), kind == "folder");
    QCOMPARE(QFileInfo::exists(path), kind != "missing");
    // Counts everything in the folder, so a work file left by the failed repair would show as a
    // second entry.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(),
             kind == "missing" ? 0 : 1);
}

void TestCompactRepair::repairEndsWhicheverPageIsDamaged_data() {
    QTest::addColumn<int>("page");
    tolva::test::TempFolder tmp;
    // The probe has the same 400 rows as the file in the test itself, so its page numbers fit
    // there. Change both counts together, or some pages go untested or fall outside the file.
    makeBigFile(tmp.file("probe.mdb"), 400);
    const int pages = tolva::test::sqliteScalar(tmp.file("probe.mdb"), "PRAGMA page_count").toInt();
    // Starts at 2 because page 1 holds the SQLite file header.
    for (int page = 2; page <= pages; ++page)
        QTest::newRow(qPrintable(QStringLiteral("page %1 of %2").arg(page).arg(pages))) << page;
}

// Whatever page is damaged (the engine's own tables' roots among them), a
// repair comes to an end: with a usable file, or with the file untouched.
void TestCompactRepair::repairEndsWhicheverPageIsDamaged() {
    QFETCH(int, page);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    makeBigFile(path, 400);
    tolva::test::overwritePage(path, page);
    const QByteArray before = readAll(path);
    const Error::Code code = codeOf([&] { Database::repair(path); });
    // No error means the file must pass the quick check, though rows may be gone; an error means
    // that not one byte may have changed. The work file must be gone in both cases.
    if (code == Error::Code(-1))
        QCOMPARE(Database::open(path)->quickCheck(), QStringLiteral("ok"));
    else
        QCOMPARE(readAll(path), before);
    QVERIFY(!QFileInfo::exists(path + ".rebuild"));
}

// Runs the tests without a GUI application. The class with Q_OBJECT is defined in a .cpp file, so
// its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestCompactRepair)
#include "test_compactrepair.moc"
