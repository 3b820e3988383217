/*
 * Checks salvageCopy on roster files that were damaged in known ways. The tests build a people
 * database in a temporary folder, break it on disk and ask for a repaired copy named
 * rostrepair.mdb beside it. What the result claims through built(), complete and people is then
 * held against what can be read independently: the rows taken before the damage, the people
 * counted in the copy and the files left in the folder. Order matters, since the rows must be read
 * while the file is whole and the bytes of the damaged file before the salvage runs.
 */
#include "base/scriptedprompter.h"
#include "damagedfile.h"
#include "filesizelimit.h"
#include "store/engine/database.h"
#include "store/peopledb.h"
#include "store/salvage.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

// Must give a file of more than 40 pages, which the "cut" rows check before cutting. It is also
// the upper bound for a partial salvage.
constexpr int kPeople = 1500;

// Keeps the header and page 1 and writes garbage over every other page.
void garbageAfterPageOne(const QString& path) {
    // The count is read before the first page is overwritten. SQLite numbers pages from 1, so the
    // loop includes the last number: of 50 pages, 49 are lost.
    const int pages = sqliteScalar(path, QStringLiteral("PRAGMA page_count")).toInt();
    for (int page = 2; page <= pages; ++page)
        overwritePage(path, page);
}

// Runs the keyword query as the main window does and reads every value.
int walkKeywordGroup(const QString& path) {
    auto db = db::Database::open(path, false, true);
    db::QueryDef query = db->queryDef(QStringLiteral("TolvaIT"));
    query.setParameter(0, QStringLiteral("*"));
    // A forward-only recordset is walked once, so the rows are counted on the way.
    auto rows = query.openRecordset(db::RecordsetType::Snapshot, db::kForwardOnly);
    int count = 0;
    for (; !rows->eof(); rows->moveNext(), ++count)
        for (int f = 0; f < rows->fieldCount(); ++f)
            (void)rows->value(f);
    return count;
}

} // namespace

