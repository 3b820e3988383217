// The data-folder move killed with SIGKILL at 50 random moments, with the
// settings written as the configure window writes them when it closes:
// the folder tolva.ini names then holds every person, and the old folder is
// never emptied before the new one holds a checked copy.

#include "base/error.h"
#include "base/scriptedprompter.h"
#include "config/datamove.h"
#include "store/enginefixture.h"
#include "store/settings.h"
#include "store/startup.h"
#include "support/killedchild.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

constexpr int kKills = 50;
constexpr int kPeople = 3000;

} // namespace

class TestKilledMove : public QObject {
    Q_OBJECT

    TempFolder m_templates;

private slots:
    // The people file is built once and then copied for each round, which spares making 3000
    // people again for every kill.
    void initTestCase() { makePeopleDatabase(m_templates.file("roster.mdb"), manyPeople(kPeople)); }

    // Each round lays out the folders afresh, runs the move in a child that may be killed on the
    // way, and then judges only what is left on disk. One run without a kill is timed first, and
    // the schedule is made from that time.
    void moveKilledAnywhereKeepsEveryoneInTheFolderInUse() {
        TempFolder program, place;
        const QString oldFolder = place.file("old");
        const QString newFolder = place.file("new");
        const Settings before{"Ann Owner", 0, oldFolder, "", "", ""};
        // A round may leave files in either folder, and QFile::copy does not overwrite, so both
        // folders are emptied before the copies are laid down. tolva.ini is set back to the old
        // folder too.
        const auto prepare = [&] {
            QDir(oldFolder).removeRecursively();
            QDir(newFolder).removeRecursively();
            QDir().mkpath(oldFolder);
            QDir().mkpath(newFolder);
            QFile::copy(m_templates.file("roster.mdb"), oldFolder + "/roster.mdb");
            QFile::copy(m_templates.file("roster.mdb"), oldFolder + "/rostback.mdb");
            SaveSettings(before, program.path());
        };
        const auto move = [&] {
            ScriptedPrompter prompts;
            prompts.setNextAnswer(true); // "Move current data files to the new location?"
            // Works on a copy, so that before still names the old folder in the next round.
            Settings s = before;
            // The one hook filled here saves the settings in the middle of the move, while the old
            // files still exist; the next test checks that order.
            const DataMoveHooks hooks{
                {}, {}, {}, {}, {}, [&](const Settings& moved) { SaveSettings(moved, program.path()); },
                {}, {}};
            LockMove(newFolder, s, hooks);
            SaveSettings(s, program.path()); // the configure window closes
        };

        KillSchedule kills(timeUnkilled(prepare, move), kKills);
        while (kills.more()) {
            const ChildEnd end = kills.runNext(prepare, move);
            // A child that was not killed must have ended by itself with code 0. Any other code is
            // a failure of the move and not of the kill.
            QVERIFY2(end.killed || end.exitCode == 0, qPrintable(QString::number(end.exitCode)));
            const QString at = kills.lastMoment();

            // Never a moment with no sound copy of everyone.
            const bool oldHolds = integrityCheck(oldFolder + "/roster.mdb") == "ok" &&
                                  peopleIn(oldFolder + "/roster.mdb") == kPeople;
            // Either folder is enough, and between the copy and the removal of the old files both
            // may pass. The count alone would not do, so the file must pass the integrity check as
            // well.
            const bool newHolds = integrityCheck(newFolder + "/roster.mdb") == "ok" &&
                                  peopleIn(newFolder + "/roster.mdb") == kPeople;
            QVERIFY2(oldHolds || newHolds, qPrintable(at));

            // The next start, on the folder tolva.ini names, has everyone.
            startedAgainLater(oldFolder);
            startedAgainLater(newFolder);
            ScriptedPrompter prompts;
            const std::optional<Settings> started = StartupSequence(program.path(), {}).run();
            QVERIFY2(started.has_value(), qPrintable(at));
            // No answer was set, and the start must not need one: a killed move may not leave the
            // user with a question.
            QVERIFY2(prompts.questions.isEmpty(), qPrintable(at + ": " + prompts.questions.join(", ")));
            QCOMPARE(peopleIn(started->dataFolder + "/roster.mdb"), qint64(kPeople));
            // After a kill either folder may be the one in use, but a move that ran to its end
            // must have switched to the new one.
            if (!end.killed)
                QCOMPARE(started->dataFolder, newFolder);
        }
        // A round can end without a kill, so this makes sure that all 50 kills took place.
        QCOMPARE(kills.killedInside(), kKills);
    }

    void settingsThatCannotBeWrittenKeepTheOldFiles() {
        TempFolder place;
        const QString oldFolder = place.file("old");
        const QString newFolder = place.file("new");
        QDir().mkpath(oldFolder);
        QFile::copy(m_templates.file("roster.mdb"), oldFolder + "/roster.mdb");
        QFile::copy(m_templates.file("roster.mdb"), oldFolder + "/rostback.mdb");
        Settings settings{"Ann Owner", 0, oldFolder, "", "", ""};
        // Recorded inside the hook, because the order of saving and deleting can be seen only at
        // that moment. It stays false if the hook is never called.
        bool oldFileThereWhenSaved = false;
        const DataMoveHooks hooks{{},
                                  {},
                                  {},
                                  {},
                                  {},
                                  [&](const Settings& moved) {
                                      // On a mismatch QCOMPARE leaves only this lambda, but the
                                      // flag then stays false and the check after the move fails
                                      // too.
                                      QCOMPARE(moved.dataFolder, newFolder);
                                      oldFileThereWhenSaved = QFile::exists(oldFolder + "/roster.mdb");
                                      throw Error(Error::Code::Io, "Settings file cannot be written");
                                  },
                                  {},
                                  {}};
        ScriptedPrompter prompts;
        prompts.setNextAnswer(true);
        // The hook's exception must not come out of LockMove, which has to undo the copy and
        // report the failure itself.
        LockMove(newFolder, settings, hooks);
        QVERIFY(oldFileThereWhenSaved);
        QCOMPARE(peopleIn(oldFolder + "/roster.mdb"), qint64(kPeople));
        QCOMPARE(peopleIn(oldFolder + "/rostback.mdb"), qint64(kPeople));
        // The move did not happen: the copy is gone, the old folder in use.
        QVERIFY(!QFile::exists(newFolder + "/roster.mdb"));
        QCOMPARE(settings.dataFolder, oldFolder);
        QCOMPARE(prompts.messages.size(), 1);
        // The message has to name the folder where the data still is.
        QVERIFY2(prompts.messages[0].contains(oldFolder), qPrintable(prompts.messages[0]));
    }
};

QTEST_GUILESS_MAIN(TestKilledMove)
#include "test_killedmove.moc"
