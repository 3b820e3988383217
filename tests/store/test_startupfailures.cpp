/*
 * Runs the start-up over real files in temporary folders and disturbs its file steps, to see that
 * nobody's record is lost. An object derived from StartupFileOps is handed to StartupSequence and
 * stands between it and the disk: it logs the steps, makes named ones fail, spoils the copy or
 * ends the process at a chosen step. The tests build roster.mdb, rostback.mdb and sometimes
 * rosttemp.mdb, read the expected rows before the disturbed run and compare the files after it.
 * Two of the tests then run a second, undisturbed start, which must bring the data back from
 * whatever the first one left.
 */
#include "base/scriptedprompter.h"
#include "damagedfile.h"
#include "startupfixture.h"
#include "store/copymethod.h"
#include "store/peopledb.h"
#include "store/salvage.h"
#include "store/settings.h"
#include "store/startup.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <mutex>
#include <optional>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// The start-up's file steps as they are, each logged as FaultyOps names it;
// a flush logs what the file it puts on the disk held at that moment.
class FlushWatchingOps : public StartupFileOps {
public:
    // Order is what the test reads from this list. Removing, renaming and replacing are noted
    // before the call, so they stand here even when the step fails; compacting, copying pages and
    // flushing are noted once the call has returned, so their place marks the moment the work was
    // done.
    QStringList log;
    // Starts at -1, which no count of people can equal, so a run that never flushes rosttemp.mdb
    // fails the comparison instead of passing by chance. noteFlushed starts empty for the same
    // reason.
    qint64 peopleFlushed = -1;
    std::optional<int> noteFlushed;

    bool remove(const QString& path) override {
        note(describe("remove", path));
        return StartupFileOps::remove(path);
    }
    bool rename(const QString& from, const QString& to) override {
        note(describe("rename", from, to));
        return StartupFileOps::rename(from, to);
    }
    bool replace(const QString& from, const QString& to) override {
        note(describe("replace", from, to));
        return StartupFileOps::replace(from, to);
    }
    // The base does the work first: an entry for a copy means that rosttemp.mdb was complete by
    // then, and a flush found later in the log therefore covered the finished file.
    void compact(const QString& from, const QString& to) override {
        StartupFileOps::compact(from, to);
        note(describe("compact", from, to));
    }
    void copyPages(const QString& from, const QString& to) override {
        StartupFileOps::copyPages(from, to);
        note(describe("copy pages", from, to));
    }
    void flush(const QString& path) override {
        // Read before the flush: what is on the disk after it is what was
        // there to flush. The copy is examined beside this on a reader of
        // its own, which these reads do not disturb.
        const QString what = describe("flush", path);
        // Other files may be flushed too and are just logged. Measuring them as well would
        // overwrite the two values taken from the copy.
        if (QFileInfo(path).fileName() == "rosttemp.mdb") {
            peopleFlushed = countPeopleAnew(path);
            noteFlushed = pageCopiesSinceCompaction(path);
        }
        StartupFileOps::flush(path);
        note(what);
    }

private:
    // The copy may be made and flushed on a thread of the start-up's own.
    void note(const QString& step) {
        // Steps can arrive from two threads, and appending to a QStringList from both at once
        // would corrupt it. The test reads the log without the lock, after run() has returned.
        const std::lock_guard<std::mutex> held(m_logLock);
        log << step;
    }
    std::mutex m_logLock;
};

} // namespace