class TestSalvage : public QObject {
    Q_OBJECT
private slots:
    // The damage word is matched as text in the test body. A new word needs a branch there, or the
    // file stays whole and the FileOK check fails the row.
    void salvageJudgesWhatItKept_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("built");
        QTest::addColumn<bool>("complete");
        QTest::newRow("a damaged index page: every person kept") << "index" << true << true;
        QTest::newRow("a damaged page of rows: people lost") << "rows" << true << false;
        // The indexes sit at the end of a compacted file: rows all survive.
        QTest::newRow("the last ten pages cut off") << "cut 10" << true << true;
        QTest::newRow("only the last page cut off") << "cut 1" << true << true;
        // Page 1 still names the tables, so the repair builds a file: one
        // without a person, which must not pass for a good repair.
        QTest::newRow("garbage in every page after the first") << "all pages" << true << false;
        // Here page 1 is lost as well, so no copy is expected and the test ends early.
        QTest::newRow("garbage from the first byte") << "garbage" << false << false;
        // The copy is made with the engine's own definition, values kept.
        QTest::newRow("the stored queries' sql column renamed") << "queries column" << true << true;
    }
    void salvageJudgesWhatItKept() {
        QFETCH(QString, damage);
        QFETCH(bool, built);
        QFETCH(bool, complete);
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, manyPeople(kPeople));
        // As the start-up leaves it: compacted, indexes after the rows.
        compactInPlace(path);
        const QList<QStringList> rows = allRows(path);
        if (damage == "index")
            QVERIFY(scribbleOverPage(path, "PrimaryKey", "leaf") > 0);
        if (damage == "rows")
            QVERIFY(scribbleOverPage(path, "Data", "leaf") > 0);
        if (damage.startsWith("cut"))
            QVERIFY(sqliteScalar(path, "PRAGMA page_count").toInt() > 40);
        // Skips the four characters of "cut ", so "cut 10" removes 10 pages and "cut 1" removes
        // one.
        if (damage.startsWith("cut"))
            cutShort(path, damage.mid(4).toInt());
        if (damage == "all pages")
            garbageAfterPageOne(path);
        if (damage == "garbage")
            writeFile(path, garbage());
        // SQLite refuses direct writes to sqlite_master unless writable_schema is on. Only the
        // text of the table definition changes; the stored rows stay as they were.
        if (damage == "queries column")
            sqliteExec(path, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                             "'sql TEXT', 'sqx TEXT') WHERE name = 'tolva_queries';");
        // Taken after the damage but before FileOK, so the later comparison covers the check as
        // well as the salvage.
        const QByteArray before = readAll(path);
        DatabaseCheck check;
        QVERIFY(!check.FileOK(path));

        const SalvagedCopy copy = salvageCopy(path, folder.file("rostrepair.mdb"), plainFileOps());
        QCOMPARE(copy.built(), built);
        QCOMPARE(copy.complete, complete);
        QCOMPARE(readAll(path), before); // the damaged file is never touched
        // No half-written copy or journal may stay behind. The checks below open the copy, so a
        // row without one has to stop here.
        if (!built) {
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"roster.mdb"});
            return;
        }
        QCOMPARE(copy.path, folder.file("rostrepair.mdb"));
        QVERIFY(check.FileOK(copy.path));
        QCOMPARE(copy.people, CountPeople(copy.path));
        // What passed the check can be used: its stored queries written and run.
        restoreStoredQueries(copy.path);
        // Only an upper bound, because the query may pick fewer people than the file holds.
        QVERIFY(walkKeywordGroup(copy.path) <= copy.people);
        if (complete)
            QCOMPARE(allRows(copy.path), rows);
        else if (damage == "all pages")
            QCOMPARE(copy.people, 0);
        else
            QVERIFY(copy.people > 0 && copy.people < kPeople);
    }

    void salvagePlaysTheJournalIntoTheCopyOnly() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, manyPeople(50));
        const QList<QStringList> committed = allRows(path);
        leaveHotJournal(path);
        overwritePage(path, 2);
        const QByteArray file = readAll(path), journal = readAll(path + "-journal");

        const SalvagedCopy copy = salvageCopy(path, folder.file("rostrepair.mdb"), plainFileOps());
        QCOMPARE(readAll(path), file);
        QCOMPARE(readAll(path + "-journal"), journal);
        // Completeness is not demanded here, but a copy that claims it must hold the committed
        // rows.
        if (copy.complete)
            QCOMPARE(allRows(copy.path), committed);
        QVERIFY(!QFile::exists(copy.path + "-journal"));
    }

    void salvageWithoutRoomForACopyLeavesNothing() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, manyPeople(kPeople));
        QVERIFY(scribbleOverPage(path, "PrimaryKey", "leaf") > 0);
        const QByteArray damaged = readAll(path);
        // Declared outside the block so that the result outlives the limit, which ends before the
        // files are read back.
        SalvagedCopy copy;
        {
            FileSizeLimit limit(4096); // the copy cannot be written
            copy = salvageCopy(path, folder.file("rostrepair.mdb"), plainFileOps());
        }
        QVERIFY(!copy.built());
        QCOMPARE(readAll(path), damaged);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"roster.mdb"});
    }

    void salvageClearsACopyAnInterruptedStartLeft() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, manyPeople(100));
        QVERIFY(scribbleOverPage(path, "PrimaryKey", "leaf") > 0);
        // Both leftovers use the names the new copy needs, so a salvage that built on them could
        // not deliver all 100 people.
        writeFile(folder.file("rostrepair.mdb"), garbage());
        writeFile(folder.file("rostrepair.mdb-journal"), garbage());
        const SalvagedCopy copy = salvageCopy(path, folder.file("rostrepair.mdb"), plainFileOps());
        QVERIFY(copy.complete);
        QCOMPARE(copy.people, 100);
        QVERIFY(!QFile::exists(folder.file("rostrepair.mdb-journal")));
    }
};

QTEST_GUILESS_MAIN(TestSalvage)
#include "test_salvage.moc"
