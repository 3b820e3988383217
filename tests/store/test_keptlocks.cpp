// The locks SQLite holds on roster.mdb are POSIX locks, which a close of any
// descriptor of the file drops for the whole process. Every step of the
// start-up that reads the file beside a connection must leave them standing:
// another program, a real sqlite3 process here, stays locked out while this
// one writes, and a writer running through a start loses nobody.

#include "base/scriptedprompter.h"
#include "startupfixture.h"
#include "store/copymethod.h"
#include "store/dbfiles.h"
#include "store/earlycopy.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/dbfile.h"
#include "store/filestate.h"
#include "store/keywordindex.h"
#include "store/nameorderindex.h"
#include "store/peopledb.h"
#include "store/startup.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QProcess>
#include <QSet>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

// Another program's write to path, with no wait for a lock: the shell's
// exit code and what it said.
std::pair<int, QString> writeFromAnotherProcess(const QString& path) {
    QProcess shell;
    shell.start(
        QStringLiteral("sqlite3"),
        {path, QStringLiteral("CREATE TABLE IF NOT EXISTS lockprobe(x); INSERT INTO lockprobe VALUES(1);")});
    if (!shell.waitForFinished(10000))
        return {-1, QStringLiteral("the shell did not end")};
    return {shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1,
            QString::fromUtf8(shell.readAllStandardError())};
}

using FileStep = std::function<void(const QString& database, const QString& folder)>;

} // namespace

Q_DECLARE_METATYPE(FileStep)

class TestKeptLocks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QProcess probe;
        probe.start(QStringLiteral("sqlite3"), {QStringLiteral("-version")});
        if (!probe.waitForFinished(5000) || probe.exitCode() != 0)
            QSKIP("no sqlite3 shell to play the other program");
    }

    void writeLockOutlivesEveryFileStep_data() {
        QTest::addColumn<FileStep>("step");
        const auto row = [](const char* name, FileStep step) { QTest::newRow(name) << step; };
        row("fileStateOf", [](const QString& db, const QString&) { QVERIFY(fileStateOf(db).has_value()); });
        row("checkDatabaseFile", [](const QString& db, const QString&) { db::checkDatabaseFile(db); });
        row("Database::open and close, read-only",
            [](const QString& db, const QString&) { db::Database::open(db, false, true)->close(); });
        row("Database::open and close, writable",
            [](const QString& db, const QString&) { db::Database::open(db)->close(); });
        row("CountPeople", [](const QString& db, const QString&) { QCOMPARE(CountPeople(db), 30); });
        row("countPeopleAnew", [](const QString& db, const QString&) { QCOMPARE(countPeopleAnew(db), 30); });
        row("FileOK", [](const QString& db, const QString&) { QVERIFY(DatabaseCheck().FileOK(db)); });
        row("planCopy", [](const QString& db, const QString&) { planCopy(db); });
        row("pageCopiesSinceCompaction",
            [](const QString& db, const QString&) { pageCopiesSinceCompaction(db); });
        row("compaction into rosttemp.mdb", [](const QString& db, const QString& folder) {
            db::Database::compact(db, folder + "/rosttemp.mdb", db::Flush::ByCaller);
        });
        row("page copy into rosttemp.mdb", [](const QString& db, const QString& folder) {
            db::Database::copyPages(db, folder + "/rosttemp.mdb", db::Flush::ByCaller);
        });
        row("the early copy, made and asked to serve", [](const QString& db, const QString& folder) {
            auto early = EarlyCopy::start(db, folder + "/rosttemp.mdb", plainFileOps());
            QVERIFY(early);
            QVERIFY(early->serves(db, planCopy(db)));
        });
        row("a copy set aside", [](const QString& db, const QString& folder) {
            QVERIFY(plainFileOps().copy(db, folder + "/roster-damaged-1.mdb"));
        });
        row("flushed to the disk", [](const QString& db, const QString&) { db::syncFile(db); });
        row("keyword index looked at", [](const QString& db, const QString&) { ensureKeywordIndex(db); });
        row("stored queries looked at", [](const QString& db, const QString&) { restoreStoredQueries(db); });
        row("name order index looked at",
            [](const QString& db, const QString&) { people::ensureNameOrderIndex(db); });
    }
    void writeLockOutlivesEveryFileStep() {
        QFETCH(FileStep, step);
        TempFolder data;
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, manyPeople(30));
        // So that the early copy is made.
        notePageCopiesSinceCompaction(roster, 0);
        {
            db::Connection writer(roster, db::Connection::Mode::ReadWrite);
            writer.exec("BEGIN IMMEDIATE");
            const auto [lockedRc, lockedSaid] = writeFromAnotherProcess(roster);
            QVERIFY2(lockedRc != 0 && lockedSaid.contains("locked"), qPrintable(lockedSaid));

            step(roster, data.path());
            if (QTest::currentTestFailed())
                return;

            const auto [rc, said] = writeFromAnotherProcess(roster);
            QVERIFY2(rc != 0 && said.contains("locked"),
                     qPrintable("another program wrote while this one held the write lock: " + said));
            writer.exec("ROLLBACK");
        }
        // The same write goes through once the lock is let go: the probe can write.
        const auto [rc, said] = writeFromAnotherProcess(roster);
        QVERIFY2(rc == 0, qPrintable(said));
    }

    // A shell that adds one person after another, each in a process of its
    // own that waits for the lock, all through a start: every person it was
    // told is committed is in roster.mdb afterwards, and the start neither
    // repairs nor restores the sound file.
    void writerDuringStartLosesNobody() {
        TempFolder program;
        TempFolder data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, manyPeople(3000));
        const QString stop = data.file("stop-writing");
        const QString script =
            QStringLiteral("i=0; while [ ! -e \"$2\" ]; do i=$((i+1)); "
                           "sqlite3 -cmd '.timeout 20000' \"$1\" \"INSERT INTO Data(LAST_NAME, FIRST_NAME) "
                           "VALUES('Writer', 'w$i');\" 2>/dev/null && echo \"w$i\"; done");
        QProcess writer;
        writer.start(QStringLiteral("bash"), {"-c", script, "writer", roster, stop});
        QVERIFY(writer.waitForStarted());
        // The start begins once the writer has committed its first person.
        QVERIFY(writer.waitForReadyRead(10000));

        ScriptedPrompter prompts;
        for (int start = 0; start < 2; ++start)
            QVERIFY(StartupSequence(program.path(), {}).run().has_value());

        writeFile(stop, "");
        QVERIFY(writer.waitForFinished(30000));
        QFile::remove(stop);
        const QStringList committed =
            QString::fromUtf8(writer.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!committed.isEmpty());

        QSet<QString> inRoster;
        for (const QStringList& row : allRows(roster))
            if (row.value(people::LAST_NAME) == "Writer")
                inRoster << row.value(people::FIRST_NAME);
        QStringList lost;
        for (const QString& name : committed)
            if (!inRoster.contains(name))
                lost << name;
        QVERIFY2(lost.isEmpty(), qPrintable(QString("%1 of %2 committed people are not in roster.mdb: %3")
                                                .arg(lost.size())
                                                .arg(committed.size())
                                                .arg(lost.join(' '))));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(setAsideFiles(data.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestKeptLocks)
#include "test_keptlocks.moc"
