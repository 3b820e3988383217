// The backup of a start that copies its file page by page, put in place
// after the windows show: roster.mdb stays as the program found it and open,
// rostback.mdb becomes the checked copy, and a copy that fails leaves the
// old backup where it was.

#include "base/scriptedprompter.h"
#include "enginefixture.h"
#include "startupfixture.h"
#include "store/backupstreak.h"
#include "store/copymethod.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/filestate.h"
#include "store/keepbackup.h"
#include "store/latebackup.h"
#include "store/peopledb.h"
#include "store/startup.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QScopeGuard>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

const QString kPageCopy = QStringLiteral("copy pages roster.mdb rosttemp.mdb");

struct Folders {
    TempFolder program, data;
    QString roster = data.file("roster.mdb");
    QString backup = data.file("rostback.mdb");
    explicit Folders(int people = 600, bool noted = true) {
        writeSettings(program.path(), data.path());
        makePeopleDatabase(roster, manyPeople(people));
        if (noted)
            notePageCopiesSinceCompaction(roster, 0);
    }
    // A backup older than the file, told apart by its size.
    QList<QStringList> writeOldBackup() {
        makePeopleDatabase(backup, manyPeople(7));
        return allRows(backup);
    }
};

std::unique_ptr<LateBackup> startLeavingTheBackup(const Folders& f, FaultyOps& ops) {
    StartupSequence sequence(f.program.path(), {}, &ops);
    sequence.setBackupAfterWindow(true);
    if (!sequence.run())
        return nullptr;
    // Nothing is copied before the windows show.
    if (QFileInfo::exists(f.data.file("rosttemp.mdb")))
        return nullptr;
    return sequence.takeLateBackup();
}

} // namespace

class TestLateBackup : public QObject {
    Q_OBJECT
private slots:
    void theBackupFollowsTheStart() {
        Folders f;
        const QList<QStringList> before = allRows(f.roster);
        f.writeOldBackup();
        const std::optional<FileState> found = fileStateOf(f.roster);
        ScriptedPrompter prompts;
        FaultyOps ops;
        std::unique_ptr<LateBackup> late = startLeavingTheBackup(f, ops);
        QVERIFY(late);
        // The file the windows open is the one the program found.
        QCOMPARE(fileStateOf(f.roster), found);

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^rostback.mdb made by a page copy after"));
        QCOMPARE(late->finish(), std::nullopt);
        QVERIFY(late->ready());
        QCOMPARE(late->finish(), std::nullopt); // once only
        QCOMPARE(ops.log, QStringList({kPageCopy, "replace rosttemp.mdb rostback.mdb"}));
        QCOMPARE(allRows(f.backup), before);
        QCOMPARE(allRows(f.roster), before);
        QCOMPARE(pageCopiesSinceCompaction(f.backup), std::optional<int>(1));
        QCOMPARE(filesIn(f.data.path()), QStringList({"rostback.mdb", "roster.mdb"}));
        QVERIFY(prompts.messages.isEmpty());
    }

    // An edit while the copy is made lands in roster.mdb and either wholly
    // in the backup or not at all: the backup is one state of the file.
    void anEditWhileTheCopyIsMadeLeavesOneStateInTheBackup() {
        Folders f(3000);
        const QList<QStringList> before = allRows(f.roster);
        ScriptedPrompter prompts;
        FaultyOps ops;
        std::unique_ptr<LateBackup> late = startLeavingTheBackup(f, ops);
        QVERIFY(late);
        late->begin();
        {
            // As the window writes: on the engine's connection, which waits
            // while the copy reads.
            auto database = db::Database::open(f.roster);
            database->connection().exec("BEGIN");
            database->connection().exec("UPDATE Data SET CITY = 'Edited' WHERE ID = 5");
            database->connection().exec("UPDATE Data SET CITY = 'Edited' WHERE ID = 2900");
            database->connection().exec("COMMIT");
        }
        const QList<QStringList> after = allRows(f.roster);
        QVERIFY(after != before);
        const std::optional<QString> failure = late->finish();
        if (failure) {
            // The edit came between the look at the file and its copy.
            QVERIFY2(failure->contains("changed"), qPrintable(*failure));
            QVERIFY(!QFileInfo::exists(f.backup));
        } else {
            const QList<QStringList> backup = allRows(f.backup);
            QVERIFY(backup == before || backup == after);
        }
        QCOMPARE(allRows(f.roster), after);
        QVERIFY(!QFileInfo::exists(f.data.file("rosttemp.mdb")));
    }

