#include "app/configcommands.h"
#include "config/datamove.h"
#include "config/returnaddress.h"
#include "config/ui/folderlist.h"
#include "config/ui/frmflags.h"
#include "store/datafolderlock.h"
#include "store/ui/splashwindow.h"
#include "support/mainwindowrig.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace tolva;
using namespace tolva::test;

namespace {

ConfigCommands* configOf(App& app) {
    return app.findChild<ConfigCommands*>();
}

QStringList settingsLines(const QString& programFolder) {
    QFile f(programFolder + "/tolva.ini");
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll()).split("\r\n");
}

// Opens the configure window from the real menu item of the main window.
FrmFlags* openFromMenu(MainWindowRig& rig) {
    rig.w().menuItem("mconfig")->trigger();
    FrmFlags* w = configOf(rig.application)->frmflags();
    return w && QTest::qWaitForWindowActive(w) ? w : nullptr;
}

} // namespace

// The configuration's menu commands on the real main window: the configure
// window with the data-folder move, the return address and the about box.
class TestConfigCommands : public QObject {
    Q_OBJECT
private slots:
    void startUpLoadsTheConfigureWindowHidden() {
        TempFolder program;
        ScriptedPrompter prompter;
        for (const char* answer : {"Ann Owner", "", "", ""})
            prompter.setNextInput(QString(answer));
        AppState state;
        state.programFolder = program.path();
        App application{state};
        application.start();
        QVERIFY(QTest::qWaitFor([&] { return application.startupDone() && application.splash()->isHidden(); },
                                20000));
        FrmFlags* w = configOf(application)->frmflags();
        QVERIFY(w);
        QVERIFY(w->isHidden());
        QCOMPARE(w->Fpath()->text(), program.path());
        QVERIFY(application.frmEdit()->isVisible());
        // A folder made after the start shows when the window opens.
        QDir().mkpath(program.file("made later"));
        application.frmEdit()->menuItem("mconfig")->trigger();
        QCOMPARE(configOf(application)->frmflags(), w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(!w->Dir1()->findItems("made later", Qt::MatchExactly).isEmpty());
        QVERIFY(!w->Command1()->isVisible());
    }

    void menuShowsTheWindowAndClosingBringsTheMainWindowBack() {
        MainWindowRig rig;
        rig.people.add("Adams");
        QVERIFY(rig.open());
        FrmFlags* w = openFromMenu(rig);
        QVERIFY(w);
        QVERIFY(rig.w().isHidden());
        QVERIFY(!w->Command1()->isVisible());
        QCOMPARE(w->Fpath()->text(), rig.people.folder());

        QTest::mouseClick(w->Check2(), Qt::LeftButton);
        QTest::mouseClick(w->Picture6(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        QCOMPARE(rig.app().settings.printReturnAddress, 1);
        QCOMPARE(settingsLines(rig.people.folder()).at(1), "1");
        // Closed is unloaded: the next use loads the window again.
        QTRY_VERIFY(!rig.application.frmflags());
        QVERIFY(openFromMenu(rig));
    }

    void moveReloadsTheMainWindowOnTheNewFolder() {
        // Made first, so it goes last: the program's lock on it is given up
        // before the folder is removed.
        TempFolder newFolder;
        MainWindowRig rig;
        rig.people.add("Adams");
        rig.people.add("Baker");
        QVERIFY(rig.open());
        rig.loadFind();
        rig.box(5)->setText("Typed Ltd"); // Adams's company, typed and not yet stored
        const QString oldFolder = rig.people.folder();
        FrmFlags* w = openFromMenu(rig);
        QVERIFY(w);

        w->Fpath()->setText(newFolder.path());
        QTest::keyClicks(w->Fpath(), "/");
        rig.prompter.setNextAnswer(true);
        QTest::mouseClick(w->Command1(), Qt::LeftButton);

        QCOMPARE(rig.prompter.questions, QStringList{kMoveQuestion});
        QVERIFY(rig.prompter.messages.isEmpty());
        QVERIFY(!rig.app().endRequested);
        QVERIFY(!rig.app().DataMoveInProgress);
        QCOMPARE(rig.application.dataFolder(), newFolder.path());
        QVERIFY(!QFile::exists(oldFolder + "/roster.mdb"));
        // The main window came back on the moved file, hidden under the
        // configure window, with what was typed before the move.
        QVERIFY(rig.w().isHidden());
        QVERIFY(rig.application.frmFind());
        QCOMPARE(rig.w().state().TotalCount, 2);
        QCOMPARE(rig.box(2)->text(), "Adams");
        QCOMPARE(rig.box(5)->text(), "Typed Ltd");
        QCOMPARE(w->Fpath()->text(), newFolder.path());
        // The program now holds the new folder, so no second Tolva starts on it.
        QCOMPARE(DataFolderLock(newFolder.path()).state(), DataFolderLock::State::HeldElsewhere);

        w->close();
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        QCOMPARE(settingsLines(oldFolder).at(2), newFolder.path());
    }

    void switchingToAFolderWithADataFile() {
        MainWindowRig rig;
        rig.people.add("Adams");
        QVERIFY(rig.open());
        PeopleFixture other;
        other.add("Young");
        other.add("Zane");
        other.add("Moss");
        FrmFlags* w = openFromMenu(rig);
        QVERIFY(w);
        w->Fpath()->setText(other.folder());
        // Typed, so the button shows; a blank would be part of the name.
        QTest::keyClicks(w->Fpath(), " ");
        QTest::keyClick(w->Fpath(), Qt::Key_Backspace);
        rig.prompter.setNextAnswer(false);
        QTest::mouseClick(w->Command1(), Qt::LeftButton);
        QCOMPARE(rig.prompter.messages, QStringList{kUsingFoundFile});
        QCOMPARE(rig.application.dataFolder(), other.folder());
        QCOMPARE(rig.w().state().TotalCount, 3);
        QCOMPARE(rig.people.count(), 1); // the old file stays as it was
    }

    void folderOfAnotherTolvaIsRefused() {
        MainWindowRig rig;
        rig.people.add("Adams");
        QVERIFY(rig.open());
        PeopleFixture other;
        other.add("Young");
        DataFolderLock otherProgram(other.folder()); // a Tolva running there
        QCOMPARE(otherProgram.state(), DataFolderLock::State::Held);
        FrmFlags* w = openFromMenu(rig);
        QVERIFY(w);
        w->Fpath()->setText(other.folder());
        QTest::keyClicks(w->Fpath(), " ");
        QTest::keyClick(w->Fpath(), Qt::Key_Backspace);
        QTest::mouseClick(w->Command1(), Qt::LeftButton);
        QVERIFY(rig.prompter.questions.isEmpty());
        QCOMPARE(rig.prompter.messages, QStringList{alreadyRunningMessage(other.folder())});
        QCOMPARE(rig.application.dataFolder(), rig.people.folder());
        QCOMPARE(rig.w().state().TotalCount, 1);
        QCOMPARE(other.count(), 1);
    }

    // A folder the move refuses is left to whoever wants it: a second Tolva
    // may start there.
    void refusedFolderIsNotKeptLocked() {
        MainWindowRig rig;
        rig.people.add("Adams");
        QVERIFY(rig.open());
        TempFolder damaged;
        QFile file(damaged.file("roster.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        file.close();
        FrmFlags* w = openFromMenu(rig);
        QVERIFY(w);
        w->Fpath()->setText(damaged.path());
        w->Command1()->show();
        rig.prompter.setNextAnswer(false);
        QTest::mouseClick(w->Command1(), Qt::LeftButton);
        QCOMPARE(rig.prompter.messages.size(), 1);
        QVERIFY(rig.prompter.messages[0].startsWith("The data file found there is damaged"));
        QCOMPARE(rig.application.dataFolder(), rig.people.folder());
        QCOMPARE(DataFolderLock(damaged.path()).state(), DataFolderLock::State::Held);
    }

    void changeReturnAddressFromTheMenu() {
        MainWindowRig rig;
        QVERIFY(rig.open());
        for (const char* answer : {"New Owner", "2 High St", "Suite 9", "Port Elwin"})
            rig.prompter.setNextInput(QString(answer));
        rig.w().menuItem("mchaddr")->trigger();
        QCOMPARE(rig.app().settings.ownerName, "New Owner");
        QCOMPARE(settingsLines(rig.people.folder()).mid(0, 6),
                 (QStringList{"New Owner", "0", rig.people.folder(), "2 High St", "Suite 9", "Port Elwin"}));
    }

    void aboutFromTheMenu() {
        MainWindowRig rig;
        QVERIFY(rig.open());
        rig.w().menuItem("mabout")->trigger();
        QCOMPARE(rig.prompter.messages, QStringList{aboutText()});
    }
};

QTEST_MAIN(TestConfigCommands)
#include "test_configcommands.moc"
