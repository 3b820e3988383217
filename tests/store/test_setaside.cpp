// People are never kept where the user is not told: a file whose only fault
// is a column another tool added is no damaged file, and every message that
// sets a file aside names it and says what it holds.

#include "base/scriptedprompter.h"
#include "damagedfile.h"
#include "startupfixture.h"
#include "store/engine/database.h"
#include "store/peopledb.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QProcess>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

void runShell(const QString& path, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path, sql});
    QVERIFY(shell.waitForFinished());
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
}

} // namespace

class TestSetAside : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QProcess probe;
        probe.start(QStringLiteral("sqlite3"), {QStringLiteral("-version")});
        if (!probe.waitForFinished(5000) || probe.exitCode() != 0)
            QSKIP("no sqlite3 shell to play the other tool");
    }

    // An older backup with fewer people beside it is not restored over it.
    void extraColumnIsNoDamage() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, manyPeople(40));
        makePeopleDatabase(data.file("rostback.mdb"), manyPeople(30));
        runShell(roster, "ALTER TABLE Data ADD COLUMN LOYALTY TEXT; UPDATE Data SET LOYALTY = 'gold';");
        const QList<QStringList> before = allRows(roster);
        QVERIFY(DatabaseCheck().FileOK(roster));
        ScriptedPrompter prompts;

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(setAsideFiles(data.path()), QStringList());
        QCOMPARE(allRows(roster), before);
        QCOMPARE(allRows(data.file("rostback.mdb")), before);
        // The column is kept, unused: a person added through the engine
        // leaves it empty, the others keep theirs.
        addPeople(roster, {person("Added")});
        QCOMPARE(sqliteScalar(roster, "SELECT count(*) FROM Data WHERE LOYALTY = 'gold'").toInt(), 40);
        QCOMPARE(CountPeople(roster), 41);
    }

    // A damaged file the repair cannot read: the restore's message names
    // where it went and that none of its people could be read.
    void restoreNamesTheFileSetAside() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        writeFile(roster, garbage());
        makePeopleDatabase(data.file("rostback.mdb"), manyPeople(30));
        ScriptedPrompter prompts;

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        const QStringList aside = setAsideFiles(data.path());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(prompts.messages,
                 QStringList{"Data file missing or damaged\rAbout to restore from auto-backup\r"
                             "The damaged file is kept as " +
                             aside[0] + "\rNone of its people can be read"});
        QCOMPARE(CountPeople(roster), 30);
    }

    // Yes to replacing a damaged file with no backup: the message after says
    // where the file went and what of it could be read.
    void replacedFileIsNamed() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        writeFile(roster, garbage());
        ScriptedPrompter prompts;
        prompts.setNextAnswer(true);

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QCOMPARE(prompts.questions.size(), 1);
        const QStringList aside = setAsideFiles(data.path());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(prompts.messages, QStringList{"The corrupt data file is kept as " + aside[0] +
                                               "\rNone of its people can be read"});
        QCOMPARE(CountPeople(roster), 0);
    }

    // What a file set aside is said to hold, against the file in use.
    void peopleAsideAreCountedAgainstTheFileInUse() {
        TempFolder data;
        const QString aside = data.file("roster-damaged-1.mdb");
        const QString inUse = data.file("rostback.mdb");
        makePeopleDatabase(aside, manyPeople(25));
        makePeopleDatabase(inUse, manyPeople(20));
        QCOMPARE(asidePeopleLine(aside, inUse),
                 QString("It holds 25 people, 5 of them not in rostback.mdb\r"
                         "Keep roster-damaged-1.mdb: those people are in no other file"));
        QCOMPARE(asidePeopleLine(inUse, aside),
                 QString("It holds 20 people, 0 of them not in roster-damaged-1.mdb"));
        QCOMPARE(asidePeopleLine(aside, {}),
                 QString("It holds 25 people, 25 of them not in the new data file\r"
                         "Keep roster-damaged-1.mdb: those people are in no other file"));
    }
};

QTEST_GUILESS_MAIN(TestSetAside)
#include "test_setaside.moc"