    void aFailedCopyKeepsTheOldBackup_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the copy cannot be written") << "copy";
        QTest::newRow("the copy cannot be read") << "garbage";
        QTest::newRow("the copy lost a person") << "missing";
        QTest::newRow("the copy cannot replace the backup") << "replace";
        QTest::newRow("a repair's marker came since") << "marker";
    }
    void aFailedCopyKeepsTheOldBackup() {
        QFETCH(QString, fault);
        Folders f;
        const QList<QStringList> before = allRows(f.roster);
        const QList<QStringList> oldBackup = f.writeOldBackup();
        ScriptedPrompter prompts;
        FaultyOps ops;
        if (fault == "copy")
            ops.failing = QStringList{kPageCopy};
        if (fault == "garbage")
            ops.badCopy = FaultyOps::BadCopy::Garbage;
        if (fault == "missing")
            ops.badCopy = FaultyOps::BadCopy::MissingRows;
        if (fault == "replace")
            ops.failing = QStringList{"replace rosttemp.mdb rostback.mdb"};
        std::unique_ptr<LateBackup> late = startLeavingTheBackup(f, ops);
        QVERIFY(late);
        if (fault == "marker")
            QVERIFY(markBackupToKeep(f.data.path(), "a repair"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the backup was not refreshed"));
        if (fault == "missing")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the copy fails its check"));
        QVERIFY(late->finish().has_value());
        QCOMPARE(allRows(f.backup), oldBackup);
        QCOMPARE(allRows(f.roster), before);
        QVERIFY(!QFileInfo::exists(f.data.file("rosttemp.mdb")));
        QCOMPARE(missedBackups(f.data.path()), 1);
        QVERIFY(prompts.messages.isEmpty());
    }

    // A thread's stop flag ends its page copy and its check; a copy given
    // up leaves nothing behind.
    void aStopFlagEndsTheCopyAndTheCheck() {
        Folders f;
        const std::atomic<bool> stop{true};
        db::setThreadStopFlag(&stop);
        const auto reset = qScopeGuard([] { db::setThreadStopFlag(nullptr); });
        QVERIFY_THROWS_EXCEPTION(Error, db::Database::copyPages(f.roster, f.data.file("copy.mdb")));
        QVERIFY(!QFileInfo::exists(f.data.file("copy.mdb")));
        QVERIFY(db::Database::open(f.roster, false, true)->quickCheck() != QLatin1String("ok"));
        db::setThreadStopFlag(nullptr);
        QCOMPARE(db::Database::open(f.roster, false, true)->quickCheck(), QStringLiteral("ok"));
    }

    // The program's end gives up a copy still under way, or puts a finished
    // one in place; either way no copy is left and one good backup stays.
    void theEndGivesUpACopyUnderWay() {
        Folders f(3000);
        const QList<QStringList> before = allRows(f.roster);
        const QList<QStringList> oldBackup = f.writeOldBackup();
        ScriptedPrompter prompts;
        FaultyOps ops;
        std::unique_ptr<LateBackup> late = startLeavingTheBackup(f, ops);
        QVERIFY(late);
        late->begin();
        late->finishOrGiveUp();
        QVERIFY(late->finished());
        const QList<QStringList> backup = allRows(f.backup);
        QVERIFY(backup == oldBackup || backup == before);
        QCOMPARE(allRows(f.roster), before);
        QVERIFY(!QFileInfo::exists(f.data.file("rosttemp.mdb")));
        QVERIFY(prompts.messages.isEmpty());
    }

    // Only a page copy can wait; every other start rotates before run()
    // returns, as it always did.
    void otherStartsRotateAtOnce_data() {
        QTest::addColumn<QString>("folderState");
        QTest::newRow("no note: the start compacts") << "no note";
        QTest::newRow("many free pages") << "free pages";
        QTest::newRow("a repair's backup to keep") << "marker";
        QTest::newRow("a copy left at rosttemp.mdb") << "temp";
    }
    void otherStartsRotateAtOnce() {
        QFETCH(QString, folderState);
        Folders f(600, folderState != "no note");
        if (folderState == "free pages")
            sqliteExec(f.roster, "DELETE FROM Data WHERE ID > 150");
        if (folderState == "marker") {
            f.writeOldBackup();
            QVERIFY(markBackupToKeep(f.data.path(), "a repair"));
        }
        if (folderState == "temp")
            QVERIFY(QFile::copy(f.roster, f.data.file("rosttemp.mdb")));
        const QList<QStringList> before = allRows(f.roster);
        ScriptedPrompter prompts;
        FaultyOps ops;
        QVERIFY(!startLeavingTheBackup(f, ops));
        QCOMPARE(allRows(f.roster), before);
        QCOMPARE(allRows(f.backup), before);
        QVERIFY(!QFileInfo::exists(f.data.file("rosttemp.mdb")));
    }
};

QTEST_GUILESS_MAIN(TestLateBackup)
#include "test_latebackup.moc"
