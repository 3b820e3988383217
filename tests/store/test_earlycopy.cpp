// The page copy the start-up makes while it checks the file: made only when
// it can serve, used only while the file is as it was copied, and never left
// behind or taken for a copy of the people when the file fails its check.

#include "base/scriptedprompter.h"
#include "enginefixture.h"
#include "startupfixture.h"
#include "store/copymethod.h"
#include "store/earlycopy.h"
#include "store/peopledb.h"
#include "store/startup.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

// The line that the operations' log gets for a page copy; the tests count it to learn how many
// copies were made.
const QString kPageCopy = QStringLiteral("copy pages roster.mdb rosttemp.mdb");

// A people file whose next start copies it page by page.
void makeCopiedFile(const QString& path, int people) {
    makePeopleDatabase(path, manyPeople(people));
    // Without this note the next start would compact the file and no early copy would be made.
    notePageCopiesSinceCompaction(path, 0);
}

QString storedReferText(const QString& path) {
    return db::Database::open(path, false, true)->queryDef(QStringLiteral("REFER")).sql();
}

} // namespace

// Covers the early copy by itself first, through start, wait and serves, and then as part of whole
// start-ups, where the operations' log and the files left in the folder tell whether it was used,
// replaced or dropped.
class TestEarlyCopy : public QObject {
    Q_OBJECT
private slots:
    void madeOnlyWhenItCanServe_data() {
        QTest::addColumn<QString>("folderState");
        QTest::addColumn<bool>("made");
        QTest::newRow("a page copy is due") << "" << true;
        QTest::newRow("no note: the start compacts") << "no note" << false;
        QTest::newRow("a file at rosttemp.mdb may be the only copy") << "temp" << false;
        QTest::newRow("a journal beside the file: a check plays it back") << "-journal" << false;
        QTest::newRow("a write-ahead log beside the file") << "-wal" << false;
        QTest::newRow("no data file") << "no file" << false;
    }
    void madeOnlyWhenItCanServe() {
        QFETCH(QString, folderState);
        QFETCH(bool, made);
        TempFolder data;
        const QString roster = data.file("roster.mdb");
        const QString temp = data.file("rosttemp.mdb");
        if (folderState == "no note")
            makePeopleDatabase(roster, manyPeople(20));
        else if (folderState != "no file")
            makeCopiedFile(roster, 20);
        if (folderState == "temp")
            writeFile(temp, "an earlier start's copy");
        // These states are the suffix itself: "-journal" puts an empty roster.mdb-journal beside
        // the data file. Its being there is enough to hold the copy back.
        if (folderState.startsWith('-'))
            writeFile(roster + folderState, "");

        FaultyOps ops;
        std::unique_ptr<EarlyCopy> copy = EarlyCopy::start(roster, temp, ops);
        // start returns null when no copy is to be made, so the pointer is the answer to the row's
        // question.
        QCOMPARE(bool(copy), made);
        if (copy) {
            // The copy can be looked at once wait has returned. Its outcome holds the findings of
            // the check as well as the plan, where the count goes from the noted 0 to 1.
            const EarlyCopy::Outcome& outcome = copy->wait();
            QVERIFY2(outcome.made, qPrintable(outcome.failure));
            QCOMPARE(outcome.findings.check, QStringLiteral("ok"));
            QCOMPARE(outcome.findings.people, 20);
            QCOMPARE(outcome.plan.pageCopiesAfter, 1);
            QCOMPARE(pageCopiesSinceCompaction(temp), std::optional<int>(1));
            QCOMPARE(allRows(temp), allRows(roster));
        }
        // In the refused cases the log is empty: no file operation was even tried.
        QCOMPARE(ops.log, made ? QStringList{kPageCopy} : QStringList{});
        if (folderState == "temp") {
            QFile left(temp);
            QVERIFY(left.open(QIODevice::ReadOnly));
            QCOMPARE(left.readAll(), QByteArray("an earlier start's copy"));
        }
    }

