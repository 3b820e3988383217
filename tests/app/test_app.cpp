/*
 * Tests the command seam by itself and then the application behind a main window rig. A test that
 * needs people adds them to the rig before open(), then compares the boxes, the current group or
 * the messages the prompter recorded. Commands are replaced through define(), so that a menu item
 * can be triggered and observed without running the real command.
 */
#include "app/app.h"
#include "base/commandseam.h"
#include "store/engine/connection.h"
#include "support/mainwindowrig.h"

#include <QAction>

using namespace tolva;

// The composition root as the later subsystems use it: the command seam, the
// person shown, and the move to another data folder.
class TestApp : public QObject {
    Q_OBJECT
private slots:
    // The result of run() tells whether a command was there. Defining an empty function takes the
    // command away again, so the last run() is refused and the count stays 1.
    void seamRunsOnlyWhatIsDefined() {
        CommandSeam seam;
        int runs = 0;
        QVERIFY(!seam.run("mlabs"));
        seam.define("mlabs", [&] { ++runs; });
        QVERIFY(seam.isDefined("mlabs"));
        QVERIFY(seam.run("mlabs"));
        QCOMPARE(runs, 1);
        seam.define("mlabs", {});
        QVERIFY(!seam.run("mlabs"));
        QCOMPARE(runs, 1);
    }

    // Each row pairs a control with the command it must start. The two share a name except in the
    // last row, where a click on the picture starts the same command as the menu item mprnenv.
    void menuItemsRunTheirCommand_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("command");
        for (const char* name : {"mimport", "mexport", "mchdef", "mconfig", "prninfo", "mprnenv", "mprefs",
                                 "mlabs", "mprntele", "mchaddr", "mabout"})
            QTest::newRow(name) << name << name;
        QTest::newRow("Picture1 prints the envelope") << "Picture1"
                                                      << "mprnenv";
    }
    void menuItemsRunTheirCommand() {
        QFETCH(QString, control);
        QFETCH(QString, command);
        test::MainWindowRig rig;
        rig.people.add("Adams");
        QVERIFY(rig.open());
        QStringList ran;
        rig.application.commands().define(command, [&] { ran << command; });
        if (control.startsWith("Picture"))
            QTest::mouseClick(rig.w().Picture(1), Qt::LeftButton);
        else
            rig.w().menuItem(control)->trigger();
        // Comparing the whole list also catches a command that ran twice.
        QCOMPARE(ran, QStringList{command});
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    // A sync changes people under the window: afterwards no box may hold
    // a value the file no longer has, or the next move would write it back.
    void showPeopleAgainReadsTheFileAfresh_data() {
        QTest::addColumn<QString>("keyword");
        QTest::newRow("the whole table") << "";
        QTest::newRow("a keyword group") << "cruz";
    }
    void showPeopleAgainReadsTheFileAfresh() {
        QFETCH(QString, keyword);
        test::MainWindowRig rig;
        const qlonglong id = rig.people.add({{"LAST_NAME", "Cruz"}, {"CITY", "Austin"}});
        QVERIFY(rig.open());
        // With the keyword "cruz" the group is reported as "*CRUZ*" further down; without one it
        // stays "*".
        if (!keyword.isEmpty())
            rig.application.reTOLVA(keyword);
        QCOMPARE(rig.box(9)->text(), QString("Austin"));
        {
            // A second connection plays the part of the sync and changes the file past the window.
            // The scope closes it before the people are read again.
            db::Connection other(rig.people.databasePath(), db::Connection::Mode::ReadWrite);
            other.exec(
                QStringLiteral("UPDATE Data SET CITY = 'Houston', NOTES = 'On the server: City: Dallas'"));
        }
        rig.application.showPeopleAgain();
        QCOMPARE(rig.currentId(), id);
        QCOMPARE(rig.box(9)->text(), QString("Houston"));
        QCOMPARE(rig.w().Text15()->toPlainText(), QString("On the server: City: Dallas"));
        QCOMPARE(rig.application.CurrentGroup(), keyword.isEmpty() ? QString("*") : QString("*CRUZ*"));
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    void aFailingCommandIsReportedAndTheWindowStays() {
        test::MainWindowRig rig;
        QVERIFY(rig.open());
        // The error is thrown while the menu item is triggered and must end as one message with
        // its own text, without closing the window.
        rig.application.commands().define("mexport", [] { throw Error(Error::Code::Io, "Disk full"); });
        rig.w().menuItem("mexport")->trigger();
        QCOMPARE(rig.prompter.messages, QStringList{"Disk full"});
        QVERIFY(rig.w().isVisible());
    }

    void personFieldsAreWhatTheBoxesHold() {
        test::MainWindowRig rig;
        const qint64 referrer = rig.people.add("Adams", "Ann");
        const qint64 id = rig.people.add(
            {{people::LAST_NAME, "Baker"}, {people::PHONE, "555-1234"}, {people::REFERRED, referrer}});
        QVERIFY(rig.open());
        rig.w().roster().GoNext();
        rig.box(5)->setText("Typed Ltd"); // not stored yet
        const QStringList fields = rig.application.personFields();
        QCOMPARE(fields.size(), int(people::FieldCount));
        QCOMPARE(fields[people::ID], QString::number(id));
        QCOMPARE(fields[people::LAST_NAME], QString("Baker"));
        // Baker was added without a company, so this text can have come from the box alone. The ID
        // and the referrer are given as decimal text.
        QCOMPARE(fields[people::COMPANY], QString("Typed Ltd"));
        QCOMPARE(fields[people::PHONE], QString("555-1234"));
        QCOMPARE(fields[people::REFERRED], QString::number(referrer));
        QCOMPARE(fields[people::NOTES], QString());
    }

    void keywordAndGroupFollowTheMainWindow() {
        test::MainWindowRig rig;
        rig.people.add("Smith");
        rig.people.add("Jones");
        QVERIFY(rig.open());
        // No key press follows: shownGroup() must already report the typed keyword, in capitals
        // between asterisks.
        rig.w().TolvaBox()->setText("smith");
        QCOMPARE(rig.application.shownGroup(), QString("*SMITH*"));
        QCOMPARE(rig.application.CurrentGroup(), QString("*SMITH*"));
        rig.application.reTOLVAall();
        QCOMPARE(rig.application.CurrentGroup(), QString("*"));
        QCOMPARE(rig.w().TolvaBox()->text(), QString("<all>"));
    }

    void reloadOnAnotherDataFolderKeepsTheProgramRunning() {
        test::MainWindowRig rig;
        rig.people.add("Adams");
        QVERIFY(rig.open());
        // Loads the Find window first, so that the reload has a second window to deal with;
        // frmFind() must still give one afterwards.
        rig.loadFind();
        test::PeopleFixture other;
        other.add("Young");
        other.add("Zane");
        rig.application.reloadOnDataFolder(other.folder());
        QVERIFY(!rig.app().endRequested);
        QVERIFY(!rig.app().DataMoveInProgress);
        QCOMPARE(rig.application.dataFolder(), other.folder());
        QVERIFY(rig.application.frmFind());
        QVERIFY(QTest::qWaitForWindowActive(rig.application.mainWindow()));
        // The first folder holds one person and the other two, so 2 and "Young" show that the new
        // file is read.
        QCOMPARE(rig.w().state().TotalCount, 2);
        QCOMPARE(rig.box(2)->text(), QString("Young"));
    }
};

// TestApp uses Q_OBJECT in a source file, so moc's output for it has to be included after the
// class.
QTEST_MAIN(TestApp)
#include "test_app.moc"
