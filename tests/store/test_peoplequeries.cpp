/*
 * Tests what is read back from a stored people database: the queries Refer and TolvaIT, and the
 * number given by CountPeople. The query tests store a few people, open the file again and compare
 * the rows of a snapshot. The counting tests change the file through a second connection, the
 * sqlite3 program or a swap of files, and check that the count follows committed changes only. The
 * folder and file are made afresh in each test, so IDs start at 1 and expected IDs follow from the
 * order of storing.
 */
#include "base/error.h"
#include "base/scriptedprompter.h"
#include "damagedfile.h"
#include "filesizelimit.h"
#include "ordinaryuser.h"
#include "store/dbfiles.h"
#include "store/peopledb.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::test;

// The tests share no fields. The comparisons rely on helpers storing people in the order given.
class TestPeopleQueries : public QObject {
    Q_OBJECT
private slots:
    // The name is the last name, a comma and a space, the first name, two spaces and the company.
    // The separators stay when a part is empty, so Smith alone ends in a comma and three spaces.
    void referListsTheNameOfEachPerson_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("name");
        QTest::newRow("only a last name") << "Smith"
                                          << ""
                                          << ""
                                          << "Smith,   ";
        QTest::newRow("last and first name") << "Smith"
                                             << "Ann"
                                             << ""
                                             << "Smith, Ann  ";
        QTest::newRow("all three") << "Smith"
                                   << "Ann"
                                   << "Acme"
                                   << "Smith, Ann  Acme";
        QTest::newRow("last name and company") << "Smith"
                                               << ""
                                               << "Acme"
                                               << "Smith,   Acme";
    }
    void referListsTheNameOfEachPerson() {
        QFETCH(QString, last);
        QFETCH(QString, first);
        QFETCH(QString, company);
        QFETCH(QString, name);
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, {person(last, first, company)});

        auto database = db::Database::open(path, false, true);
        auto rs = database->queryDef("Refer").openRecordset(db::RecordsetType::Snapshot);
        QVERIFY(!rs->eof());
        QCOMPARE(rs->value("Name").toString(), name);
        // The first column holds the person's ID, which is 1 for the only person stored.
        QCOMPARE(rs->value(0).toLongLong(), 1LL);
    }

    // Case must not affect the order. Smith and smith tie on the last name, so ann comes before
    // Bob; comparing bytes would put Smith before jones and Bob before ann.
    void referIsOrderedByLastThenFirstName() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(
            path, {person("smith", "Bob"), person("Adams", "Zed"), person("Smith", "ann"), person("jones")});
        auto database = db::Database::open(path, false, true);
        auto rs = database->queryDef("REFER").openRecordset(db::RecordsetType::Snapshot);
        QStringList names;
        // Column 1 is the composed name, read by position here and by name in the test above.
        for (; !rs->eof(); rs->moveNext())
            names << rs->value(1).toString();
        QCOMPARE(names, QStringList({"Adams, Zed  ", "jones,   ", "Smith, ann  ", "smith, Bob  "}));
    }

    // Fields that are not searched are listed too, so adding one to the query by mistake fails. ID
    // and REFERRED are left out, being numbers that cannot hold the test word.
    void tolvaItSearchesNineFields_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("found");
        const struct {
            const char* name;
            int field;
            bool searched;
        } fields[] = {{"PREFIX", people::PREFIX, false},
                      {"FIRST_NAME", people::FIRST_NAME, true},
                      {"LAST_NAME", people::LAST_NAME, true},
                      {"SUFFIX", people::SUFFIX, false},
                      {"COMPANY", people::COMPANY, true},
                      {"ADDR", people::ADDR, false},
                      {"CITY", people::CITY, true},
                      {"STATE", people::STATE, true},
                      {"ZIP", people::ZIP, true},
                      {"PHONE", people::PHONE, true},
                      {"FAX_PHONE", people::FAX_PHONE, false},
                      {"HOME_PHONE", people::HOME_PHONE, false},
                      {"E_MAIL", people::E_MAIL, false},
                      {"TITLE", people::TITLE, true},
                      {"NOTES", people::NOTES, true}};
        // The row name states the expectation, so a failure reads as a sentence.
        for (const auto& f : fields)
            QTest::newRow(QByteArray(f.name) + (f.searched ? " is searched" : " is not searched"))
                << f.field << f.searched;
    }
    void tolvaItSearchesNineFields() {
        QFETCH(int, field);
        QFETCH(bool, found);
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        // The word sits inside the value, in capitals; STATE holds only two.
        const QString value = field == people::STATE ? QStringLiteral("QZ") : QStringLiteral("aXYZZYb");
        // The pattern is in lower case with a star at both ends, so a match needs both wildcards
        // and a search that ignores case.
        const QString pattern = field == people::STATE ? QStringLiteral("*qz*") : QStringLiteral("*xyzzy*");
        // For LAST_NAME the value itself serves as the last name; otherwise a neutral name keeps
        // the word confined to the field under test.
        Person holder = person(field == people::LAST_NAME ? value : QStringLiteral("Holder"));
        holder[field] = value;
        // The holder is stored second and so gets ID 2. The people around it must not match.
        makePeopleDatabase(path, {person("Other", "Ann", "Acme"), holder, person("Third")});

        auto database = db::Database::open(path, false, true);
        db::QueryDef q = database->queryDef("TolvaIT");
        // Parameters count from 0 and must be set before the recordset is opened.
        q.setParameter(0, pattern);
        auto rs = q.openRecordset(db::RecordsetType::Snapshot);
        QStringList ids;
        for (; !rs->eof(); rs->moveNext())
            ids << rs->value(people::ID).toString();
        QCOMPARE(ids, found ? QStringList{"2"} : QStringList{});
        // The query returns the table's full 17 columns, and that holds even when no row matches.
        QCOMPARE(rs->fieldCount(), 17);
    }

    void countPeopleCountsStoredRows() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path);
        QCOMPARE(CountPeople(path), 0);
        addPeople(path, samplePeople());
        QCOMPARE(CountPeople(path), samplePeople().size());
    }

    // A row can be pending in two ways: held in the recordset after addNew, or written by update
    // inside an open transaction.
    void countPeopleLeavesOutARowBeingAdded_data() {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("AddNew not yet stored") << false;
        QTest::newRow("stored inside a transaction not yet committed") << true;
    }
    void countPeopleLeavesOutARowBeingAdded() {
        QFETCH(bool, inTransaction);
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path);

        // The writer stays open during the count, and CountPeople is given just the path, so it
        // must not see the writer's unfinished work.
        auto writer = db::Database::open(path);
        if (inTransaction)
            writer->beginTrans();
        auto rs = writer->openRecordset("Data", db::RecordsetType::Dynaset);
        rs->addNew();
        rs->setValue(people::LAST_NAME, QStringLiteral("Pending"));
        if (inTransaction)
            rs->update();
        QCOMPARE(CountPeople(path), 0);
        // Each pending state is undone in its own way: a rollback for the transaction,
        // cancelUpdate for the row that was never stored.
        if (inTransaction)
            writer->rollback();
        else
            rs->cancelUpdate();
    }

    // The count is remembered while the file stays as it was; every kind of
    // change to the file must show in the next count.
    void countPeopleFollowsEveryChange_data() {
        // Counting starts from 3 people, so one more gives 4, one fewer gives 2, and the
        // replacement file holds 1.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");
        QTest::newRow("a row stored through the engine") << "engine" << 4;
        QTest::newRow("a row added by the sqlite3 shell") << "shell" << 4;
        QTest::newRow("a row deleted by the sqlite3 shell") << "delete" << 2;
        QTest::newRow("the file replaced by another") << "replace" << 1;
        QTest::newRow("a transaction committed on a connection kept open") << "transaction" << 4;
    }
    void countPeopleFollowsEveryChange() {
        QFETCH(QString, change);
        QFETCH(int, expected);
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path);
        addPeople(path, {person("Adams"), person("Baker"), person("Clark")});
        QCOMPARE(CountPeople(path), 3);
        // Nothing changes between the two calls, so the second may come from the remembered count
        // and must agree with the first.
        QCOMPARE(CountPeople(path), 3);
        if (change == "engine") {
            addPeople(path, {person("Dunn")});
        } else if (change == "shell" || change == "delete") {
            // A separate process changes the file without the db classes knowing, so the change
            // can be noticed only from the file. The sqlite3 program must be on the PATH.
            QProcess shell;
            shell.start("sqlite3", {path, change == "shell" ? "INSERT INTO Data(LAST_NAME) VALUES('Dunn');"
                                                            : "DELETE FROM Data WHERE LAST_NAME = 'Baker';"});
            QVERIFY(shell.waitForFinished());
            QCOMPARE(shell.exitCode(), 0);
        } else if (change == "replace") {
            const QString other = folder.file("other.mdb");
            makePeopleDatabase(other);
            addPeople(other, {person("Only")});
            // QFile::rename does not overwrite, so the old file is removed first. The new one then
            // stands at the same path, and the path alone cannot reveal the change.
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(other, path));
        } else if (change == "transaction") {
            auto writer = db::Database::open(path);
            writer->beginTrans();
            auto rs = writer->openRecordset("Data", db::RecordsetType::Dynaset);
            rs->addNew();
            rs->setValue(people::LAST_NAME, QStringLiteral("Dunn"));
            rs->update();
            // Counting before the commit gives 3 and may be remembered, so the commit has to make
            // that count outdated.
            QCOMPARE(CountPeople(path), 3);
            writer->commitTrans();
        }
        QCOMPARE(CountPeople(path), expected);
    }

    // 40000 is above 32767, the largest signed sixteen-bit number, and would turn into -25536 if
    // it were cut to that size.
    void countPeopleGoesPastSixteenBits() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path);
        {
            // The inner block ends this connection's life before the count is taken.
            auto database = db::Database::open(path);
            char* err = nullptr;
            // The recursion starts at 1 and stops once x reaches 40000, storing P1 to P40000. A
            // single statement is one transaction, which is far quicker than storing the people
            // one by one.
            const int rc =
                sqlite3_exec(database->handle(),
                             "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                             "WHERE x < 40000) INSERT INTO Data(LAST_NAME) SELECT 'P' || x FROM n;",
                             nullptr, nullptr, &err);
            QVERIFY2(rc == SQLITE_OK, err);
        }
        QCOMPARE(CountPeople(path), 40000);
    }

    // A missing file raises an Error instead of counting as 0 people, and the attempt must not
    // leave a new file behind.
    void countPeopleOnAMissingFileRaises() {
        TempFolder folder;
        QVERIFY_THROWS_EXCEPTION(Error, CountPeople(folder.file("roster.mdb")));
        QVERIFY(!QFile::exists(folder.file("roster.mdb")));
    }
};

// Provides main without a GUI application, followed by the moc output that the Q_OBJECT class
// above requires.
QTEST_GUILESS_MAIN(TestPeopleQueries)
#include "test_peoplequeries.moc"