    void servesOnlyTheFileItCopied_data() {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("serves");
        QTest::newRow("nothing changed") << "" << true;
        QTest::newRow("a commit by another program") << "commit" << false;
        QTest::newRow("another file put in its place") << "replaced" << false;
        QTest::newRow("a plan with another count") << "plan" << false;
    }
    void servesOnlyTheFileItCopied() {
        QFETCH(QString, since);
        QFETCH(bool, serves);
        TempFolder data;
        const QString roster = data.file("roster.mdb");
        makeCopiedFile(roster, 20);
        std::unique_ptr<EarlyCopy> copy = EarlyCopy::start(roster, data.file("rosttemp.mdb"), plainFileOps());
        QVERIFY(copy);
        // Waits before the file is touched, so that the change falls after the copy and not into
        // the middle of it.
        copy->wait();
        // Planned before anything changes, so that each row differs from the copied state in one
        // respect.
        CopyPlan plan = planCopy(roster);
        if (since == "commit")
            sqliteExec(roster, "UPDATE Data SET CITY = 'Later' WHERE ID = 3");
        if (since == "replaced") {
            // The replacement has the same bytes as the original, so content alone cannot tell
            // them apart; the file's identity has to count too.
            QVERIFY(QFile::copy(roster, data.file("other.mdb")));
            QVERIFY(QFile::remove(roster));
            QVERIFY(QFile::rename(data.file("other.mdb"), roster));
        }
        // The copy was made with a count of 1 and the plan now says 2, so its stored note would be
        // wrong.
        if (since == "plan")
            plan.pageCopiesAfter += 1;
        if (!serves)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^the copy made while the file was checked"));
        QCOMPARE(copy->serves(roster, plan), serves);
    }

    // The upkeep after the check writes the stored queries again; the copy
    // made before it lacks that write and must not become roster.mdb.
    void aStartWhoseUpkeepWritesCopiesAgain() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makeCopiedFile(roster, 30);
        // A valid query, but not the text that the start-up wants for REFER, which is what makes
        // the upkeep write.
        sqliteExec(roster, "UPDATE tolva_queries SET sql = 'SELECT Data.ID FROM Data;' WHERE name = 'REFER'");
        const QList<QStringList> before = allRows(roster);

        ScriptedPrompter prompts;
        FaultyOps ops;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stored queries written again"));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^the copy made while the file was checked is not used"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^rosttemp.mdb made by a page copy \\("));
        QVERIFY(StartupSequence(program.path(), {}, &ops).run().has_value());
        // One copy made during the check and thrown away, one made after the upkeep's write.
        QCOMPARE(ops.log.count(kPageCopy), 2);
        QCOMPARE(storedReferText(roster), people::kReferSql);
        QCOMPARE(allRows(roster), before);
        // rosttemp.mdb is gone: the second copy took its place as roster.mdb and the old file
        // became the backup.
        QCOMPARE(filesIn(data.path()), QStringList({"rostback.mdb", "roster.mdb"}));
        QVERIFY(prompts.messages.isEmpty());
    }

    void aSoundStartUsesTheCopy() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makeCopiedFile(roster, 30);
        const QList<QStringList> before = allRows(roster);

        ScriptedPrompter prompts;
        FaultyOps ops;
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression("^rosttemp.mdb made by a page copy while the file was checked"));
        QVERIFY(StartupSequence(program.path(), {}, &ops).run().has_value());
        // A single copy in the log means that the early one was used and no second one was needed.
        QCOMPARE(ops.log.count(kPageCopy), 1);
        QCOMPARE(allRows(roster), before);
        QCOMPARE(allRows(data.file("rostback.mdb")), before);
        QCOMPARE(pageCopiesSinceCompaction(roster), std::optional<int>(1));
        QCOMPARE(filesIn(data.path()), QStringList({"rostback.mdb", "roster.mdb"}));
    }

    // A file that fails its check is repaired; the copy of the damaged file
    // goes before the repair begins, so it is neither left behind nor taken
    // for the copy an interrupted start left.
    void aFileThatFailsItsCheckDropsTheCopy() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makeCopiedFile(roster, 400);
        // Planned as a page copy both before and after the damage; otherwise no early copy would
        // start and there would be nothing to drop.
        QVERIFY(planCopy(roster).method == CopyMethod::PageCopy);
        // The table's own size rule would refuse this value, so its checks are switched off for
        // this connection. The pages stay sound and just the content breaks a rule.
        sqliteExec(roster,
                   "PRAGMA ignore_check_constraints = ON; UPDATE Data SET STATE = 'TOO LONG' WHERE ID = 7");
        QVERIFY(planCopy(roster).method == CopyMethod::PageCopy);

        ScriptedPrompter prompts;
        FaultyOps ops;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("longer than its field"));
        const std::optional<Settings> started = StartupSequence(program.path(), {}, &ops).run();
        QVERIFY(started.has_value());
        // Position 1 leaves room for one entry before the removal, the page copy itself, so no
        // other logged operation comes in between.
        QVERIFY2(ops.log.indexOf("remove rosttemp.mdb") == 1, qPrintable(ops.log.join(", ")));
        for (const QString& message : prompts.messages)
            QVERIFY2(!message.contains("rosttemp"), qPrintable(message));
        QVERIFY(!QFileInfo::exists(data.file("rosttemp.mdb")));
        // The repair must leave a file that passes the same check from the start.
        QCOMPARE(DatabaseCheck().FileOK(roster), true);
    }
};

QTEST_GUILESS_MAIN(TestEarlyCopy)
#include "test_earlycopy.moc"
