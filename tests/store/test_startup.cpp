/*
 * Runs the startup sequence on scratch folders whose database is good, missing or damaged, and
 * checks what is left on disk and what the user was told. A scripted prompter supplies answers and
 * collects messages, and a recorder collects progress steps, so a test can tell which path a start
 * took. Tests with a data folder write the settings, prepare the database files, read the rows or
 * bytes to compare with, and then run. That reading must come first, because a start that goes
 * through ends by making the backup a copy of the database.
 */
#include "base/scriptedprompter.h"
#include "damagedfile.h"
#include "startupfixture.h"
#include "store/peopledb.h"
#include "store/salvage.h"
#include "store/settings.h"
#include "store/startup.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::test;

// Where a test has both folders, the settings lie in program and the people in data, so a listing
// of data shows the database files without tolva.ini. When the database and its backup both hold
// people, they hold different ones, so the rows tell which file won.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstRunAsksForTheSettingsAndBuildsTheDatabase() {
        TempFolder program;
        ScriptedPrompter prompts;
        // Five inputs serve four questions: Al is refused as a name and the question is put again,
        // without a message, until Ann Owner is accepted.
        prompts.setNextInput(QStringLiteral("Al"));
        prompts.setNextInput(QStringLiteral("Ann Owner"));
        prompts.setNextInput(QStringLiteral("12 Main St"));
        prompts.setNextInput(QStringLiteral(""));
        prompts.setNextInput(QStringLiteral("Springfield"));
        Recorder rec;

        const std::optional<Settings> s = StartupSequence(program.path(), rec.hooks()).run();
        QVERIFY(s.has_value());
        QCOMPARE(s->ownerName, QString("Ann Owner"));
        // No default data folder was set on this sequence, so the people go beside the settings.
        QCOMPARE(s->dataFolder, program.path());
        // Steps 25 and 35 mark the building of a new database. They are missing from the list in
        // normalStartMakesTheDatabaseAsItWasTheBackup and come back when the user agrees to
        // replace a corrupt file.
        QCOMPARE(rec.progress, QList<int>({2, 20, 25, 30, 35, 40, 50, 60, 65, 80}));
        QVERIFY(rec.eventRuns >= 2);
        QCOMPARE(filesIn(program.path()), QStringList({"rostback.mdb", "roster.mdb", "tolva.ini"}));
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(CountPeople(program.file("roster.mdb")), 0);
        DatabaseCheck check;
        QVERIFY(check.FileOK(program.file("roster.mdb")));
        QVERIFY(check.FileOK(program.file("rostback.mdb")));
    }

    void normalStartMakesTheDatabaseAsItWasTheBackup() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        // The old backup holds one other person, so a rotation that was skipped would show up in
        // the last comparison.
        makePeopleDatabase(data.file("rostback.mdb"), {person("Old backup")});
        const QList<QStringList> before = allRows(data.file("roster.mdb"));
        ScriptedPrompter prompts;
        Recorder rec;

        const std::optional<Settings> s = StartupSequence(program.path(), rec.hooks()).run();
        QVERIFY(s.has_value());
        QCOMPARE(s->dataFolder, data.path());
        QCOMPARE(rec.progress, QList<int>({2, 20, 30, 40, 50, 60, 65, 80}));
        QVERIFY(prompts.messages.isEmpty());
        // The exact listing also proves that no working copy or journal is left behind.
        QCOMPARE(filesIn(data.path()), QStringList({"rostback.mdb", "roster.mdb"}));
        QCOMPARE(allRows(data.file("roster.mdb")), before);
        QCOMPARE(allRows(data.file("rostback.mdb")), before);
    }

    void missingDatabaseIsRestoredFromTheBackup_data() {
        QTest::addColumn<bool>("journalLeft");
        QTest::newRow("nothing left of it") << false;
        QTest::newRow("its journal left behind") << true;
    }
    void missingDatabaseIsRestoredFromTheBackup() {
        QFETCH(bool, journalLeft);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        if (journalLeft) {
            // The journal of a file that is gone must not be played into
            // the backup once it has taken that file's name.
            makePeopleDatabase(data.file("roster.mdb"), manyPeople(50));
            // SQLite finds a journal by the database's name, so roster.mdb-journal would be rolled
            // back into whatever file is next called roster.mdb. Removing the database alone
            // leaves just that trap, with 50 other people in the journal.
            leaveHotJournal(data.file("roster.mdb"));
            QVERIFY(QFile::remove(data.file("roster.mdb")));
        }
        makePeopleDatabase(data.file("rostback.mdb"), samplePeople());
        const QList<QStringList> backup = allRows(data.file("rostback.mdb"));
        ScriptedPrompter prompts;
        Recorder rec;

        QVERIFY(StartupSequence(program.path(), rec.hooks()).run().has_value());
        // The message stands without a line about a kept file, because there was no damaged file
        // to set aside.
        QCOMPARE(prompts.messages, QStringList{kRestoreMessage});
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(rec.progress, QList<int>({2, 20, 30, 40, 50, 60, 65, 80}));
        QCOMPARE(filesIn(data.path()), QStringList({"rostback.mdb", "roster.mdb"}));
        QCOMPARE(allRows(data.file("roster.mdb")), backup);
        QCOMPARE(allRows(data.file("rostback.mdb")), backup);
    }

    void damagedDatabaseIsSetAsideBeforeTheRestore_data() {
        QTest::addColumn<bool>("withJournal");
        QTest::newRow("garbage bytes") << false;
        QTest::newRow("a write cut short, with its journal") << true;
    }
    void damagedDatabaseIsSetAsideBeforeTheRestore() {
        QFETCH(bool, withJournal);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("rostback.mdb"), samplePeople());
        const QList<QStringList> backup = allRows(data.file("rostback.mdb"));
        QByteArray journal;
        if (withJournal) {
            // A journal beside a garbage file: it must go with that file and
            // must not be played into the restored backup.
            makePeopleDatabase(data.file("roster.mdb"), {person("Damaged")});
            leaveHotJournal(data.file("roster.mdb"));
            journal = readAll(data.file("roster.mdb-journal"));
        }
        // Written after the journal was made, so that a real journal lies beside a file it no
        // longer fits.
        writeFile(data.file("roster.mdb"), garbage());
        ScriptedPrompter prompts;

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QCOMPARE(prompts.messages.size(), 1);
        // Only the start of the message is compared, since the rest of the file name differs from
        // run to run.
        QVERIFY2(
            prompts.messages[0].startsWith(kRestoreMessage + "\rThe damaged file is kept as roster-damaged-"),
            qPrintable(prompts.messages[0]));
        QVERIFY(prompts.questions.isEmpty());
        const QStringList aside = setAsideFiles(data.path());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(data.file(aside[0])), garbage());
        // The journal must take the new name of its database with -journal added, the name under
        // which SQLite looks for it; the pair then stays together as evidence of the damage.
        if (withJournal)
            QCOMPARE(readAll(data.file(aside[0] + "-journal")), journal);
        QVERIFY(!QFile::exists(data.file("roster.mdb-journal")));
        QCOMPARE(allRows(data.file("roster.mdb")), backup);
        QCOMPARE(allRows(data.file("rostback.mdb")), backup);
    }

    // A repair is judged by what it kept: one that read every person takes
    // the file's place (and the backup from before it is kept), one that
    // lost people gives way to the backup, or, with none, is kept and the
    // user told how many people it holds.
    void repairIsJudgedByWhatItKept_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("withBackup");
        QTest::addColumn<QString>("outcome");
        // An index can be rebuilt from the rows of its table, so damage to it costs nobody; a
        // damaged page of rows takes its people with it. That is why the first ends as repaired
        // and the third as restored, though both have a backup.
        QTest::newRow("a damaged index page, with a backup") << "index" << true << "repaired";
        QTest::newRow("the file cut short, no backup") << "cut" << false << "repaired";
        QTest::newRow("a damaged page of rows, with a backup") << "rows" << true << "restored";
        QTest::newRow("garbage after page one, with a backup") << "all pages" << true << "restored";
        QTest::newRow("a damaged page of rows, no backup") << "rows" << false << "partly repaired";
    }
    void repairIsJudgedByWhatItKept() {
        QFETCH(QString, damage);
        QFETCH(bool, withBackup);
        QFETCH(QString, outcome);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, manyPeople(1500));
        compactInPlace(roster);
        // Read before the damage is done: these 1500 rows are the measure of whether a repair kept
        // everybody.
        const QList<QStringList> original = allRows(roster);
        // The backup has 110 people fewer than the database, so a restored file (1390) cannot be
        // mistaken for a full repair (1500).
        if (withBackup)
            makePeopleDatabase(data.file("rostback.mdb"), manyPeople(1390));
        const QList<QStringList> oldBackup =
            withBackup ? allRows(data.file("rostback.mdb")) : QList<QStringList>{};
        if (damage == "index")
            QVERIFY(scribbleOverPage(roster, "PrimaryKey", "leaf") > 0);
        if (damage == "rows")
            QVERIFY(scribbleOverPage(roster, "Data", "leaf") > 0);
        if (damage == "cut")
            cutShort(roster, 5);
        // Page one is spared because it holds SQLite's file header and schema, so the file still
        // passes for a database at first sight. With 1500 rows the loop runs from page 2 up to
        // page 150.
        if (damage == "all pages")
            for (int page = 2; page <= original.size() / 10; ++page)
                overwritePage(roster, page);
        // Taken after the damage and before the run, as the set-aside file must match the damaged
        // bytes, not the original ones.
        const QByteArray damaged = readAll(roster);
        ScriptedPrompter prompts;

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY(prompts.questions.isEmpty());
        // The damaged file is kept as it was, whatever came of it.
        const QStringList aside = setAsideFiles(data.path());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(data.file(aside[0])), damaged);
        // Neither the reminder that an old backup is still to be kept nor the working file of the
        // repair may outlast a completed start.
        QVERIFY(!QFile::exists(data.file("rostback.keep")));
        QVERIFY(!QFile::exists(data.file("rostrepair.mdb")));
        const QStringList keptBackups =
            QDir(data.path()).entryList({"rostback-before-repair-*.mdb"}, QDir::Files);
        if (outcome == "repaired") {
            QVERIFY(prompts.messages.isEmpty());
            QCOMPARE(allRows(roster), original);
            // The rotation at the end overwrites rostback.mdb, so the backup from before the
            // repair survives only under this separate name; without a backup there is nothing to
            // keep.
            QCOMPARE(keptBackups.size(), withBackup ? 1 : 0);
            if (withBackup)
                QCOMPARE(allRows(data.file(keptBackups[0])), oldBackup);
        } else if (outcome == "restored") {
            // The message is one string with its lines parted by carriage returns: two of the
            // restore notice, one naming the kept files, one with the counts and, at times, one
            // with advice.
            QCOMPARE(prompts.messages.size(), 1);
            const QStringList lines = prompts.messages[0].split('\r');
            QCOMPARE(lines.value(0), QString("Data file missing or damaged"));
            QCOMPARE(lines.value(1), QString("About to restore from auto-backup"));
            QVERIFY2(QRegularExpression("^The damaged file is kept as " +
                                        QRegularExpression::escape(aside[0]) +
                                        "; its repair is kept as roster-repaired-")
                         .match(lines.value(2))
                         .hasMatch(),
                     qPrintable(lines.value(2)));
            // The repair's people past the backup's 1390 are in no other file.
            const QRegularExpressionMatch counts =
                QRegularExpression("^It holds (\\d+) people, (\\d+) of them not in rostback.mdb$")
                    .match(lines.value(3));
            QVERIFY2(counts.hasMatch(), qPrintable(lines.value(3)));
            const int notInBackup = counts.captured(2).toInt();
            // The backup holds 1390 of the 1500 people, so at most 110 can be missing from it. A
            // repair that lost 40 of those 110 would report 70, and one that lost all of them 0.
            QVERIFY(notInBackup >= 0 && notInBackup <= 110);
            // The fifth line, which asks the user to keep the repaired file, appears only when
            // that file holds somebody the backup lacks.
            QCOMPARE(lines.size(), notInBackup > 0 ? 5 : 4);
            if (notInBackup > 0)
                QVERIFY2(lines[4].startsWith("Keep roster-repaired-"), qPrintable(lines[4]));
            QCOMPARE(allRows(roster), oldBackup);
            // The backup's own people are now in both files, so no separate copy of it is needed.
            QVERIFY(keptBackups.isEmpty());
            QCOMPARE(QDir(data.path()).entryList({"roster-repaired-*.mdb"}, QDir::Files).size(), 1);
        } else {
            // How many people survive depends on the page that was hit, so the count is read from
            // the file and put into the expected message. It must lie strictly between 0 and 1500,
            // or this would be another outcome.
            const int left = CountPeople(roster);
            QVERIFY(left > 0 && left < original.size());
            QCOMPARE(
                prompts.messages,
                QStringList{QString("Data file damaged and repaired\rThe repaired file holds %1 people; the "
                                    "damaged file is kept as %2\rCheck that nobody is missing; if people "
                                    "are, close Tolva and put a copy of your own in place of roster.mdb")
                                .arg(left)
                                .arg(aside[0])});
        }
        // Holds for every outcome: the rotation comes last, so the backup equals whatever database
        // the start settled on, even where there was no backup before.
        QCOMPARE(allRows(data.file("rostback.mdb")), allRows(roster));
    }

    // Killed after the repair and before the rotation, the next start must
    // still keep the backup from before the repair.
    void aRepairIsRememberedUntilTheOldBackupIsKept() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, manyPeople(400));
        makePeopleDatabase(data.file("rostback.mdb"), manyPeople(390));
        const QList<QStringList> original = allRows(roster), oldBackup = allRows(data.file("rostback.mdb"));
        // Index damage is chosen because its repair keeps everybody, so the repaired file takes
        // the database's place and the old backup becomes something to keep.
        QVERIFY(scribbleOverPage(roster, "PrimaryKey", "leaf") > 0);
        ScriptedPrompter prompts;
        FaultyOps ops;
        // The compaction into rosttemp.mdb is the first step of the rotation. With it failing, the
        // repair is done but rostback.mdb still holds the 390 old people, and run returns settings
        // all the same.
        ops.failing = QStringList{"compact roster.mdb rosttemp.mdb"}; // as if the program stopped there
        QVERIFY(StartupSequence(program.path(), {}, &ops).run().has_value());
        QCOMPARE(allRows(roster), original);
        QCOMPARE(allRows(data.file("rostback.mdb")), oldBackup);

        // This start sees a sound database, so it can know of the old backup's importance only
        // from what the first start left behind. It must save the 390 people under another name
        // before the 400 replace them.
        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        const QStringList kept = QDir(data.path()).entryList({"rostback-before-repair-*.mdb"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(allRows(data.file(kept[0])), oldBackup);
        QCOMPARE(allRows(data.file("rostback.mdb")), original);
        QVERIFY(!QFile::exists(data.file("rostback.keep")));
        QVERIFY(prompts.messages.isEmpty());
    }

    void setAsideNeverReplacesAnEarlierOne() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        for (int round = 0; round < 3; ++round) {
            makePeopleDatabase(data.file("seed.mdb"), samplePeople());
            // QFile::rename refuses to replace an existing file, and from the second round on the
            // previous start has left a backup here.
            QFile::remove(data.file("rostback.mdb"));
            QVERIFY(QFile::rename(data.file("seed.mdb"), data.file("rostback.mdb")));
            // The round number makes the three damaged files differ, so a lost one can be noticed
            // at the end.
            writeFile(data.file("roster.mdb"), garbage() + QByteArray::number(round));
            ScriptedPrompter prompts;
            QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        }
        const QStringList aside = setAsideFiles(data.path());
        QCOMPARE(aside.size(), 3);
        // A set ignores the order of the file names and merges equal contents, so matching all
        // three values proves that each round's file survived.
        QSet<QByteArray> kept;
        for (const QString& f : aside)
            kept << readAll(data.file(f));
        QCOMPARE(kept, QSet<QByteArray>({garbage() + "0", garbage() + "1", garbage() + "2"}));
    }

    void damagedDatabaseWithoutBackupAsksBeforeReplacing_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("repairable");
        QTest::newRow("No ends the program, file untouched") << false << false;
        QTest::newRow("Yes builds a new database") << true << false;
        // A file the repair can rebuild yet not make usable: the question
        // comes before any repair touches it.
        QTest::newRow("No leaves a file without table Data as it was") << false << true;
    }
    void damagedDatabaseWithoutBackupAsksBeforeReplacing() {
        QFETCH(bool, yes);
        QFETCH(bool, repairable);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        // A sound SQLite file that lacks the table Data: it opens without error, yet it is of no
        // use as a people database.
        if (repairable) {
            sqlite3* handle = nullptr;
            QCOMPARE(sqlite3_open(data.file("roster.mdb").toUtf8().constData(), &handle), SQLITE_OK);
            QCOMPARE(sqlite3_exec(handle, "CREATE TABLE Other(x INTEGER); INSERT INTO Other VALUES(1);",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(handle);
        } else {
            writeFile(data.file("roster.mdb"), garbage());
        }
        // These bytes show later that saying No left the file exactly as it was, with no repair
        // tried on it in place.
        const QByteArray before = readAll(data.file("roster.mdb"));
        ScriptedPrompter prompts;
        prompts.setNextAnswer(yes);
        Recorder rec;

        const std::optional<Settings> s = StartupSequence(program.path(), rec.hooks()).run();
        // A refusal makes run return no settings, which is the caller's sign to end the program.
        QCOMPARE(s.has_value(), yes);
        QCOMPARE(prompts.questions,
                 QStringList{"Replace the corrupt data file\r" + data.file("roster.mdb") + " ?"});
        if (!yes) {
            QCOMPARE(prompts.messages, QStringList{"File needs to be recreated, exiting..."});
            QCOMPARE(readAll(data.file("roster.mdb")), before);
            // No backup, set-aside copy or repair file may appear after No, and the progress stops
            // at 20, before any building starts.
            QCOMPARE(filesIn(data.path()), QStringList{"roster.mdb"});
            QCOMPARE(rec.progress, QList<int>({2, 20}));
        } else {
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY2(prompts.messages[0].startsWith("The corrupt data file is kept as roster-damaged-"),
                     qPrintable(prompts.messages[0]));
            QCOMPARE(rec.progress, QList<int>({2, 20, 25, 30, 35, 40, 50, 60, 65, 80}));
            QCOMPARE(CountPeople(data.file("roster.mdb")), 0);
            // The file replaced is kept: it may be the only copy of the people.
            const QStringList aside = setAsideFiles(data.path());
            QCOMPARE(aside.size(), 1);
            // Comparing with garbage is enough, as the row with the readable file answers No and
            // does not come here.
            QCOMPARE(readAll(data.file(aside[0])), garbage());
            // The listing is sorted by name, and the hyphen in roster-damaged- comes before the
            // dot in roster.mdb.
            QCOMPARE(filesIn(data.path()), QStringList({"rostback.mdb", aside[0], "roster.mdb"}));
        }
    }

    void corruptedSettingsFileEndsBeforeAnyDatabaseWork() {
        TempFolder program;
        // An empty file is not the same as a missing one: a missing file starts the first-run
        // questions, an empty one counts as corrupted.
        writeFile(program.file("tolva.ini"), QByteArray());
        ScriptedPrompter prompts;
        Recorder rec;
        QVERIFY(!StartupSequence(program.path(), rec.hooks()).run().has_value());
        QCOMPARE(prompts.messages, QStringList{"ini file is corrupted.\rPlease restart"});
        QCOMPARE(rec.progress, QList<int>{2});
        // The empty file is gone after the run, so the restart the message asks for finds no
        // settings and begins with the first-run questions.
        QVERIFY(filesIn(program.path()).isEmpty());
    }

    void staleCopyFromAnInterruptedStartIsCleared() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        // A start compacts roster.mdb into rosttemp.mdb, so one cut off midway can leave a partial
        // file under that name. It must neither stop the next compaction nor find its way into the
        // database or the backup.
        writeFile(data.file("rosttemp.mdb"), garbage().left(1000));
        const QList<QStringList> before = allRows(data.file("roster.mdb"));
        ScriptedPrompter prompts;
        Recorder rec;

        QVERIFY(StartupSequence(program.path(), rec.hooks()).run().has_value());
        // The same steps as in a normal start, so the leftover is cleared without a detour.
        QCOMPARE(rec.progress, QList<int>({2, 20, 30, 40, 50, 60, 65, 80}));
        QCOMPARE(filesIn(data.path()), QStringList({"rostback.mdb", "roster.mdb"}));
        QCOMPARE(allRows(data.file("roster.mdb")), before);
        QCOMPARE(allRows(data.file("rostback.mdb")), before);
    }
};

// Supplies a main with a core application and no GUI, so the tests need no display. The moc file
// is included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
