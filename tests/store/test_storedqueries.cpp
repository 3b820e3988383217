// A file whose stored queries were damaged (a changed byte in a query's
// text passes SQLite's checks) or lost gets their texts back at the next
// start, and keeps its people.

#include "base/scriptedprompter.h"
#include "enginefixture.h"
#include "store/peopledb.h"
#include "store/settings.h"
#include "store/startup.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

// Runs SQL on the file through plain SQLite, as a damaged disk would change it.
void damage(const QString& path, const QString& sql) {
    // Opens the file with SQLite's own functions, so the store engine takes no part in the change.
    // A QCOMPARE that fails here ends only this helper, and the test function that called it goes
    // on.
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    QCOMPARE(sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

// Runs the stored TolvaIT query with pattern as its first parameter, so the text kept in the file
// has to parse and execute, not merely be present.
QStringList keywordGroup(const QString& path, const QString& pattern) {
    auto database = db::Database::open(path, false, true);
    db::QueryDef query = database->queryDef("TolvaIT");
    query.setParameter(0, pattern);
    auto rs = query.openRecordset(db::RecordsetType::Snapshot);
    return walk(*rs);
}

} // namespace

class TestStoredQueries : public QObject {
    Q_OBJECT

private slots:
    void damagedQueriesAreWrittenAgainAtStart_data() {
        QTest::addColumn<QString>("damageSql");
        // The text still reads like a query here, but it names Data.PHO where it named Data.PHONE.
        QTest::newRow("a field name in TolvaIT changed")
            << "UPDATE tolva_queries SET sql = replace(sql, "
               "'Data.PHONE', 'Data.PHO') WHERE name = 'TolvaIT'";
        QTest::newRow("a character of TolvaIT no query holds")
            << "UPDATE tolva_queries SET sql = replace(sql, 'From', 'Fr@m') WHERE name = 'TolvaIT'";
        QTest::newRow("TolvaIT gone") << "DELETE FROM tolva_queries WHERE name = 'TolvaIT'";
        // With no WHERE clause, this empties the whole table of stored queries.
        QTest::newRow("REFER and TolvaIT gone") << "DELETE FROM tolva_queries";
        // REFER is missing under its own name while a row named REFEX stands in the table; the
        // checks look only at REFER and TolvaIT.
        QTest::newRow("the name of REFER changed")
            << "UPDATE tolva_queries SET name = 'REFEX' WHERE name = 'REFER'";
    }
    void damagedQueriesAreWrittenAgainAtStart() {
        QFETCH(QString, damageSql);
        TempFolder program;
        // The settings are saved before the start and name the same folder that gets roster.mdb.
        SaveSettings(Settings{"Ann Owner", 0, program.path(), "", "", ""}, program.path());
        const QString roster = program.file("roster.mdb");
        makePeopleDatabase(roster, samplePeople());
        // Must be read before the damage, as the state the people are compared with at the end.
        const QList<QStringList> before = allRows(roster);
        damage(roster, damageSql);

        ScriptedPrompter prompts;
        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY(prompts.messages.isEmpty());
        auto database = db::Database::open(roster, false, true);
        QCOMPARE(database->queryDef("TolvaIT").sql(), people::kTolvaItSql);
        QCOMPARE(database->queryDef("REFER").sql(), people::kReferSql);
        database->close();
        // Jones is the sample person with the phone number 555-1234, so the restored query must
        // search that field again.
        QCOMPARE(keywordGroup(roster, "*555*"), QStringList{"Jones"});
        QCOMPARE(allRows(roster), before);
    }

    void soundQueriesAreLeftAlone() {
        TempFolder folder;
        const QString roster = folder.file("roster.mdb");
        makePeopleDatabase(roster, samplePeople());
        // Comparing the raw bytes also catches a rewrite that would leave the query texts equal.
        const QByteArray bytes = readAll(roster);
        QVERIFY(!restoreStoredQueries(roster));
        QCOMPARE(readAll(roster), bytes);
    }
};

QTEST_GUILESS_MAIN(TestStoredQueries)
#include "test_storedqueries.moc"
