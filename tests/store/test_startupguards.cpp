/*
 * Checks when the start must hold back and when it may go on: with the database or the data folder
 * held by another process, a lock file left behind, an interrupted copy as the one file present, a
 * read-only database, or a backup that keeps failing. Real child processes hold the locks, and the
 * tests compare the folder's bytes, rows or file names before and after. What the user is told is
 * part of the result, so the prompter's messages are compared too.
 */
#include "base/scriptedprompter.h"
#include "damagedfile.h"
#include "startupfixture.h"
#include "store/backupstreak.h"
#include "store/datafolderlock.h"
#include "store/peopledb.h"
#include "store/startup.h"
#include "support/busytimeout.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// Every file of the folder with its bytes.
QMap<QString, QByteArray> snapshotOf(const QString& folder) {
    // The map is ordered by name, so comparing two snapshots finds a file added, removed or
    // altered among those filesIn lists. Raw bytes are read, not rows, so a database locked by
    // SQLite can be compared as well.
    QMap<QString, QByteArray> files;
    for (const QString& name : filesIn(folder))
        files[name] = readAll(folder + '/' + name);
    return files;
}

// Opens the database in the child and leaves a transaction open in it.
std::function<bool()> holdTransaction(const QString& path, const char* sql) {
    // The connection is opened inside the function because it must belong to the child: SQLite
    // connections may not be carried across a fork. It is left open on purpose, as closing it
    // would roll the transaction back and drop the lock. path is copied but sql is a bare pointer,
    // so the caller has to keep the text alive.
    return [path, sql] {
        sqlite3* handle = nullptr;
        return sqlite3_open(path.toUtf8().constData(), &handle) == SQLITE_OK &&
               sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
}

} // namespace

