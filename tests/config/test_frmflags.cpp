/*
 * Drives the configure window through its widgets with mouse and key events, then checks what it
 * shows, what it asks and what it writes to tolva.ini. Each test but the last builds its own
 * WindowRig, so no folder, setting or window passes from one test to the next. The rig's prompter
 * gives the answers and records questions and messages, and its hooks append to a log, which lets
 * a test check the order of the window's calls to the rest of the program. An answer has to be set
 * before the click that raises the question.
 */
#include "base/error.h"
#include "base/scriptedprompter.h"
#include "base/twips.h"
#include "config/datamove.h"
#include "config/drives.h"
#include "config/ui/drivelist.h"
#include "config/ui/folderlist.h"
#include "config/ui/frmflags.h"
#include "store/peopledb.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"
#include "support/windowtesting.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace tolva;
using namespace tolva::test;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Empty lines are kept, so an index is the line's place in the file counted from zero: at(2) is
// the data folder.
QStringList linesOf(const QString& path) {
    return QString::fromUtf8(contentsOf(path)).split("\r\n");
}

QStringList listed(const FolderList* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Gives the first line with exactly this text, or null. The item stays owned by the list, so use
// it before the list is filled again.
QListWidgetItem* lineFor(const FolderList* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return list->item(i);
    return nullptr;
}

// QVERIFY returns from this helper alone: with a null item the failure is recorded, but the
// calling test runs on.
void doubleClick(FolderList* list, QListWidgetItem* item) {
    QVERIFY(item);
    // visualItemRect gives viewport coordinates, so the mouse events below go to the viewport and
    // not to the list itself.
    const QRect r = list->visualItemRect(item);
    // A user's double click: a click, then the second press and release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// A program folder, a data folder with a people file and two sub-folders,
// the settings, and the configure window over them with hooks that log.
struct WindowRig {
    // The order of members matters. program and data are computed from tree, so tree comes first;
    // window comes last, so it is destroyed before the settings and the log that it and its hooks
    // still refer to.
    TempFolder tree;
    QString program = tree.file("program");
    QString data = tree.file("data");
    Settings settings;
    ScriptedPrompter prompter;
    QStringList log;
    std::unique_ptr<FrmFlags> window;

    explicit WindowRig(int printReturnAddress = 0) {
        QDir().mkpath(program);
        for (const char* sub : {"data/Beta", "data/alpha", "data/.hidden"})
            QDir().mkpath(tree.file(sub));
        makePeopleDatabase(people::databasePath(data), samplePeople());
        settings = Settings{"Ann Owner", printReturnAddress, data, "1 Main St", "", "Town"};
        SaveSettings(settings, program);
    }

    // Builds the window without showing it, with logging in the first four hooks and the other
    // three left empty. A second call replaces the window, and references from the first call then
    // dangle.
    FrmFlags& load() {
        // The lambdas capture this, so the rig must not move while the window lives. The load
        // entry reads settings.dataFolder at the time of the call and so records which folder was
        // in force at that moment.
        FrmFlags::Hooks hooks{[this] { log << "closeFind"; },
                              [this] { log << "closeMain"; },
                              [this] { log << "load " + settings.dataFolder; },
                              [this] { log << "showMain"; },
                              {},
                              {},
                              {}};
        window = std::make_unique<FrmFlags>(settings, program, hooks);
        return *window;
    }
    // Builds the window if load() has not done so, and then shows and activates it. A later call
    // activates the same window again.
    FrmFlags& open() {
        if (!window)
            load();
        showActive(window.get());
        return *window;
    }
    QString ini() const { return program + "/tolva.ini"; }
};

} // namespace

class TestFrmFlags : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void firstState_data();
    void firstState();
    void missingDataFolderGivesWayToProgramFolder();
    void missingDataFolderOfAnInstalledCopy();
    void longDriveNameIsElidedInTheMiddle();
    void frameIsCentred();
    void pickingAFolderShowsTheButton();
    void choosingADriveShowsItsTopFolder();
    void typedFolderIsFollowed();
    void messageBoxKeepsTheButton();
    void anotherWindowHidesTheButton();
    void closingWritesSettings_data();
    void closingWritesSettings();
    void moveButtonMovesTheData();
    void moveButtonOnTheSameFolder();
    void failedReloadIsShown();
    void drivesListRootFirst();
};

