// An index of Data that is a sound b-tree yet lists what the rows do not say
// passes a quick check; the start-up finds it on its copy and rebuilds it
// before the copy replaces anything.

#include "base/scriptedprompter.h"
#include "damagedfile.h"
#include "startupfixture.h"
#include "store/copymethod.h"
#include "store/engine/connection.h"
#include "store/engine/indexcheck.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

// The one entry of the PHONE index for 555-1234 reads 556-1234: the byte is
// changed inside the index's own page, the row keeps 555-1234.
void misspellPhoneIndexEntry(const QString& path) {
    const int pageSize = sqliteScalar(path, "PRAGMA page_size").toInt();
    const int root = sqliteScalar(path, "SELECT rootpage FROM sqlite_master WHERE name = 'PHONE'").toInt();
    QByteArray bytes = readAll(path);
    // SQLite numbers its pages from 1, so page N begins at (N - 1) * pageSize: with pages of 4096
    // bytes, root page 5 begins at byte 16384. Searching from there passes over a copy of the
    // number in an earlier page.
    const qsizetype start = qsizetype(root - 1) * pageSize;
    const qsizetype at = bytes.indexOf("555-1234", start);
    // The entry must lie in the root page itself, which holds while the index is small enough to
    // fit there. A failed check returns before the write, so the file stays as it was.
    QVERIFY(at >= start && at < start + pageSize);
    // Offset 2 is the third 5. One digit replaces another, so the length of the entry and the
    // layout of the page do not change.
    bytes[at + 2] = '6';
    writeFile(path, bytes);
}

// INDEXED BY makes the query fail rather than fall back on another plan. The count is read from
// the index entries without consulting the rows, so a misspelt entry shows here although its row
// is right.
int foundByPhoneIndex(const QString& path, const QString& phone) {
    return sqliteScalar(path,
                        QString("SELECT count(*) FROM Data INDEXED BY PHONE WHERE PHONE = '%1'").arg(phone))
        .toInt();
}

} // namespace

class TestIndexCheck : public QObject {
    Q_OBJECT
private slots:
    void findsAnIndexThatDisagrees_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound file") << false;
        QTest::newRow("one byte changed in the PHONE index") << true;
    }
    void findsAnIndexThatDisagrees() {
        QFETCH(bool, damaged);
        TempFolder data;
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, samplePeople());
        if (damaged)
            misspellPhoneIndexEntry(roster);
        // Must hold for the damaged file too: quick_check does not compare index entries with the
        // rows.
        QCOMPARE(sqliteScalar(roster, "PRAGMA quick_check").toString(), QString("ok"));
        db::Connection conn(roster, db::Connection::Mode::ReadOnly);
        const std::optional<QString> problem = db::indexDisagreement(conn, "Data");
        QCOMPARE(problem.has_value(), damaged);
        if (damaged)
            QVERIFY2(problem->contains("PHONE"), qPrintable(*problem));
    }

    void startRebuildsADamagedIndex_data() {
        QTest::addColumn<bool>("pageCopy");
        QTest::newRow("compaction") << false;
        QTest::newRow("page copy") << true;
    }
    void startRebuildsADamagedIndex() {
        QFETCH(bool, pageCopy);
        TempFolder program;
        TempFolder data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, samplePeople());
        // With a count of 0 noted, the start is expected to copy pages and raise it to 1; the
        // compaction case notes no count.
        if (pageCopy)
            notePageCopiesSinceCompaction(roster, 0);
        misspellPhoneIndexEntry(roster);
        QCOMPARE(foundByPhoneIndex(roster, "555-1234"), 0);

        ScriptedPrompter prompts;
        QVERIFY(StartupSequence(program.path(), {}).run().has_value());

        QCOMPARE(sqliteScalar(roster, "PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(foundByPhoneIndex(roster, "555-1234"), 1);
        // The misspelt entry has to be gone, not merely joined by the right one.
        QCOMPARE(foundByPhoneIndex(roster, "556-1234"), 0);
        QCOMPARE(prompts.messages, QStringList());
        if (pageCopy)
            QCOMPARE(pageCopiesSinceCompaction(roster), std::optional<int>(1));
    }
};

QTEST_GUILESS_MAIN(TestIndexCheck)
#include "test_indexcheck.moc"