// Qt Test calls a slot once for each row that its _data twin adds. The slots make their own
// temporary folders and prompters, so no row depends on what an earlier one left behind.
class TestStartupFailures : public QObject {
    Q_OBJECT
private slots:
    // A power cut after the renames must find the new roster.mdb on the
    // disk: the copy is flushed whole, its note included, before
    // roster.mdb becomes the backup and the copy takes its place.
    void theCopyIsOnTheDiskBeforeItTakesThePlace_data() {
        QTest::addColumn<bool>("pageCopy");
        QTest::newRow("compaction") << false;
        QTest::newRow("page copy") << true;
    }
    void theCopyIsOnTheDiskBeforeItTakesThePlace() {
        QFETCH(bool, pageCopy);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        // The note decides how the copy is made: a database without one gets compacted, while one
        // that carries a count of 0 gets its pages copied. The rows of this test are told apart by
        // nothing else.
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        if (pageCopy)
            notePageCopiesSinceCompaction(data.file("roster.mdb"), 0);
        makePeopleDatabase(data.file("rostback.mdb"), {person("Old backup")});
        ScriptedPrompter prompts;
        FlushWatchingOps ops;

        // The sequence gets a plain pointer to ops, so ops has to be declared before it and
        // outlive the run; the results are read from it afterwards.
        QVERIFY(StartupSequence(program.path(), {}, &ops).run().has_value());
        const QString made =
            pageCopy ? "copy pages roster.mdb rosttemp.mdb" : "compact roster.mdb rosttemp.mdb";
        // indexOf gives -1 for a step that was not logged. As copied must be at least 0 and the
        // other positions must lie beyond it, the comparisons below also catch missing steps: a
        // log without the flush gives flushed = -1, which fails flushed > copied.
        const qsizetype copied = ops.log.indexOf(made);
        const qsizetype flushed = ops.log.indexOf("flush rosttemp.mdb");
        const qsizetype toBackup = ops.log.indexOf("rename roster.mdb rostback.mdb");
        const qsizetype inPlace = ops.log.indexOf("rename rosttemp.mdb roster.mdb");
        const QString steps = ops.log.join(", ");
        QVERIFY2(copied >= 0 && toBackup > copied && inPlace > toBackup, qPrintable(steps));
        QVERIFY2(flushed > copied && flushed < toBackup, qPrintable(steps));
        // These values were read just before the flush, so they show that the rows and the note
        // were already in the file then, and were not added after it.
        QCOMPARE(ops.peopleFlushed, qint64(samplePeople().size()));
        // A page copy raises the count it found, from 0 to 1, and a compaction starts it at 0. Had
        // the note been written after the flush, the optional would be empty or hold the old
        // number.
        QCOMPARE(ops.noteFlushed, std::optional<int>(pageCopy ? 1 : 0));
        // After the rotation roster.mdb is the copy and rostback.mdb is the former database, so
        // their rows agree and "Old backup" is gone from both.
        QCOMPARE(allRows(data.file("roster.mdb")), allRows(data.file("rostback.mdb")));
        QCOMPARE(pageCopiesSinceCompaction(data.file("roster.mdb")), ops.noteFlushed);
    }