void TestFrmFlags::layout() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    QCOMPARE(w.windowTitle(), "Configure Tolva");
    QCOMPARE(w.objectName(), "frmflags");
    QCOMPARE(w.size(), QSize(twipsToPixels(4290), twipsToPixels(3375)));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Places are in twips. Each of the four numbers is converted by itself below, so rounding
    // applies to the width and height and not to the right and bottom edges.
    const struct {
        const char* name;
        int left, top, width, height;
    } places[] = {{"Shape2", 120, 0, 4095, 2535},     {"Label1", 240, 120, 3855, 255},
                  {"Drive1", 255, 345, 1575, 315},    {"Dir1", 1935, 360, 2175, 1605},
                  {"Command1", 240, 720, 1575, 1215}, {"Fpath", 240, 2040, 3855, 315},
                  {"Shape3", 120, 2640, 3255, 495},   {"Check2", 360, 2760, 2895, 255},
                  {"Picture6", 3600, 2760, 495, 495}};
    for (const auto& p : places) {
        auto* c = w.findChild<QWidget*>(p.name);
        // A missing control ends the test here, with its name in the message, before the pointer
        // is used.
        QVERIFY2(c, p.name);
        QCOMPARE(c->geometry(), QRect(twipsToPixels(p.left), twipsToPixels(p.top), twipsToPixels(p.width),
                                      twipsToPixels(p.height)));
    }
    // Every control lies inside the window.
    for (auto* c : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(w.rect().contains(c->geometry()), qPrintable(c->objectName()));
    QCOMPARE(w.findChild<QLabel*>("Label1")->text(), "Data file location on hard disk:");
    QVERIFY(w.findChild<QLabel*>("Label1")->font().bold());
    QCOMPARE(w.Command1()->text(), "Change the location of data file to the path shown below");
    QCOMPARE(w.Check2()->text(), "Print return address on envelopes?");
    QVERIFY(!w.Picture6()->pixmap().isNull());
}

void TestFrmFlags::firstState_data() {
    QTest::addColumn<int>("printReturnAddress");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("0: clear") << 0 << false;
    QTest::newRow("1: ticked") << 1 << true;
    // -1 ticks the box just as 1 does. closingWritesSettings checks that an untouched -1 is also
    // written back as -1.
    QTest::newRow("-1: ticked") << -1 << true;
}

void TestFrmFlags::firstState() {
    QFETCH(int, printReturnAddress);
    QFETCH(bool, ticked);
    WindowRig rig(printReturnAddress);
    FrmFlags& w = rig.open();

    QCOMPARE(w.Check2()->isChecked(), ticked);
    QCOMPARE(w.Fpath()->text(), rig.data);
    QCOMPARE(w.Dir1()->path(), rig.data);
    QCOMPARE(w.Drive1()->drive(), driveOf(rig.data));
    // The path from the drive down, then the sub-folders; hidden ones are not shown.
    const QStringList lines = listed(w.Dir1());
    QCOMPARE(lines.first(), driveOf(rig.data));
    // Counting from the end keeps the check independent of how deep the temporary folder lies.
    // alpha before Beta shows that the order ignores case, since "B" sorts before "a" by character
    // code.
    QCOMPARE(lines.mid(lines.size() - 3), (QStringList{"data", "alpha", "Beta"}));
    QCOMPARE(FolderList::folderOf(w.Dir1()->currentItem()), rig.data);
    QVERIFY(!w.Command1()->isVisible());
    // Opening the window calls none of the logging hooks.
    QVERIFY(rig.log.isEmpty());
}

void TestFrmFlags::missingDataFolderGivesWayToProgramFolder() {
    WindowRig rig;
    // This has to be set before open(), because the window replaces a missing folder while it is
    // being built.
    rig.settings.dataFolder = rig.tree.file("unplugged");
    FrmFlags& w = rig.open();
    // The rig's own settings have changed, so the window works on the caller's object and not on a
    // copy.
    QCOMPARE(rig.settings.dataFolder, rig.program);
    QCOMPARE(w.Fpath()->text(), rig.program);
    QCOMPARE(w.Dir1()->path(), rig.program);
    QCOMPARE(rig.prompter.messages, QStringList{"The data folder " + rig.tree.file("unplugged") +
                                                " was not found.\rTolva uses " + rig.program + "."});
    w.Load(); // the menu opens it again: nothing more to tell
    QCOMPARE(rig.prompter.messages.size(), 1);
    w.close();
    QCOMPARE(linesOf(rig.ini()).at(2), rig.program);
}

