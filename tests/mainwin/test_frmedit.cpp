/*
 * Drives the main edit window through a test rig and checks what a user would see and what ends up
 * in the store: layout, captions, menus, tab order, opening, closing, moving between people and a
 * search handed over at start. Each test builds its own rig, adds people where it needs them, and
 * then calls either load() to look at the window or open() to work with it. After that it clicks
 * or types and compares the boxes, the application flags, the scripted prompter's record of
 * messages and the stored rows. People and flags that opening must react to are set before open(),
 * because opening reads them.
 */
#include "base/twips.h"
#include "editing/ui/referralbox.h"
#include "mainwin/ui/picturebutton.h"
#include "store/recordbinding.h"
#include "support/mainwindowrig.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tolva;
using tolva::test::MainWindowRig;

namespace {

// Converts the four values one by one, so the expected width is the converted width and not the
// difference of two converted edges. With rounding to whole pixels the two can differ by one, and
// the geometry is compared exactly.
QRect twips(int l, int t, int w, int h) {
    return {twipsToPixels(l), twipsToPixels(t), twipsToPixels(w), twipsToPixels(h)};
}

} // namespace

// No state is kept between slots, so they can run singly or in any order. A slot whose name ends
// in _data fills the table for the slot of the same name without that ending, which Qt Test then
// runs once per row.
class TestFrmEdit : public QObject {
    Q_OBJECT
private slots:
    void controlsSitWhereTheLayoutSays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("Text3") << "Text3" << twips(135, 240, 615, 285);
        QTest::newRow("Text12") << "Text12" << twips(5160, 240, 2055, 285);
        QTest::newRow("Text14") << "Text14" << twips(4920, 1800, 2295, 285);
        QTest::newRow("DBCombo1") << "DBCombo1" << twips(1290, 2160, 5895, 315);
        QTest::newRow("Text15") << "Text15" << twips(120, 2640, 7095, 975);
        QTest::newRow("hlp") << "hlp" << twips(120, 3660, 7095, 255);
        QTest::newRow("Label9") << "Label9" << twips(2160, 1680, 255, 255);
        QTest::newRow("Picture5") << "Picture5" << twips(4050, 3885, 1815, 615);
        QTest::newRow("Picture6") << "Picture6" << twips(6720, 3960, 495, 495);
        // The keyword row is narrower than first drawn, so that the position
        // box holds the figures of a million people.
        QTest::newRow("TolvaBox") << "TolvaBox" << twips(2760, 4665, 1560, 285);
        QTest::newRow("Command1") << "Command1" << twips(4335, 4680, 615, 255);
        QTest::newRow("RecLook") << "RecLook" << twips(5040, 4665, 2205, 255);
        QTest::newRow("Label13") << "Label13" << twips(120, 5040, 735, 255);
        QTest::newRow("Jmp0") << "Jmp0" << twips(840, 5040, 255, 255);
        // Only the two ends of the row are checked. The left edge here is 840 + 240 * 25 = 6840
        // twips. The step of 240 is smaller than the width of 255, so neighbours at that step
        // share 15 twips.
        QTest::newRow("Jmp25") << "Jmp25" << twips(840 + 240 * 25, 5040, 255, 255);
    }
    void controlsSitWhereTheLayoutSays() {
        QFETCH(QString, name);
        MainWindowRig s;
        s.load();
        auto* w = s.w().findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QTEST(w->geometry(), "rect");
    }

    // The largest figures the position box shows for the files the benchmark
    // uses (a million people) fit in it, and the keyword row's controls do
    // not overlap.
    void positionBoxHoldsTheLargestFigures_data() {
        QTest::addColumn<QString>("figures");
        QTest::newRow("a group of a million") << "973874/974227 (1000000)";
        QTest::newRow("the widest a million can give") << "1000000/1000000 (1000000)";
    }
    void positionBoxHoldsTheLargestFigures() {
        QFETCH(QString, figures);
        MainWindowRig s;
        FrmEdit& w = s.load();
        QLabel* box = w.RecLook();
        box->setText(figures);
        // Measures the text in the label's own font against the space inside its frame, so a
        // change of font, frame or width can fail this even when the layout table still matches.
        QVERIFY(box->fontMetrics().horizontalAdvance(figures) <= box->contentsRect().width());
        // QRect::right() is the last pixel inside the rectangle (left + width - 1), so it must be
        // strictly less than the width of the parent for the box to lie wholly inside.
        QVERIFY(box->geometry().right() < w.centralWidget()->width());
        const QRect command1 = w.findChild<QWidget*>("Command1")->geometry();
        QVERIFY(!box->geometry().intersects(command1));
        QVERIFY(!w.TolvaBox()->geometry().intersects(command1));
    }

    void captionsAndTexts() {
        MainWindowRig s;
        FrmEdit& w = s.load();
        QCOMPARE(w.objectName(), QString("frmEdit"));
        QCOMPARE(w.windowTitle(), QString("Enter/Edit Tolva Data"));
        QCOMPARE(w.findChild<QLabel*>("Label11")->text(), QString("Search all people records for:"));
        QCOMPARE(w.findChild<QLabel*>("Label7")->text(), QString("Referred by:"));
        QCOMPARE(w.findChild<QPushButton*>("Command1")->text(), QString("<all>"));
        QCOMPARE(w.TolvaBox()->text(), QString("<all>"));
        // The mask drops the vertical flags, so only the horizontal centring is pinned down.
        QCOMPARE(w.TolvaBox()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(w.Jmp(3)->text(), QString("D"));
        QVERIFY(w.font().bold());
        QVERIFY(!w.hlp()->font().bold());
        // isVisibleTo() asks whether the box would show if the window did. Plain isVisible() is
        // also false for every child of a window that is not shown, and so would prove nothing
        // about the box itself.
        QVERIFY(!w.IDtxt()->isVisibleTo(&w));
        QCOMPARE(w.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(w.Jmp(0)->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
        for (int n = 1; n <= 6; ++n)
            QVERIFY2(!w.Picture(n)->pixmap().isNull(), qPrintable(QString("Picture%1").arg(n)));
    }

    // The title box has no rule that cuts it on leaving, so it takes no more
    // than its field holds: 50 characters, counted as the field counts them.
    void titleBoxKeepsFiftyCharacters_data() {
        // The emoji lies outside the 16-bit range and takes two QChars, so fifty of them give a
        // QString of size 100. The rows therefore tell a count of whole characters from a count of
        // QChars: 49 letters and one emoji are 50 characters but 51 QChars, and a limit of 50
        // QChars would cut that emoji in half.
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        const QString fifty(50, 'x');
        const QString emoji = QString::fromUtf8("\U0001F600");
        QTest::newRow("fifty letters") << fifty << fifty;
        QTest::newRow("fifty-one letters") << fifty + "y" << fifty;
        QTest::newRow("fifty emoji") << emoji.repeated(50) << emoji.repeated(50);
        QTest::newRow("fifty-one emoji") << emoji.repeated(51) << emoji.repeated(50);
        QTest::newRow("49 letters then an emoji")
            << QString(49, 'x') + emoji + emoji << QString(49, 'x') + emoji;
    }
    void titleBoxKeepsFiftyCharacters() {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        MainWindowRig s;
        FrmEdit& w = s.load();
        // The box is emptied first so that the whole limit is open to the inserted text; insert()
        // adds at the cursor and would otherwise share the room with what was there.
        w.Text(12)->clear();
        w.Text(12)->insert(pasted);
        QCOMPARE(w.Text(12)->text(), kept);
        // Every row leaves exactly fifty characters in the box, so one more typed key must change
        // nothing. This covers typing as well as insertion in one piece.
        QTest::keyClicks(w.Text(12), "z");
        QCOMPARE(w.Text(12)->text(), kept);
    }

    void menusInOrder() {
        MainWindowRig s;
        FrmEdit& w = s.load();
        QStringList seen;
        // Flattens the menus into one list, with entries inside a menu indented by two spaces, so
        // that a single comparison covers names, captions, order and nesting. An unnamed separator
        // would show up as "  =", so adding one means changing the expected list too.
        for (QAction* top : w.menuBar()->actions()) {
            seen << top->objectName() + "=" + top->text();
            for (QAction* item : top->menu()->actions())
                seen << "  " + item->objectName() + "=" + item->text();
        }
        const QStringList expected{
            "mpeople=&Edit",
            "  mnuadd=&Add a new person",
            "  mdel=&Remove this person",
            "  mfindme=&Search for people",
            "mdata=&Data",
            "  mimport=&Import Data",
            "  mexport=&Export Data",
            "mpoptions=&Options",
            "  mchdef=Change &Default printer",
            "  mconfig=&Configure Tolva",
            "  malign=Printer &alignment...",
            "  msync=Address book &sync...",
            "mprreps=&Print",
            "  prninfo=Print &Summary of this person",
            "  mprnenv=Print &Envelope",
            "mrep=&Reports",
            "  mprefs=Print list of &best referrals",
            "  mlabs=Print &Avery 5160 labels",
            "  mprntele=Print &telephone list",
            "  mprefsall=Print list of best referrals (&indirect too)",
            "  mtree=Referral &tree of this person",
            "minfo=&Info",
            "  mchaddr=&Change Return address",
            "  mabout=&About Corvel",
        };
        QCOMPARE(seen, expected);
    }

    void laterCommandsSayTheyAreNotAvailable_data() {
        QTest::addColumn<QString>("item");
        // Every subsystem defines its commands now; a menu item whose
        // command is taken away again still says so.
        for (const char* name : {"mimport", "mexport"})
            QTest::newRow(name) << name;
    }
    void laterCommandsSayTheyAreNotAvailable() {
        QFETCH(QString, item);
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        // Replaces the command with an empty one after the window is open. The message is still
        // expected, so a menu item must find its command when it is triggered and not hold on to
        // the one it had at opening.
        s.application.commands().define(item, {});
        s.w().menuItem(item)->trigger();
        QCOMPARE(s.prompter.messages, QStringList{"This command is not available yet."});
    }

    void tabVisitsTheBoxesInOrder() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        tolva::test::focusOn(s.box(3));
        QStringList visited{QApplication::focusWidget()->objectName()};
        // Fifteen Tab presses plus the starting box give the sixteen names expected below. The
        // order is not that of the numbers: Text12 comes after Text4, for example, and Text13
        // between Text8 and Text11.
        for (int i = 0; i < 15; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            // The focus may rest on a widget directly inside DBCombo1. Stepping up to the parent
            // records the combo's own name, whichever of the two holds the focus.
            while (f && f->parentWidget() && f->parentWidget()->objectName() == "DBCombo1")
                f = f->parentWidget();
            visited << (f ? f->objectName() : QString("<none>"));
        }
        QCOMPARE(visited, (QStringList{"Text3", "Text1", "Text2", "Text4", "Text12", "Text5", "Text6",
                                       "Text9", "Text10", "Text7", "Text8", "Text13", "Text11", "Text14",
                                       "DBCombo1", "Text15"}));
    }

    void emptyTableOpensOnABlankPerson() {
        MainWindowRig s;
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        QCOMPARE(w.Data1().recordset().editMode(), db::EditMode::AddNew);
        for (int n = 1; n <= 14; ++n)
            QVERIFY(w.Text(n)->text().isEmpty());
        // The blank person already has a positive ID although the counts below still say 0 of 0,
        // so the number is given out before anything is stored.
        QVERIFY(w.IDtxt()->text().toLongLong() > 0);
        QCOMPARE(w.hlp()->text(), QString("Person 0 of 0 persons."));
        QCOMPARE(w.RecLook()->text(), QString("0/0"));
        QVERIFY(w.Picture(2)->isVisible());
        QVERIFY(w.Picture(3)->isVisible());
    }

    void openingShowsTheFirstPersonAndBothArrows() {
        MainWindowRig s;
        s.people.add("Adams", "Ann");
        s.people.add("Baker");
        s.people.app().DataMoveInProgress = true; // as a reload after moving the files leaves it
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        QCOMPARE(w.Text(2)->text(), QString("Adams"));
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.state().TotalCount, 2);
        QCOMPARE(w.hlp()->text(), QString("Person 1 of 2 persons."));
        // Load and Activate leave the arrows alone until the first move check.
        QVERIFY(w.Picture(2)->isVisible());
        QVERIFY(w.Picture(3)->isVisible());
        // Opening clears the flag. A test that needs it set during a close must therefore set it
        // after open().
        QVERIFY(!s.people.app().DataMoveInProgress);
    }

    void heightToggle() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        QWidget* area = w.centralWidget();
        // The lower rows are cut off by the height of the area, not hidden, so isVisible() would
        // not tell the two states apart. The small area is 4500 twips high and the large one 5340:
        // Picture6 ends at 3960 + 495 = 4455 and shows in both, while TolvaBox ends at 4950 and
        // the Jmp row at 5295, so these show only in the large one.
        const auto rowShows = [&](QWidget* c) { return c->geometry().bottom() < area->height(); };
        // The window's figure is 720 twips more than the area's in both states (5220 against 4500,
        // 6060 against 5340), so the two must change together.
        QCOMPARE(w.heightTwips(), 5220);
        QCOMPARE(area->height(), twipsToPixels(4500));
        QVERIFY(!rowShows(w.TolvaBox()));
        QVERIFY(!rowShows(w.Jmp(0)));
        QVERIFY(rowShows(w.Picture(6)));
        QTest::mouseClick(w.Picture(5), Qt::LeftButton);
        QCOMPARE(w.heightTwips(), 6060);
        QCOMPARE(area->height(), twipsToPixels(5340));
        QVERIFY(rowShows(w.TolvaBox()));
        QVERIFY(rowShows(w.Jmp(25)));
        QTest::mouseClick(w.Picture(5), Qt::LeftButton);
        QCOMPARE(w.heightTwips(), 5220);
        // Two clicks must have raised the wait count to at least two, and the depth must be back
        // at zero, so each wait that was begun has also ended.
        QCOMPARE(s.prompter.waitDepth, 0);
        QVERIFY(s.prompter.waitCount >= 2);
    }

    void windowCanBeMinimisedButNeitherMaximisedNorResized() {
        MainWindowRig s;
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint); // no default buttons added by Qt
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // The checks come before the click, so the first pass looks at the small height and the
        // second at the large one. Equal minimum and maximum sizes are what stop resizing, and
        // both must move along with each toggle.
        for (int click = 0; click < 2; ++click) {
            QCOMPARE(w.minimumSize(), w.maximumSize());
            QCOMPARE(w.size(), w.minimumSize());
            QTest::mouseClick(w.Picture(5), Qt::LeftButton);
        }
    }

    void closingWritesThePersonOnlyWithALastName_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("written");
        QTest::newRow("last name filled") << "Adams" << true;
        QTest::newRow("last name empty") << "" << false;
    }
    void closingWritesThePersonOnlyWithALastName() {
        QFETCH(QString, last);
        QFETCH(bool, written);
        MainWindowRig s;
        const qlonglong id = s.people.add("Original", "Ann");
        QVERIFY(s.open());
        s.box(2)->setText(last);
        s.box(5)->setText("Acme");
        // Without a last name the close asks before it drops what was typed.
        s.prompter.setNextAnswer(true);
        // The close asks its question inside this call, so the answer has to be set beforehand.
        // With a last name no question comes and the answer stays unused. Without one, "yes" lets
        // the window close, and the stored row keeps both "Original" and its empty company.
        s.w().close();
        QCOMPARE(s.prompter.questions.size(), written ? 0 : 1);
        QVERIFY(s.people.app().endRequested);
        QVERIFY(!s.w().isVisible());
        QCOMPARE(s.people.stored(id, "COMPANY").toString(), written ? QString("Acme") : QString());
        QCOMPARE(s.people.stored(id, "LAST_NAME").toString(), written ? last : QString("Original"));
    }

    void closingStoresANewPersonWithALastName() {
        MainWindowRig s;
        QVERIFY(s.open());
        s.box(2)->setText("Newman");
        // The table is empty, so the window stands on a new person. Clicking Picture6 must store
        // that person and then ask the application to end.
        QTest::mouseClick(s.w().Picture(6), Qt::LeftButton);
        QVERIFY(s.people.app().endRequested);
        QCOMPARE(s.people.storedCount(), 1);
    }

    void closeThatCannotWriteKeepsTheWindowOpen() {
        MainWindowRig s;
        const qlonglong id = s.people.add("Adams");
        QVERIFY(s.open());
        // Setting the text from code does not take the focus through the box, so the thirty
        // characters reach the write uncut. The write fails, and the close must then stop: one
        // message, the window still visible, no end requested and the old name still in the store.
        s.box(2)->setText(QString(30, 'z')); // never left, so never cut
        s.w().close();
        QVERIFY(!s.people.app().endRequested);
        QVERIFY(s.w().isVisible());
        QCOMPARE(s.prompter.messages.size(), 1);
        QCOMPARE(s.people.stored(id, "LAST_NAME").toString(), QString("Adams"));
    }

    void closeDuringDataMoveNeitherWritesNorEnds() {
        MainWindowRig s;
        const qlonglong id = s.people.add("Adams");
        QVERIFY(s.open());
        s.box(5)->setText("Acme");
        // Set after open(), which clears the flag. The close then still hides the window, but it
        // leaves out both steps of a normal close: writing the typed company and requesting the
        // end of the application.
        s.people.app().DataMoveInProgress = true;
        s.w().close();
        QVERIFY(!s.w().isVisible());
        QVERIFY(!s.people.app().endRequested);
        QVERIFY(s.people.stored(id, "COMPANY").isNull());
    }

    void aMoveWritesWhatWasTyped() {
        MainWindowRig s;
        const qlonglong adams = s.people.add("Adams");
        s.people.add("Baker");
        QVERIFY(s.open());
        tolva::test::focusOn(s.box(5));
        QTest::keyClicks(s.box(5), "Acme Tools");
        // The company box still has the focus when the arrow is clicked, so the move itself has to
        // write the typed text. It must do so before Baker is shown, and the check looks at
        // Adams's row by ID to prove the text did not land on the wrong person.
        QTest::mouseClick(s.w().Picture(3), Qt::LeftButton);
        QCOMPARE(s.box(2)->text(), QString("Baker"));
        QCOMPARE(s.people.stored(adams, "COMPANY").toString(), QString("Acme Tools"));
        QVERIFY(s.prompter.messages.isEmpty());
    }

    void aRefusedWriteShowsTheMessageAndKeepsThePerson() {
        MainWindowRig s;
        s.people.add("Adams");
        s.people.add("Baker");
        QVERIFY(s.open());
        s.w().Data1().addNew();
        // Runs the move check for the new person before an arrow is clicked, since the arrows are
        // left as they are until that check.
        s.w().roster().NextPrevCheck();
        s.box(1)->setText("Nameless");
        QTest::mouseClick(s.w().Picture(2), Qt::LeftButton);
        QCOMPARE(s.prompter.messages.size(), 1);
        QCOMPARE(s.box(1)->text(), QString("Nameless"));
        QCOMPARE(s.w().Data1().recordset().editMode(), db::EditMode::AddNew);
        QCOMPARE(s.people.storedCount(), 2);
        // A refused write must also end the wait it ran under, or the wait would outlast the
        // failed move.
        QCOMPARE(s.prompter.waitDepth, 0);
    }

    void pendingFindIsHandedOverOnce() {
        MainWindowRig s;
        s.people.add("Smith", "Sam");
        s.people.add("Jones", "Jo");
        const qlonglong chosen = s.people.add("Smithers", "Sue");
        // Both values must be in place before open(), which uses them up and sets the ID back to
        // -1. "smi" matches Smith and Smithers whatever the case but not Jones, which gives a
        // group of 2 out of 3.
        s.people.app().PendingFindId = int(chosen);
        s.people.app().PendingFindText = "smi";
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        QCOMPARE(w.TolvaBox()->text(), QString("smi"));
        QCOMPARE(w.IDtxt()->text().toLongLong(), chosen);
        QCOMPARE(w.state().GroupCount, 2);
        QCOMPARE(s.people.app().PendingFindId, -1);
        // CurrentPosition counts from zero and the caption from one. Taking the position from the
        // state keeps the test free of any assumption about which of the two matches comes first.
        QCOMPARE(w.hlp()->text(), QString("Person %1 of 'smi' group of 2 out of 3 total persons.")
                                      .arg(w.state().CurrentPosition + 1));
    }
};

// Supplies main() with an application object, which the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFrmEdit)
#include "test_frmedit.moc"