    void rotationKeepsTheDataWhicheverStepFails_data() {
        QTest::addColumn<bool>("pageCopy");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<int>("badCopy");
        QTest::addColumn<bool>("staleCopy");
        QTest::addColumn<bool>("databaseInPlace");
        // The kinds of bad copy pass through the table as plain int and are turned back into the
        // enum where ops.badCopy is set.
        const int none = int(FaultyOps::BadCopy::None);
        const int garbageCopy = int(FaultyOps::BadCopy::Garbage);
        const int missingRows = int(FaultyOps::BadCopy::MissingRows);
        // The one row that starts with a rosttemp.mdb already in the folder. Since that file
        // cannot be removed, the test does not demand that a copy was attempted.
        QTest::newRow("stale copy cannot be cleared")
            << false << QStringList{"remove rosttemp.mdb"} << none << true << true;
        QTest::newRow("compaction fails")
            << false << QStringList{"compact roster.mdb rosttemp.mdb"} << none << false << true;
        QTest::newRow("compacted copy is garbage") << false << QStringList{} << garbageCopy << false << true;
        QTest::newRow("compacted copy lacks a person")
            << false << QStringList{} << missingRows << false << true;
        QTest::newRow("page copy fails")
            << true << QStringList{"copy pages roster.mdb rosttemp.mdb"} << none << false << true;
        QTest::newRow("page copy is garbage") << true << QStringList{} << garbageCopy << false << true;
        QTest::newRow("page copy lacks a person") << true << QStringList{} << missingRows << false << true;
        QTest::newRow("old backup cannot be removed")
            << false << QStringList{"remove rostback.mdb"} << none << false << true;
        QTest::newRow("database cannot become the backup")
            << false << QStringList{"rename roster.mdb rostback.mdb"} << none << false << true;
        QTest::newRow("copy cannot take the database's place")
            << false << QStringList{"rename rosttemp.mdb roster.mdb"} << none << false << true;
        QTest::newRow("page copy cannot take the database's place")
            << true << QStringList{"rename rosttemp.mdb roster.mdb"} << none << false << true;
        // By the time the first rename fails, roster.mdb has already become rostback.mdb, and the
        // second failure blocks the way back. This is the one row that ends without a roster.mdb;
        // the people are then in the backup, from which the next start has to recover them.
        QTest::newRow("copy cannot take its place, database cannot go back")
            << false << QStringList{"rename rosttemp.mdb roster.mdb", "rename rostback.mdb roster.mdb"}
            << none << false << false;
    }
    void rotationKeepsTheDataWhicheverStepFails() {
        QFETCH(bool, pageCopy);
        QFETCH(QStringList, failing);
        QFETCH(int, badCopy);
        QFETCH(bool, staleCopy);
        QFETCH(bool, databaseInPlace);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        if (pageCopy)
            notePageCopiesSinceCompaction(data.file("roster.mdb"), 0);
        makePeopleDatabase(data.file("rostback.mdb"), {person("Old backup")});
        if (staleCopy)
            writeFile(data.file("rosttemp.mdb"), garbage());
        // Read before the run, because afterwards the file under this name may be another one or
        // may be absent.
        const QList<QStringList> before = allRows(data.file("roster.mdb"));
        ScriptedPrompter prompts;
        FaultyOps ops;
        ops.failing = failing;
        ops.badCopy = FaultyOps::BadCopy(badCopy);
        Recorder rec;

        const std::optional<Settings> s = StartupSequence(program.path(), rec.hooks(), &ops).run();
        // A failed rotation costs a fresh backup, not the start: settings must come back in each
        // row, even in the one that leaves no roster.mdb.
        QVERIFY(s.has_value());
        // Makes sure the failure was really met. If a step were renamed or skipped, the row would
        // otherwise pass without having tested anything.
        for (const QString& f : failing)
            QVERIFY2(ops.log.contains(f), qPrintable(f + " was never tried: " + ops.log.join(", ")));
        // The rows with a spoiled copy name no failing step, so the loop above checks nothing for
        // them; this proves that the intended kind of copy was at least tried.
        if (!staleCopy)
            QVERIFY2(ops.log.contains(pageCopy ? "copy pages roster.mdb rosttemp.mdb"
                                               : "compact roster.mdb rosttemp.mdb"),
                     qPrintable(ops.log.join(", ")));
        QVERIFY(prompts.messages.isEmpty()); // the rotation tells nothing
        // Progress must reach the same 80 whether or not the rotation worked, and must not step
        // backwards on the way, so a failure does not show as a stuck or jumping bar.
        QCOMPARE(rec.progress.last(), 80);
        QVERIFY(std::is_sorted(rec.progress.begin(), rec.progress.end()));
        QVERIFY(rec.eventRuns >= 2);
        QCOMPARE(QFile::exists(data.file("roster.mdb")), databaseInPlace);
        if (databaseInPlace) {
            DatabaseCheck check;
            QVERIFY(check.FileOK(data.file("roster.mdb")));
            QCOMPARE(allRows(data.file("roster.mdb")), before);
        }

        // Whatever was left, the next start brings back every person.
        StartupSequence next(program.path(), {});
        // No ops are passed now, so the steps work normally. Both files must end up with the
        // original rows and the temporary copy must be gone, whichever state the first start left.
        QVERIFY(next.run().has_value());
        QCOMPARE(allRows(data.file("roster.mdb")), before);
        QCOMPARE(allRows(data.file("rostback.mdb")), before);
        QVERIFY(!QFile::exists(data.file("rosttemp.mdb")));
    }

    void failedRestoreKeepsBothFiles_data() {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("journal");
        QTest::addColumn<bool>("damagedStaysInPlace");
        // The step is named with the bare target roster-damaged, whereas the real file name goes
        // on after "roster-damaged-". The entries in failing must match the logged form exactly.
        QTest::newRow("damaged file cannot be set aside")
            << QStringList{"rename roster.mdb roster-damaged"} << false << true;
        // The database and its journal belong together: when the journal cannot be moved, the
        // damaged database has to be found under its old name as well, with the journal still
        // beside it.
        QTest::newRow("its journal cannot be set aside")
            << QStringList{"rename roster.mdb-journal roster-damaged-journal"} << true << true;
        QTest::newRow("backup cannot take the database's place")
            << QStringList{"rename rostback.mdb roster.mdb"} << false << false;
    }
    void failedRestoreKeepsBothFiles() {
        QFETCH(QStringList, failing);
        QFETCH(bool, journal);
        QFETCH(bool, damagedStaysInPlace);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("rostback.mdb"), samplePeople());
        const QList<QStringList> backup = allRows(data.file("rostback.mdb"));
        if (journal) {
            // Order matters here: the journal needs a working database to come from, so that is
            // made first, and its main file is overwritten with garbage afterwards while the
            // journal stays.
            makePeopleDatabase(data.file("roster.mdb"), {person("Damaged")});
            leaveHotJournal(data.file("roster.mdb"));
        }
        writeFile(data.file("roster.mdb"), garbage());
        ScriptedPrompter prompts;
        prompts.setNextAnswer(false); // should CreateFile ask, keep the damaged file
        FaultyOps ops;
        ops.failing = failing;