// An installed copy keeps its settings apart from its data: a missing data
// folder gives way to the first run's data folder, never to the settings'.
void TestFrmFlags::missingDataFolderOfAnInstalledCopy() {
    WindowRig rig;
    const QString firstData = rig.tree.file("share/tolva");
    QDir().mkpath(firstData);
    rig.settings.dataFolder = rig.tree.file("unplugged");
    // Built directly, because the rig's load() passes no first-run folder. The hooks are all empty
    // here, so building and closing must work without them.
    FrmFlags w(rig.settings, rig.program, {}, firstData);
    QCOMPARE(rig.settings.dataFolder, firstData);
    QCOMPARE(w.Fpath()->text(), firstData);
    QCOMPARE(rig.prompter.messages, QStringList{"The data folder " + rig.tree.file("unplugged") +
                                                " was not found.\rTolva uses " + firstData + "."});
    // Qt sends the close event even to a window that was never shown, and the settings are written
    // all the same.
    w.close();
    QCOMPARE(linesOf(rig.ini()).at(2), firstData);
}

// A long mount point is cut in the middle, where mount points differ least,
// and the whole path is its tooltip.
void TestFrmFlags::longDriveNameIsElidedInTheMiddle() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    const QString mount = "/";
    DriveList* drives = w.Drive1();
    const QString longName = rig.tree.file("a-very-long-mount-point-name/for-the-usb-backup-disk");
    // The folder must exist, since setDrive refuses a path that is not there, as
    // choosingADriveShowsItsTopFolder checks.
    QDir().mkpath(longName);
    QVERIFY(drives->setDrive(longName));
    QCOMPARE(drives->toolTip(), longName);
    QCOMPARE(drives->itemData(drives->currentIndex(), Qt::ToolTipRole).toString(), longName);
    const QString shown = drives->shownText();
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    // Three characters kept at both ends prove that the cut lies inside the path and not at its
    // start or end.
    QVERIFY2(shown.startsWith(longName.left(3)) && shown.endsWith(longName.right(3)), qPrintable(shown));
    // A path that fits is shown whole, without the ellipsis.
    QVERIFY(drives->setDrive(mount));
    QCOMPARE(drives->shownText(), mount);
}

void TestFrmFlags::frameIsCentred() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    // Measured with the title bar and borders against the screen area that panels leave free. One
    // pixel either way is allowed, since the centre of an even size has to be rounded.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = w.frameGeometry();
    QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 1, qPrintable(QString::number(frame.x())));
    QVERIFY2(qAbs(frame.center().y() - screen.center().y()) <= 1, qPrintable(QString::number(frame.y())));
}

void TestFrmFlags::pickingAFolderShowsTheButton() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    // A double click on one line has to move the list and the text field together and bring up the
    // button.
    doubleClick(w.Dir1(), lineFor(w.Dir1(), "alpha"));
    QCOMPARE(w.Dir1()->path(), rig.data + "/alpha");
    QCOMPARE(w.Fpath()->text(), rig.data + "/alpha");
    QVERIFY(w.Command1()->isVisible());
    // Back up one level through the path part of the list.
    doubleClick(w.Dir1(), lineFor(w.Dir1(), "data"));
    QCOMPARE(w.Fpath()->text(), rig.data);
    QVERIFY(!listed(w.Dir1()).contains(".hidden"));
}

void TestFrmFlags::choosingADriveShowsItsTopFolder() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    // The choice must be a real change of drive: "/" if the data lies on another mount, and the
    // tree's path if it lies on "/".
    const QString other = w.Drive1()->drive() == "/" ? rig.tree.path() : QString("/");
    // A mount point not listed is added when chosen; the tree stands in for one.
    QVERIFY(w.Drive1()->setDrive(other));
    QCOMPARE(w.Drive1()->drive(), other);
    QCOMPARE(w.Dir1()->path(), other);
    QCOMPARE(w.Fpath()->text(), other);
    QVERIFY(w.Command1()->isVisible());
    // A refused drive returns false and leaves the chosen one as it was.
    QVERIFY(!w.Drive1()->setDrive(rig.tree.file("no such mount")));
    QCOMPARE(w.Drive1()->drive(), other);
}

