// Export and import on a disk that fills up: the export over an earlier
// file leaves that file as it was and no part of the new one; the import
// asks its error question, and what it committed is a sound file with every
// person it counted.

#include "base/scriptedprompter.h"
#include "exchange/csvexport.h"
#include "exchange/importfile.h"
#include "store/enginefixture.h"
#include "store/peopledb.h"
#include "support/peoplefixture.h"
#include "support/smalldisk.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

QStringList filesIn(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("filler"));
    return files;
}

} // namespace

class TestExchangeFullDisk : public QObject {
    Q_OBJECT

private slots:
    void exportToAFullDiskKeepsTheEarlierFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("room"); // kilobytes left free
        QTest::newRow("comma-separated, no room") << "people.csv" << 0;
        QTest::newRow("comma-separated, room for a part") << "people.csv" << 64;
        QTest::newRow("vCard, room for a part") << "people.vcf" << 64;
    }
    void exportToAFullDiskKeepsTheEarlierFile() {
        QFETCH(QString, name);
        QFETCH(int, room);
        SmallDisk disk(2048);
        if (!disk.mounted())
            QSKIP(SmallDisk::whyNot());
        TempFolder data;
        const QString database = people::databasePath(data.path());
        makePeopleDatabase(database, manyPeople(3000));
        const QString target = disk.file(name);
        const QByteArray earlier = "the earlier export\r\n";
        writeFile(target, earlier);
        disk.fill(qint64(room) * 1024);

        ScriptedPrompter prompts;
        prompts.setNextInput(target);
        exchange::PrintToFile(QStringLiteral("*"), data.path());
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].startsWith("The export could not be written: No space left on device\r"),
                 qPrintable(prompts.messages[0]));
        QVERIFY(prompts.messages[0].endsWith("\r" + target + " was left as it was"));
        QCOMPARE(readAll(target), earlier);
        QCOMPARE(filesIn(disk.path()), QStringList{name});
        // With room again the same export goes through.
        disk.unfill();
        QCOMPARE(exchange::exportToFile(database, QStringLiteral("*"), target).people, 3000);
    }

    void importOntoAFullDiskKeepsWhatItCommitted_data() {
        QTest::addColumn<bool>("abort"); // the answer to "Abort the import?"
        QTest::newRow("Yes: abandoned at the first failure") << true;
        QTest::newRow("No: goes on to the end of the file") << false;
    }
    void importOntoAFullDiskKeepsWhatItCommitted() {
        QFETCH(bool, abort);
        SmallDisk disk(1536);
        if (!disk.mounted())
            QSKIP(SmallDisk::whyNot());
        TempFolder elsewhere;
        const QString source = elsewhere.file("source.mdb");
        makePeopleDatabase(source, manyPeople(8000));
        const QString csv = elsewhere.file("people.csv");
        exchange::exportToFile(source, QStringLiteral("*"), csv);
        const QString database = disk.file("roster.mdb");
        makePeopleDatabase(database, manyPeople(100));
        // Room for some of the people but nowhere near all of them.
        disk.fill(256 * 1024);

        ScriptedPrompter prompts; // unqueued questions are answered No
        if (abort)
            prompts.setNextAnswer(true);
        const exchange::ImportOutcome outcome = exchange::importFile(database, csv);
        QCOMPARE(outcome.abandoned, abort);
        QVERIFY(!prompts.questions.isEmpty());
        if (abort)
            QCOMPARE(prompts.questions.size(), 1);
        for (const QString& q : prompts.questions)
            QVERIFY2(q.startsWith("Error loading at ") && q.endsWith("\rAbort the import?"), qPrintable(q));
        QCOMPARE(prompts.questionTitles.first(), QStringLiteral("IMPORT ERROR"));
        QVERIFY(outcome.stored < 8000);

        QVERIFY(!QFile::exists(database + "-journal"));
        QCOMPARE(sqliteScalar(database, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(CountPeople(database), 100 + outcome.stored);
        DatabaseCheck check;
        QVERIFY(check.FileOK(database));
    }
};

QTEST_GUILESS_MAIN(TestExchangeFullDisk)
#include "test_exchangefulldisk.moc"