        StartupSequence seq(program.path(), {}, &ops);
        const std::optional<Settings> s = seq.run();
        QVERIFY2(ops.log.contains(failing[0]), qPrintable(ops.log.join(", ")));
        // Reports that the restore did not happen and that the backup was left alone; the rows
        // compared further down confirm it.
        QVERIFY(seq.backupKept());
        // value(0) yields an empty string when nothing was said, so a missing message fails the
        // check and does not read past the end of the list.
        QVERIFY2(prompts.messages.value(0).startsWith(kRestoreMessage +
                                                      "\rThe damaged file is kept as roster-damaged-"),
                 qPrintable(prompts.messages.value(0)));
        QVERIFY(prompts.messages.value(1).startsWith("Auto-backup could not be restored"));
        QCOMPARE(allRows(data.file("rostback.mdb")), backup);
        if (damagedStaysInPlace) {
            // CreateFile asked about the damaged file, and No ends the start.
            QVERIFY(!s.has_value());
            QCOMPARE(prompts.questions.size(), 1);
            QCOMPARE(readAll(data.file("roster.mdb")), garbage());
            // No half-finished move may remain: with the damaged file back or still in its place,
            // a set-aside file would be a leftover.
            QVERIFY(setAsideFiles(data.path()).isEmpty());
            QCOMPARE(QFile::exists(data.file("roster.mdb-journal")), journal);
        } else {
            // Nothing to ask about: a new empty database, the backup kept.
            QVERIFY(s.has_value());
            // Here the damaged file did move away and the backup could not follow, so one
            // set-aside file stands beside a new roster.mdb with 0 people.
            QCOMPARE(setAsideFiles(data.path()).size(), 1);
            QCOMPARE(CountPeople(data.file("roster.mdb")), 0);
        }
    }

    // The process is killed after each file step of the start-up in turn,
    // the repair's and the restore's included; the next start must bring
    // every person back, and the backup from before a repair must survive.
    void aCrashBetweenStepsLosesNobody_data() {
        // The body compares these strings as they stand, apart from the prefix "rows", which
        // covers that scenario with and without a backup. A new name needs its own branch there,
        // or it is treated like "missing".
        QTest::addColumn<QString>("scenario");
        QTest::newRow("normal start") << "normal";
        QTest::newRow("normal start, page copy") << "page copy";
        QTest::newRow("restore of a damaged file") << "damaged";
        QTest::newRow("restore of a missing file") << "missing";
        QTest::newRow("stale copy from an interrupted start") << "stale";
        QTest::newRow("repair of a damaged index, with a backup") << "index";
        QTest::newRow("repair that lost people, backup restored") << "rows";
        QTest::newRow("repair that lost people, no backup") << "rows, no backup";
        QTest::newRow("repair of a file cut short, no backup") << "cut";
    }
    void aCrashBetweenStepsLosesNobody() {
        QFETCH(QString, scenario);
        const bool repairs = scenario == "index" || scenario.startsWith("rows") || scenario == "cut";
        // The scenario's files are made once; each kill starts from a copy.
        TempFolder prepared;
        const QString preparedRoster = prepared.file("roster.mdb");
        const QString preparedBackup = prepared.file("rostback.mdb");
        QList<QStringList> expected, oldBackup;
        if (scenario == "normal" || scenario == "page copy" || scenario == "stale") {
            makePeopleDatabase(preparedRoster, samplePeople());
            if (scenario == "page copy")
                notePageCopiesSinceCompaction(preparedRoster, 0);
            makePeopleDatabase(preparedBackup, {person("Old backup")});
            expected = allRows(preparedRoster);
        } else if (repairs) {
            makePeopleDatabase(preparedRoster, manyPeople(scenario == "cut" ? 1500 : 400));
            compactInPlace(preparedRoster);
            expected = allRows(preparedRoster);
            if (scenario == "index" || scenario == "rows") {
                // Ten people fewer than the 400 in the database, so the rows show whether a repair
                // (400) or the restored backup (390) won.
                makePeopleDatabase(preparedBackup, manyPeople(390));
                oldBackup = allRows(preparedBackup);
            }
        } else {
            // Reached for "damaged" and "missing": the backup is the sole source of people.
            // "damaged" gets garbage as its roster.mdb below, "missing" gets none.
            makePeopleDatabase(preparedBackup, samplePeople());
            expected = allRows(preparedBackup);
        }
        if (scenario == "damaged")
            writeFile(preparedRoster, garbage());
        if (scenario == "stale")
            writeFile(prepared.file("rosttemp.mdb"), garbage());
        // Damages the index and not the table, so the people can still be read: expected stays at
        // the full 400 rows and the older backup must not win.
        if (scenario == "index")
            QVERIFY(scribbleOverPage(preparedRoster, "PrimaryKey", "leaf") > 0);
        if (scenario.startsWith("rows"))
            QVERIFY(scribbleOverPage(preparedRoster, "Data", "leaf") > 0);
        // expected was read before the cut and is not changed for this scenario, so the repair has
        // to bring back all 1500 people.
        if (scenario == "cut")
            cutShort(preparedRoster, 5);
        if (scenario == "rows")
            expected = oldBackup;
        if (scenario == "rows, no backup") {
            // What a repair can read of the damaged file, found on a copy.
            TempFolder reference;
            QVERIFY(QFile::copy(preparedRoster, reference.file("roster.mdb")));
            const SalvagedCopy copy =
                salvageCopy(reference.file("roster.mdb"), reference.file("repaired.mdb"), plainFileOps());
            // An incomplete copy is required: if the damage had cost nobody, this scenario would
            // no longer test a repair that loses people.
            QVERIFY(copy.built() && !copy.complete);
            expected = allRows(copy.path);
        }
        // Listed after the damage is done, so that the files made above are all copied for each
        // kill.
        const QStringList preparedFiles = filesIn(prepared.path());

        int killedAt = 0;
        // Each pass lets the child get one step further. Were there six steps, the child would die
        // for k = 1 to 6 and finish for k = 7, which ends the loop with killedAt at 6.
        for (int k = 1;; ++k) {
            TempFolder program, data;
            writeSettings(program.path(), data.path());
            const QString roster = data.file("roster.mdb");
            const QString backup = data.file("rostback.mdb");
            for (const QString& name : preparedFiles)
                QVERIFY(QFile::copy(prepared.file(name), data.file(name)));

            // The start that dies needs a process of its own, since its end must not take the test
            // along. The child works on the same folders on disk but on its own copy of the
            // memory.
            const pid_t child = fork();
            if (child == 0) {
                ScriptedPrompter childPrompts;
                KillingOps ops(k);
                StartupSequence(program.path(), {}, &ops).run();
                // _exit skips destructors and exit handlers. A normal return would let the child
                // clean up the temporary folders that the parent still needs, and go on running
                // the tests a second time.
                _exit(0);
            }
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            const bool killed = WEXITSTATUS(status) == KillingOps::kKilled;
            // Exit code 0 means the start ran to its end and kKilled that it died at step k.
            // Anything else, or an end by a signal, is a failure of the start itself.
            QVERIFY2(killed || WEXITSTATUS(status) == 0, qPrintable(QString::number(WEXITSTATUS(status))));

            ScriptedPrompter prompts; // a CreateFile question would be answered No
            const QString when = QStringLiteral("killed after step %1").arg(k);
            QVERIFY2(StartupSequence(program.path(), {}).run().has_value(), qPrintable(when));
            QVERIFY2(prompts.questions.isEmpty(), qPrintable(when));
            QCOMPARE(allRows(roster), expected);
            QCOMPARE(allRows(backup), expected);
            // "rows" has an old backup too, but there it is what gets restored, so a separate copy
            // of it is expected only where the repair replaced it.
            if (!oldBackup.isEmpty() && scenario == "index") {
                // The backup from before the repair is kept under its own name.
                const QStringList kept =
                    QDir(data.path()).entryList({"rostback-before-repair-*.mdb"}, QDir::Files);
                QVERIFY2(kept.size() == 1, qPrintable(when + ": " + kept.join(", ")));
                QCOMPARE(allRows(data.file(kept[0])), oldBackup);
            }
            if (repairs)
                QVERIFY2(!setAsideFiles(data.path()).isEmpty(), qPrintable(when));
            // Leaving the loop this late means that a start after a completed one goes through the
            // same checks.
            if (!killed)
                break;
            killedAt = k;
        }
        // Guards against a loop that ends at once because no kill took effect, which would pass
        // without testing a crash.
        QVERIFY(killedAt >= 3); // the process did die between steps
    }
};

QTEST_GUILESS_MAIN(TestStartupFailures)
#include "test_startupfailures.moc"