void TestFrmFlags::typedFolderIsFollowed() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    // A key press makes the field emit textEdited, which setText() does not, so this is how a
    // user's typing reaches the window.
    QTest::keyClicks(w.Fpath(), "x");
    QVERIFY(w.Command1()->isVisible());
    w.Fpath()->setText(rig.data + "/Beta/");
    QTest::keyClick(w.Fpath(), Qt::Key_Return);
    QCOMPARE(w.Dir1()->path(), rig.data + "/Beta");
    // Following the path also rewrites the field: the trailing slash is gone.
    QCOMPARE(w.Fpath()->text(), rig.data + "/Beta");
    // A relative path is taken from the folder the list shows.
    w.Fpath()->setText("../alpha");
    // The list stands on data/Beta, so "../alpha" leads to data/alpha.
    QTest::keyClick(w.Fpath(), Qt::Key_Return);
    QCOMPARE(w.Dir1()->path(), rig.data + "/alpha");
    // A path that is no folder stays as typed, for the move button.
    w.Fpath()->setText("new one");
    QTest::keyClick(w.Fpath(), Qt::Key_Return);
    QCOMPARE(w.Dir1()->path(), rig.data + "/alpha");
    QCOMPARE(w.Fpath()->text(), "new one");
}

// Together with the next test this fixes the rule for the button: it survives when activation
// comes back from a message box, and is hidden when activation comes back from another window.
void TestFrmFlags::messageBoxKeepsTheButton() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    doubleClick(w.Dir1(), lineFor(w.Dir1(), "alpha"));
    QVERIFY(w.Command1()->isVisible());
    answerMessageBoxOver(&w, "a message over the window");
    // The desktop gives the activation back to the window under the box.
    QVERIFY(showActive(&w));
    QVERIFY(w.Command1()->isVisible());
}

void TestFrmFlags::anotherWindowHidesTheButton() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    doubleClick(w.Dir1(), lineFor(w.Dir1(), "alpha"));
    QVERIFY(w.Command1()->isVisible());
    // A top-level widget without a parent, so it takes the activation as a window of its own. The
    // button is checked only after the configure window is active again.
    QWidget frmEdit;
    frmEdit.setObjectName("frmEdit");
    QVERIFY(showActive(&frmEdit));
    QVERIFY(showActive(&w));
    QVERIFY(!w.Command1()->isVisible());
}

void TestFrmFlags::closingWritesSettings_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("click"); // on Check2
    QTest::addColumn<bool>("byPicture");
    QTest::addColumn<QString>("written");
    QTest::newRow("ticked, closed by the picture") << 0 << true << true << "1";
    QTest::newRow("ticked, window closed") << 0 << true << false << "1";
    QTest::newRow("cleared") << 1 << true << true << "0";
    // The box was not clicked, so the number read is written back. Turning it into 1 would change
    // a setting that the user never touched.
    QTest::newRow("untouched -1 stays") << -1 << false << true << "-1";
}

void TestFrmFlags::closingWritesSettings() {
    QFETCH(int, before);
    QFETCH(bool, click);
    QFETCH(bool, byPicture);
    QFETCH(QString, written);
    WindowRig rig(before);
    FrmFlags& w = rig.open();
    // The spy has to exist before the close. Its count of 1 then shows that either way of closing
    // sends the signal once.
    QSignalSpy unloaded(&w, &FrmFlags::unloaded);
    if (click)
        QTest::mouseClick(w.Check2(), Qt::LeftButton);
    if (byPicture)
        QTest::mouseClick(w.Picture6(), Qt::LeftButton);
    else
        w.close();

    QVERIFY(!w.isVisible());
    QCOMPARE(unloaded.size(), 1);
    // No closeFind, closeMain or load entry: a plain close just brings the main window back.
    QCOMPARE(rig.log, QStringList{"showMain"});
    const QStringList lines = linesOf(rig.ini());
    QCOMPARE(lines.mid(0, 6), (QStringList{"Ann Owner", written, rig.data, "1 Main St", "", "Town"}));
    QCOMPARE(rig.prompter.waitDepth, 0);
}

