// How the start-up makes rosttemp.mdb: page for page while the file has
// little to give back, however many starts did so before; compacted when it
// has, and when its history is unknown. Either way the rotation ends as it
// always did.

#include "base/scriptedprompter.h"
#include "enginefixture.h"
#include "startupfixture.h"
#include "store/copymethod.h"
#include "store/peopledb.h"
#include "store/startup.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

const QString kCompaction = QStringLiteral("compact roster.mdb rosttemp.mdb");
const QString kPageCopy = QStringLiteral("copy pages roster.mdb rosttemp.mdb");

// The file's note as text, "none" when it has none.
void writeNote(const QString& path, const QString& note) {
    if (note != QLatin1String("none"))
        db::Database::open(path)->setProperty(kPageCopiesProperty, note);
}

} // namespace

class TestCopyMethod : public QObject {
    Q_OBJECT
private slots:
    void theFileSaysHowItIsCopied_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("manyFreePages");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("noteAfter");
        QTest::newRow("no note: a file of unknown history is compacted")
            << "none" << false << kCompaction << 0;
        QTest::newRow("compacted the start before") << "0" << false << kPageCopy << 1;
        QTest::newRow("nine page copies in a row: the tenth start copies too")
            << "9" << false << kPageCopy << 10;
        QTest::newRow("a note that is no count") << "soon" << false << kCompaction << 0;
        QTest::newRow("a negative note") << "-2" << false << kCompaction << 0;
        QTest::newRow("a note at the top of the count") << "2147483647" << false << kPageCopy << 1;
        QTest::newRow("many free pages") << "0" << true << kCompaction << 0;
        QTest::newRow("many free pages after many page copies") << "40" << true << kCompaction << 0;
    }
    void theFileSaysHowItIsCopied() {
        QFETCH(QString, note);
        QFETCH(bool, manyFreePages);
        QFETCH(QString, step);
        QFETCH(int, noteAfter);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, manyPeople(600));
        if (manyFreePages)
            sqliteExec(roster, "DELETE FROM Data WHERE ID > 150");
        writeNote(roster, note);
        const db::Database::PageUse use = db::Database::open(roster, false, true)->pageUse();
        QCOMPARE(use.freePages >= kFreeShareWorthCompacting * double(use.pages), manyFreePages);
        const QList<QStringList> before = allRows(roster);

        ScriptedPrompter prompts;
        FaultyOps ops;
        const bool pageCopy = step == kPageCopy;
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^rosttemp.mdb made by " +
                                                           describe(pageCopy ? CopyMethod::PageCopy
                                                                             : CopyMethod::Compaction)));
        QVERIFY(StartupSequence(program.path(), {}, &ops).run().has_value());
        QVERIFY2(ops.log.contains(step), qPrintable(ops.log.join(", ")));
        QVERIFY2(!ops.log.contains(pageCopy ? kCompaction : kPageCopy), qPrintable(ops.log.join(", ")));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(pageCopiesSinceCompaction(roster), std::optional<int>(noteAfter));
        QCOMPARE(allRows(roster), before);
        QCOMPARE(allRows(data.file("rostback.mdb")), before);
        QCOMPARE(filesIn(data.path()), QStringList({"rostback.mdb", "roster.mdb"}));
        // A page copy keeps the free pages, a compaction gives them back.
        QCOMPARE(db::Database::open(roster, false, true)->pageUse().freePages, pageCopy ? use.freePages : 0);
    }

    // After its first compaction, a file without free pages is only copied
    // page by page (a failed start counts nothing: its copy never takes the
    // database's place); the start after people were removed compacts.
    void onlyFreePagesBringACompaction() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, manyPeople(600));
        QString methods;
        for (int start = 0; start < 14; ++start) {
            ScriptedPrompter prompts;
            FaultyOps ops;
            if (start == 5)
                ops.failing = QStringList{"rename rosttemp.mdb roster.mdb"};
            if (start == 12)
                sqliteExec(roster, "DELETE FROM Data WHERE ID > 150");
            QVERIFY(StartupSequence(program.path(), {}, &ops).run().has_value());
            methods += ops.log.contains(kCompaction) ? 'C' : ops.log.contains(kPageCopy) ? 'p' : '?';
        }
        QCOMPARE(methods, QStringLiteral("CpppppppppppCp"));
        QCOMPARE(pageCopiesSinceCompaction(roster), std::optional<int>(1));
    }

    // Free pages under 5% of the pages are not worth a rebuild; 5% are.
    void theShareOfFreePagesDecides_data() {
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<qint64>("freePages");
        QTest::addColumn<bool>("pageCopy");
        QTest::newRow("no free page") << qint64(1000) << qint64(0) << true;
        QTest::newRow("just under 5%") << qint64(1000) << qint64(49) << true;
        QTest::newRow("exactly 5%") << qint64(1000) << qint64(50) << false;
        QTest::newRow("a small file, one free page of 15") << qint64(15) << qint64(1) << false;
        QTest::newRow("no pages at all") << qint64(0) << qint64(0) << false;
    }
    void theShareOfFreePagesDecides() {
        QFETCH(qint64, pages);
        QFETCH(qint64, freePages);
        QFETCH(bool, pageCopy);
        const CopyPlan plan = planCopy(db::Database::PageUse{pages, freePages}, 3);
        QCOMPARE(plan.method == CopyMethod::PageCopy, pageCopy);
        QCOMPARE(plan.pageCopiesAfter, pageCopy ? 4 : 0);
    }
};

QTEST_GUILESS_MAIN(TestCopyMethod)
#include "test_copymethod.moc"