class TestStartupGuards : public QObject {
    Q_OBJECT
private slots:
    // A file another program holds locked is not damaged: nothing may be
    // repaired, restored, replaced or asked.
    void aFileInUseByAnotherProgramIsLeftAlone_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("withBackup");
        QTest::newRow("an exclusive transaction, with a backup")
            << "BEGIN EXCLUSIVE; UPDATE Data SET NOTES = 'x';" << true;
        QTest::newRow("an exclusive transaction, no backup")
            << "BEGIN EXCLUSIVE; UPDATE Data SET NOTES = 'x';" << false;
        // With BEGIN IMMEDIATE other connections can still read the database but not write to it.
        // A start that merely tried to read would notice nothing, so this row asks for the refusal
        // in that case too.
        QTest::newRow("a write under way that still lets readers in")
            << "BEGIN IMMEDIATE; UPDATE Data SET NOTES = 'x';" << true;
    }
    void aFileInUseByAnotherProgramIsLeftAlone() {
        QFETCH(QString, sql);
        QFETCH(bool, withBackup);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        if (withBackup)
            makePeopleDatabase(data.file("rostback.mdb"), {person("Old backup")});
        // Kept in a variable because holdTransaction stores just the pointer; a temporary would be
        // gone before the child uses it.
        const QByteArray statement = sql.toUtf8();
        HeldByAnotherProcess other(holdTransaction(data.file("roster.mdb"), statement.constData()));
        QVERIFY(other.taken());
        // Taken once the other process has its transaction, since the open write may itself have
        // put a journal into the folder.
        const QMap<QString, QByteArray> before = snapshotOf(data.path());
        ScriptedPrompter prompts;
        prompts.setNextAnswer(true); // a question would be answered Yes
        ShortBusyTimeout shortWait;  // the refusal is the same after a shorter wait

        QVERIFY(!StartupSequence(program.path(), {}).run().has_value());
        QCOMPARE(prompts.messages,
                 QStringList{"The data file is in use by another program\r" + data.file("roster.mdb") +
                             "\rClose that program and start Tolva again"});
        QVERIFY(prompts.questions.isEmpty());
        // Equal bytes also rule out a new backup, a leftover temporary copy or a rewritten
        // database, which a comparison of rows could miss.
        QCOMPARE(snapshotOf(data.path()), before);
    }

    void aSecondStartOnTheSameFolderTouchesNothing() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        makePeopleDatabase(data.file("rostback.mdb"), {person("Old backup")});
        HeldByAnotherProcess first([&data] {
            static DataFolderLock* lock = new DataFolderLock(data.path()); // held until the child ends
            return lock->state() == DataFolderLock::State::Held;
        });
        QVERIFY(first.taken());
        // The first program's lock must be in place already, or its lock file would count as a
        // change made by the second start.
        const QMap<QString, QByteArray> before = snapshotOf(data.path());
        ScriptedPrompter prompts;

        QVERIFY(!StartupSequence(program.path(), {}).run().has_value());
        QCOMPARE(prompts.messages,
                 QStringList{"Tolva is already running with this data folder\r" + data.path() +
                             "\rUse the Tolva that is open, or close it and start Tolva again"});
        QCOMPARE(snapshotOf(data.path()), before);

        // Once the first has ended, the folder is free again.
        first.release();
        // Clears the refusal from the first attempt, so that the check below speaks of the second
        // start alone.
        prompts.messages.clear();
        StartupSequence next(program.path(), {});
        QVERIFY(next.run().has_value());
        QVERIFY(prompts.messages.isEmpty());
        // The lock goes with whoever keeps the program running.
        const std::unique_ptr<DataFolderLock> lock = next.takeFolderLock();
        // The lock is still held after run() has returned, and taking it out of the sequence hands
        // it over without letting go.
        QVERIFY(lock && lock->state() == DataFolderLock::State::Held);
    }

    void aLockLeftByAProgramThatDiedIsTakenOver() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        const pid_t child = fork();
        if (child == 0) {
            new DataFolderLock(data.path()); // never unlocked: the process just ends
            _exit(0);
        }
        int status = 0;
        // Waiting makes sure the lock file has been written and also reaps the child. Until then
        // its process id would still exist, although the program has ended.
        QCOMPARE(waitpid(child, &status, 0), child);
        // Shows that the lock really was left behind; without the file the start would have
        // nothing to take over.
        QVERIFY(QFile::exists(data.file("roster.ldb")));
        ScriptedPrompter prompts;
        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY(prompts.messages.isEmpty());
    }

    void aLockFileItsProgramNeverWroteIsTakenOver_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("startGoesOn");
        // A kill between creating the lock file and writing it leaves it empty.
        QTest::newRow("empty, left seconds ago") << QByteArray() << 10 << true;
        // "12" stands for a write that broke off. Ten seconds of age are enough to treat such a
        // file as abandoned, while the empty file of age 0 in the next row still has to be
        // respected.
        QTest::newRow("half a line, left seconds ago") << QByteArray("12") << 10 << true;
        QTest::newRow("empty, being written right now") << QByteArray() << 0 << false;
    }
    void aLockFileItsProgramNeverWroteIsTakenOver() {
        QFETCH(QByteArray, content);
        QFETCH(int, ageSeconds);
        QFETCH(bool, startGoesOn);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        writeFile(data.file("roster.ldb"), content);
        QFile lock(data.file("roster.ldb"));
        // ReadWrite keeps the content, and setFileTime needs an open file. The age is set after
        // writeFile because writing would set the modification time to now again.
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
        lock.close();
        ScriptedPrompter prompts;
        // One flag answers both checks: a start that goes on says nothing, and one that is refused
        // must say why.
        QCOMPARE(StartupSequence(program.path(), {}).run().has_value(), startGoesOn);
        QCOMPARE(prompts.messages.isEmpty(), startGoesOn);
    }

    void aCopyLeftByAnInterruptedStartIsRestoredWhenItIsTheOnlyOne_data() {
        QTest::addColumn<int>("people");
        QTest::newRow("it holds people: restored") << 4;
        QTest::newRow("it holds nobody: a new file is built") << 0;
    }
    void aCopyLeftByAnInterruptedStartIsRestoredWhenItIsTheOnlyOne() {
        QFETCH(int, people);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        // mid(0, 4) takes the first four people and mid(0, 0) nobody, which gives a proper
        // database without a single row.
        makePeopleDatabase(data.file("rosttemp.mdb"), samplePeople().mid(0, people));
        const QList<QStringList> rows = allRows(data.file("rosttemp.mdb"));
        ScriptedPrompter prompts;

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(allRows(data.file("roster.mdb")), rows);
        // The temporary copy is gone and a backup exists as well, so the same start both restored
        // the file and made its backup. A lock file left over would show up here too.
        QCOMPARE(filesIn(data.path()), QStringList({"rostback.mdb", "roster.mdb"}));
        if (people > 0)
            QCOMPARE(prompts.messages,
                     QStringList{"Data file missing or damaged\rAbout to restore from rosttemp.mdb, "
                                 "the copy an interrupted start left"});
        else
            QVERIFY(prompts.messages.isEmpty());
    }

    void aReadOnlyDataFileStaysReadOnly() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        const QList<QStringList> rows = allRows(data.file("roster.mdb"));
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(data.file("roster.mdb"), readOnly));
        ScriptedPrompter prompts;
        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(data.file("roster.mdb")).constData(), &st), 0);
        // The mask drops the file type bits. 0444 is read permission for owner, group and others,
        // as set above; a copy taking over the name must receive these rights, since a new file
        // would come with its own.
        QCOMPARE(st.st_mode & 0777, mode_t(0444));
        QCOMPARE(allRows(data.file("roster.mdb")), rows);
    }

    // A failed rotation is no news once; a backup that stays old start after
    // start is, and the user is told once.
    void aBackupNotRefreshedForThreeStartsIsToldOnce() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        makePeopleDatabase(data.file("roster.mdb"), samplePeople());
        // Both ways of making the copy fail, so it does not matter which one the start chooses.
        // The same object serves all the failing starts.
        FaultyOps failing;
        failing.failing =
            QStringList{"compact roster.mdb rosttemp.mdb", "copy pages roster.mdb rosttemp.mdb"};
        const QString told =
            "The automatic backup could not be refreshed\rThe compacted copy rosttemp.mdb cannot be "
            "written (disk full).\rMake room on the disk or make the data folder writable; Tolva tries "
            "again at the next start";
        QList<int> messagesPerStart;
        for (int start = 0; start < 4; ++start) {
            // A new prompter for each start, so its message count belongs to that start alone.
            ScriptedPrompter prompts;
            QVERIFY(StartupSequence(program.path(), {}, &failing).run().has_value());
            messagesPerStart << int(prompts.messages.size());
            if (start == 2)
                QCOMPARE(prompts.messages, QStringList{told});
        }
        // The missed starts count 1, 2, 3, 4 and the message comes at 3, which is start == 2 in
        // the loop. The fourth stays silent, so reaching the limit tells the user once, not from
        // then on.
        QCOMPARE(messagesPerStart, QList<int>({0, 0, 1, 0}));
        // The count goes on after the message; it is not reset by having told the user.
        QCOMPARE(missedBackups(data.path()), 4);

        // A start that refreshes it begins the count again.
        ScriptedPrompter prompts;
        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QCOMPARE(missedBackups(data.path()), 0);
        // A count of 0 is kept as no file at all, so a good backup leaves no trace of the earlier
        // failures.
        QVERIFY(!QFile::exists(data.file("rostback.missed")));
        QVERIFY(StartupSequence(program.path(), {}, &failing).run().has_value());
        QVERIFY(prompts.messages.isEmpty());
        // The next failure counts as the first again and is silent, where a count carried on from
        // 4 would have given 5.
        QCOMPARE(missedBackups(data.path()), 1);
    }
};

QTEST_GUILESS_MAIN(TestStartupGuards)
#include "test_startupguards.moc"
