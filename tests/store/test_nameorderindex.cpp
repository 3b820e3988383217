/*
 * Tests that a people file carries the index tolva_name_order whether it is newly made or lacked
 * it before, and that the engine's table definition never lists it. The tests build roster.mdb in
 * temporary folders and look at it from two sides: plain SQLite queries see the index, while the
 * engine's own list must stay at nine names. A file without the index is imitated by making a
 * current one and dropping the index again, so the DROP also fails the test if the file was made
 * without it.
 */
#include "base/scriptedprompter.h"
#include "enginefixture.h"
#include "ordinaryuser.h"
#include "startupfixture.h"
#include "store/engine/database.h"
#include "store/nameorderindex.h"
#include "store/peopledb.h"
#include "store/startup.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

using namespace tolva;
using namespace tolva::test;

namespace {

bool hasNameOrderIndex(const QString& path) {
    return sqliteScalar(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = "
                              "'tolva_name_order'")
               .toInt() == 1;
}

// A file as it was before the index existed.
void dropNameOrderIndex(const QString& path) {
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    QCOMPARE(sqlite3_exec(h, "DROP INDEX tolva_name_order", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

// Index names as the engine reports them, in its order; the comparison with kNineIndexes is by
// position, so a tenth name or a changed order fails.
QStringList schemaIndexes(const QString& path) {
    auto database = db::Database::open(path, false, true);
    QStringList names;
    for (const db::IndexDef& ix : database->tableDef("Data").indexes)
        names << ix.name;
    return names;
}

const QStringList kNineIndexes{"PrimaryKey", "Company", "First_Name", "ID", "LAST_NAME",
                               "PHONE",      "CITY",    "STATE",      "ZIP"};

} // namespace

class TestNameOrderIndex : public QObject {
    Q_OBJECT
private slots:
    void aNewFileHasItBesideTheNineIndexes() {
        TempFolder folder;
        ScriptedPrompter prompts;
        QVERIFY(CreateFile(folder.file("roster.mdb")));
        QVERIFY(hasNameOrderIndex(folder.file("roster.mdb")));
        QCOMPARE(schemaIndexes(folder.file("roster.mdb")), kNineIndexes);
    }

    // The start-up adds it to a file made before it existed, before the
    // compaction, so the backup has it too; the people stay as they were.
    void theStartUpAddsItToAnOlderFile() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        dropNameOrderIndex(data.file("roster.mdb"));
        // Read after the drop and before the start, so the rows can be compared across the adding
        // of the index and the rotation.
        const QList<QStringList> before = allRows(data.file("roster.mdb"));
        ScriptedPrompter prompts;

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY(prompts.messages.isEmpty());
        for (const char* file : {"roster.mdb", "rostback.mdb"}) {
            QVERIFY2(hasNameOrderIndex(data.file(file)), file);
            QCOMPARE(schemaIndexes(data.file(file)), kNineIndexes);
            QCOMPARE(allRows(data.file(file)), before);
        }
    }

    // The stock sqlite3 shell's rows are in the index too.
    void rowsAddedOutsideTheProgramAreInIt() {
        TempFolder folder;
        makePeopleDatabase(folder.file("roster.mdb"), {person("Baker")});
        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open(folder.file("roster.mdb").toUtf8().constData(), &h), SQLITE_OK);
        QCOMPARE(sqlite3_exec(h, "INSERT INTO Data(LAST_NAME) VALUES('Adams')", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(h);
        // INDEXED BY makes SQLite refuse the query if it cannot use this index, so a full table
        // scan cannot hide a missing entry. Baker was stored first, yet Adams comes out first
        // because the rows are read in index order.
        QCOMPARE(sqliteScalar(folder.file("roster.mdb"),
                              "SELECT group_concat(LAST_NAME) FROM Data INDEXED BY "
                              "tolva_name_order WHERE LAST_NAME > ''"),
                 QVariant("Adams,Baker"));
        QCOMPARE(sqliteScalar(folder.file("roster.mdb"), "PRAGMA integrity_check"), QVariant("ok"));
    }

    void aFileThatCannotTakeItIsLeftAsItIs() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, samplePeople());
        dropNameOrderIndex(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        {
            // Permission bits do not hold back root, so the attempt runs as an ordinary user; the
            // braces end that before the permissions are changed back.
            AsOrdinaryUser nobody;
            // False covers both a failed attempt and an index already there, hence the separate
            // look at the schema afterwards.
            QVERIFY(!people::ensureNameOrderIndex(path));
        }
        QVERIFY(!hasNameOrderIndex(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(people::ensureNameOrderIndex(path));
        QVERIFY(hasNameOrderIndex(path));
        QVERIFY(!people::ensureNameOrderIndex(path)); // there already
    }
};

QTEST_GUILESS_MAIN(TestNameOrderIndex)
#include "test_nameorderindex.moc"