void TestFrmFlags::moveButtonMovesTheData() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    // The target folder does not exist yet, so the move has to make it.
    const QString target = rig.tree.file("moved");
    QTest::keyClicks(w.Fpath(), "x"); // the button shows for a typed path
    // Typed relative to the folder the list shows, with a trailing '/'.
    w.Fpath()->setText("../moved/");
    // Set before the click, because mouseClick returns only when the whole move, with its
    // question, is over.
    rig.prompter.setNextAnswer(true);
    QTest::mouseClick(w.Command1(), Qt::LeftButton);

    QCOMPARE(rig.prompter.questions, QStringList{kMoveQuestion});
    // Both windows close before the reload, and the reload already finds the new folder in the
    // settings.
    QCOMPARE(rig.log, (QStringList{"closeFind", "closeMain", "load " + target}));
    QCOMPARE(rig.settings.dataFolder, target);
    // The rig's sample holds four people, so all of them have arrived.
    QCOMPARE(CountPeople(people::databasePath(target)), 4);
    QVERIFY(!QFile::exists(people::databasePath(rig.data)));
    QCOMPARE(w.Fpath()->text(), target);
    QCOMPARE(w.Dir1()->path(), target);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.Command1()->isVisible());
    // The old folder's files are gone, so tolva.ini already names the new
    // folder (a crash before the window closes must not start on the old one).
    QCOMPARE(linesOf(rig.ini()).at(2), target);
    // Closing writes the settings once more, and this must not bring the old folder back.
    w.close();
    QCOMPARE(linesOf(rig.ini()).at(2), target);
}

void TestFrmFlags::moveButtonOnTheSameFolder() {
    WindowRig rig;
    FrmFlags& w = rig.open();
    // Moves the list away from the data folder first, so that setting it back can be seen at the
    // end.
    doubleClick(w.Dir1(), lineFor(w.Dir1(), "alpha"));
    // The path differs from the data folder only by its trailing slash, which still counts as the
    // same folder: no question is asked and no hook runs.
    w.Fpath()->setText(rig.data + "/");
    QTest::mouseClick(w.Command1(), Qt::LeftButton);
    QVERIFY(rig.prompter.questions.isEmpty());
    QVERIFY(rig.log.isEmpty());
    // Nothing but the lists set back on the data folder.
    QCOMPARE(w.Dir1()->path(), rig.data);
    QCOMPARE(w.Fpath()->text(), rig.data);
    QCOMPARE(CountPeople(people::databasePath(rig.data)), 4);
}

void TestFrmFlags::failedReloadIsShown() {
    WindowRig rig;
    // Only the reload hook is filled, and it throws. The empty hooks before it are skipped on the
    // way there.
    FrmFlags::Hooks hooks{{}, {}, [] { throw Error(Error::Code::Io, "Data file cannot be opened"); }, {}, {},
                          {}, {}};
    FrmFlags w(rig.settings, rig.program, hooks);
    QVERIFY(showActive(&w));
    w.Fpath()->setText(rig.tree.file("moved"));
    // The button is shown by hand, because nothing was typed or picked here and the click needs it
    // on screen.
    w.Command1()->show();
    rig.prompter.setNextAnswer(true);
    QTest::mouseClick(w.Command1(), Qt::LeftButton);
    // The exception ends inside the click and becomes a message. If it escaped, it would pass
    // through Qt's event handling.
    QCOMPARE(rig.prompter.messages, QStringList{"Data file cannot be opened"});
    QVERIFY(w.isVisible());
    // Compared with the settings and not with a fixed path: after a failed reload the field must
    // show whichever folder is in force.
    QCOMPARE(w.Fpath()->text(), rig.settings.dataFolder);
}

void TestFrmFlags::drivesListRootFirst() {
    const QStringList drives = dataDrives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first(), "/");
    // "/" is held at the front whatever the order, so only the drives after it are compared with
    // their sorted copy.
    QStringList rest = drives.mid(1);
    QStringList sorted = rest;
    sorted.sort();
    QCOMPARE(rest, sorted);
    for (const QString& d : drives) {
        QVERIFY2(QFileInfo(d).isDir(), qPrintable(d));
        QVERIFY2(!d.startsWith("/proc") && !d.startsWith("/sys"), qPrintable(d));
    }
    // A folder that does not exist lies on no drive, so the answer is an empty string.
    QCOMPARE(driveOf(QDir::tempPath() + "/no such folder here"), QString());
}

QTEST_MAIN(TestFrmFlags)
#include "test_frmflags.moc"
