// A data-folder move to a disk without room for the copy: "Error in copy!",
// the old folder stays the data folder with all its files, and no part of
// the copy is left in the new folder.

#include "base/scriptedprompter.h"
#include "config/datamove.h"
#include "store/enginefixture.h"
#include "store/settings.h"
#include "support/peoplefixture.h"
#include "support/smalldisk.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

class TestMoveFullDisk : public QObject {
    Q_OBJECT

private slots:
    void moveToAFullDiskKeepsTheOldFolder_data() {
        QTest::addColumn<int>("roomPercent"); // of the data file's size
        QTest::newRow("no room at all") << 0;
        QTest::newRow("room for half the copy") << 50;
        QTest::newRow("room for all but the last pages") << 95;
    }
    void moveToAFullDiskKeepsTheOldFolder() {
        QFETCH(int, roomPercent);
        SmallDisk disk(4096);
        if (!disk.mounted())
            QSKIP(SmallDisk::whyNot());
        TempFolder program, place;
        const QString oldFolder = place.path();
        makePeopleDatabase(oldFolder + "/roster.mdb", manyPeople(2000));
        QFile::copy(oldFolder + "/roster.mdb", oldFolder + "/rostback.mdb");
        const QList<QStringList> everyone = allRows(oldFolder + "/roster.mdb");
        const qint64 size = QFileInfo(oldFolder + "/roster.mdb").size();
        QVERIFY(size < disk.freeBytes());
        disk.fill(size * roomPercent / 100);
        const QString newFolder = disk.file("new");

        Settings settings{"Ann Owner", 0, oldFolder, "", "", ""};
        SaveSettings(settings, program.path());
        ScriptedPrompter prompts;
        prompts.setNextAnswer(true);
        const DataMoveHooks hooks{
            {}, {}, {}, {}, {}, [&](const Settings& moved) { SaveSettings(moved, program.path()); }, {}, {}};
        QCOMPARE(LockMove(newFolder, settings, hooks), MoveOutcome::CopyFailed);
        // The problem, the disk's own words for it, and what happens now.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].startsWith(kCopyError + "\r"), qPrintable(prompts.messages[0]));
        QVERIFY2(prompts.messages[0].contains("No space left on device"), qPrintable(prompts.messages[0]));
        QVERIFY2(prompts.messages[0].endsWith("The data stays in " + oldFolder + "."),
                 qPrintable(prompts.messages[0]));
        QCOMPARE(settings.dataFolder, oldFolder);
        QCOMPARE(LoadSettings(program.path())->dataFolder, oldFolder);
        QCOMPARE(allRows(oldFolder + "/roster.mdb"), everyone);
        QCOMPARE(allRows(oldFolder + "/rostback.mdb"), everyone);
        QCOMPARE(QDir(newFolder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // No to the move, and no room for a new data file: the user learns the
    // disk is full, not that a folder should be made writable, and nothing
    // changes.
    void newFileOnAFullDiskSaysTheDiskIsFull() {
        SmallDisk disk(4096);
        if (!disk.mounted())
            QSKIP(SmallDisk::whyNot());
        TempFolder program, place;
        const QString oldFolder = place.path();
        makePeopleDatabase(oldFolder + "/roster.mdb", manyPeople(10));
        disk.fill(0);
        const QString newFolder = disk.file("new");
        QDir().mkpath(newFolder);
        Settings settings{"Ann Owner", 0, oldFolder, "", "", ""};
        ScriptedPrompter prompts;
        prompts.setNextAnswer(false);
        QStringList loaded;
        const DataMoveHooks hooks{{}, {}, [&] { loaded << settings.dataFolder; },
                                  {}, {}, [&](const Settings& s) { SaveSettings(s, program.path()); },
                                  {}, {}};
        QCOMPARE(LockMove(newFolder, settings, hooks), MoveOutcome::Refused);
        QCOMPARE(prompts.messages, QStringList{"A new data file cannot be made in " + newFolder +
                                               "\rThe disk is full.\rThe data stays in " + oldFolder + "."});
        QCOMPARE(settings.dataFolder, oldFolder);
        QCOMPARE(loaded, QStringList{oldFolder});
        QCOMPARE(QDir(newFolder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestMoveFullDisk)
#include "test_movefulldisk.moc"
