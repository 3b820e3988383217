// The start-up and the settings on a disk with no room left: the start goes
// on with every person in a sound file, a settings file that cannot be
// written says so and keeps its old lines.

#include "base/error.h"
#include "base/scriptedprompter.h"
#include "enginefixture.h"
#include "store/copymethod.h"
#include "store/peopledb.h"
#include "store/settings.h"
#include "store/startup.h"
#include "support/killedchild.h"
#include "support/peoplefixture.h"
#include "support/smalldisk.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::test;

// Both tests need a small disk of their own that can be filled up, and skip with a reason where it
// cannot be mounted.
class TestDiskFull : public QObject {
    Q_OBJECT

private slots:
    void startupOnAFullDiskKeepsEveryone_data() {
        QTest::addColumn<bool>("pageCopy");
        QTest::addColumn<qint64>("roomLeft");
        for (const bool pageCopy : {false, true}) {
            const char* how = pageCopy ? "page copy" : "compaction";
            QTest::addRow("%s, no room at all", how) << pageCopy << qint64(0);
            QTest::addRow("%s, room for the journal, not for the copy", how) << pageCopy << qint64(16 * 1024);
            // The size of the file is not known while the rows are made, so -2 is a marker that
            // the test replaces by half the size of the finished roster.mdb.
            QTest::addRow("%s, room for half the copy", how)
                << pageCopy << qint64(-2); // half the file's size
        }
    }
    void startupOnAFullDiskKeepsEveryone() {
        QFETCH(bool, pageCopy);
        QFETCH(qint64, roomLeft);
        SmallDisk disk(2048);
        if (!disk.mounted())
            QSKIP(SmallDisk::whyNot());
        TempFolder program;
        SaveSettings(Settings{"Ann Owner", 0, disk.path(), "", "", ""}, program.path());
        makePeopleDatabase(disk.file("roster.mdb"), manyPeople(1500));
        // A note of 0 page copies makes the next start copy page by page; a file without a note is
        // compacted.
        if (pageCopy)
            notePageCopiesSinceCompaction(disk.file("roster.mdb"), 0);
        // One person in the old backup against 1500 in the data file, so a count tells whether the
        // backup was replaced.
        makePeopleDatabase(disk.file("rostback.mdb"), {person("Old backup")});
        const QList<QStringList> everyone = allRows(disk.file("roster.mdb"));
        // fill takes the room to leave free, not the amount to write, and comes last because
        // everything above needs space.
        disk.fill(roomLeft == -2 ? QFileInfo(disk.file("roster.mdb")).size() / 2 : roomLeft);

        ScriptedPrompter prompts;
        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(integrityCheck(disk.file("roster.mdb")), QStringLiteral("ok"));
        QCOMPARE(allRows(disk.file("roster.mdb")), everyone);
        // A copy that ran out of room must not stay behind as a partial file.
        QVERIFY(!QFile::exists(disk.file("rosttemp.mdb")));
        QCOMPARE(peopleIn(disk.file("rostback.mdb")), qint64(1)); // the rotation waits for room

        disk.unfill();
        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QCOMPARE(allRows(disk.file("roster.mdb")), everyone);
        QCOMPARE(allRows(disk.file("rostback.mdb")), everyone);
        // The failed start has not been counted: the page copy that succeeded now is the first
        // since the note of 0, while a compaction sets the count to 0.
        QCOMPARE(pageCopiesSinceCompaction(disk.file("roster.mdb")), std::optional<int>(pageCopy ? 1 : 0));
    }

    void settingsOnAFullDiskSayWhyAndKeepTheOldLines() {
        SmallDisk disk(256);
        if (!disk.mounted())
            QSKIP(SmallDisk::whyNot());
        const Settings old{"Ann Owner", 1, "/data/old", "1 Main St", "", "Springfield"};
        SaveSettings(old, disk.path());
        const QByteArray before = readAll(disk.file("tolva.ini"));
        disk.fill(0);

        Settings changed = old;
        // 3000 characters make the new file far larger than the old one, so it cannot fit into
        // space already taken.
        changed.returnAddressLine2 = QString(3000, 'x');
        try {
            SaveSettings(changed, disk.path());
            QFAIL("a save on a full disk reported success");
        } catch (const Error& e) {
            QVERIFY2(e.message().startsWith("Settings file cannot be written"), qPrintable(e.message()));
        }
        QCOMPARE(readAll(disk.file("tolva.ini")), before);
        // The pattern and the hidden files are there to catch a half-written temporary file left
        // beside the settings.
        QCOMPARE(QDir(disk.path()).entryList({"tolva.ini*"}, QDir::Files | QDir::Hidden),
                 QStringList{"tolva.ini"});
    }
};

QTEST_GUILESS_MAIN(TestDiskFull)
#include "test_diskfull.moc"
