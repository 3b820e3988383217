/*
 * Works the referral tree window as a user would: opens it from the main window's menu, picks
 * people with mouse and keyboard, and prints it to a PDF. Chain builds five linked people, opens
 * the main window and moves it to the middle one, so there is somebody above and below. The main
 * window is hidden while the tree is up. Choosing a person closes the tree and brings the main
 * window back on that person, so the tests wait for it to be active before reading its ID.
 */
#include "print/printerwindowtesting.h"
#include "print/ui/frmprinter.h"
#include "referrals/ui/frmtree.h"
#include "support/mainwindowrig.h"
#include "support/pdfprobe.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>

using namespace tolva;

// The referral tree window opened from the real main window's menu.
class TestFrmTree : public QObject {
    Q_OBJECT

    static referrals::FrmTree* treeWindow() {
        // The menu action creates the window, so it has to be searched for among the top-level
        // ones. Hidden windows are passed over, which lets a null result stand for a closed tree.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<referrals::FrmTree*>(w); t && t->isVisible())
                return t;
        return nullptr;
    }

    // A chain of five: Adams referred Baker, who referred Cole, who
    // referred Dunn and Ewing. The main window shows Cole.
    struct Chain {
        test::MainWindowRig rig;
        // In the order added: 0 Adams, 1 Baker, 2 Cole, 3 Dunn, 4 Ewing. The tests refer to people
        // by these positions.
        QList<qlonglong> ids;
        // Each referrer is added before the people referred, whose records need that ID.
        Chain() {
            ids << rig.people.add("Adams", "Al");
            ids << rig.people.add(
                {{people::LAST_NAME, "Baker"}, {people::FIRST_NAME, "Bo"}, {people::REFERRED, ids[0]}});
            ids << rig.people.add({{people::LAST_NAME, "Cole"},
                                   {people::FIRST_NAME, "Cy"},
                                   {people::COMPANY, "Acme"},
                                   {people::REFERRED, ids[1]}});
            ids << rig.people.add(
                {{people::LAST_NAME, "Dunn"}, {people::FIRST_NAME, "Di"}, {people::REFERRED, ids[2]}});
            ids << rig.people.add(
                {{people::LAST_NAME, "Ewing"}, {people::FIRST_NAME, "Ed"}, {people::REFERRED, ids[2]}});
        }
        // Gives null when the main window or the tree does not come up, so callers have to check
        // the result before using it.
        referrals::FrmTree* openOnCole() {
            if (!rig.open())
                return nullptr;
            // Stops only at Cole, so Cole must be reachable by going forward from the person shown
            // at the start.
            while (rig.currentId() != ids[2])
                rig.w().roster().GoNext();
            rig.w().menuItem("mtree")->trigger();
            referrals::FrmTree* tree = treeWindow();
            // Waits until the tree is active, because the keys and clicks that follow are meant
            // for an active window.
            return tree && QTest::qWaitForWindowActive(tree) ? tree : nullptr;
        }
    };

private slots:
    void showsTheChainTheTreeAndTheCounts() {
        Chain c;
        referrals::FrmTree* tree = c.openOnCole();
        QVERIFY(tree);
        QCOMPARE(c.rig.w().menuItem("mtree")->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
        QVERIFY(c.rig.w().isHidden());
        QListWidget* chain = tree->chainList();
        // The people above Cole, nearest referrer first. Cole stands in the root line and not in
        // this list.
        QCOMPARE(chain->count(), 2);
        // The two blanks at the end separate name and company, as in "Cole, Cy  Acme"; they stay
        // when the company is empty.
        QCOMPARE(chain->item(0)->text(), QStringLiteral("Baker, Bo  "));
        QCOMPARE(chain->item(1)->text(), QStringLiteral("Adams, Al  "));
        // The line is polled because the counts may arrive after the window is shown.
        QTRY_COMPARE(tree->rootLine()->text(),
                     QStringLiteral("Cole, Cy  Acme: 2 referred directly, 2 in all"));
        // The top rows of the model are the people Cole referred; Cole has no row of his own.
        QAbstractItemModel* m = tree->treeView()->model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("Dunn, Di  "));
        QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("Ewing, Ed  "));
        QTRY_COMPARE(m->index(0, 2).data().toString(), QStringLiteral("0"));
    }

    void doubleClickShowsThePersonInTheMainWindow() {
        Chain c;
        referrals::FrmTree* tree = c.openOnCole();
        QVERIFY(tree);
        QTreeView* view = tree->treeView();
        // Row 1 is Ewing. The rectangle is in viewport coordinates, so the clicks go to the
        // viewport and not to the view.
        const QRect row = view->visualRect(view->model()->index(1, 0));
        QVERIFY(row.isValid());
        // A user's double-click: a click, then the second press.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(view->currentIndex().row(), 1);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(QTest::qWaitForWindowActive(&c.rig.w()));
        // Position 4 is Ewing, the row that was double-clicked.
        QCOMPARE(c.rig.currentId(), c.ids[4]);
        QVERIFY(!treeWindow());
    }

    void enterOnTheChainAndEscape() {
        Chain c;
        referrals::FrmTree* tree = c.openOnCole();
        QVERIFY(tree);
        tree->chainList()->setFocus();
        // Row 1 of the chain is Adams, at the top of it, whose ID is ids[0].
        tree->chainList()->setCurrentRow(1);
        QTest::keyClick(tree->chainList(), Qt::Key_Return);
        QVERIFY(QTest::qWaitForWindowActive(&c.rig.w()));
        QCOMPARE(c.rig.currentId(), c.ids[0]);
        // Esc closes without choosing: the person shown stays.
        c.rig.w().menuItem("mtree")->trigger();
        // Looked up again: the pointer from before belongs to the window that Enter closed.
        tree = treeWindow();
        QVERIFY(tree);
        QVERIFY(QTest::qWaitForWindowActive(tree));
        QTest::keyClick(tree, Qt::Key_Escape);
        QVERIFY(QTest::qWaitForWindowActive(&c.rig.w()));
        QCOMPARE(c.rig.currentId(), c.ids[0]);
    }

    void printsTheTreeToAPdf() {
        Chain c;
        // REFERRED 0 links to nobody, so this person is outside Cole's tree and must be missing
        // from the printout.
        c.rig.people.add({{people::LAST_NAME, "Loop"}, {people::REFERRED, 0}});
        // The printer is chosen before the tree is opened, while the main window and its menu are
        // still on screen.
        QVERIFY(c.rig.open());
        // Printer window: "PDF file".
        c.rig.w().menuItem("mchdef")->trigger();
        print::FrmPrinter* printer = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<print::FrmPrinter*>(w))
                printer = p;
        QVERIFY(printer);
        QVERIFY(test::waitForFocusWindow(printer));
        QVERIFY(test::clickEntry(*printer, QStringLiteral("PDF file")));
        referrals::FrmTree* tree = c.openOnCole();
        QVERIFY(tree);
        // The answer has to be waiting before the click, since the file name is asked for while
        // the click is being handled.
        c.rig.prompter.setNextInput(QStringLiteral("tree"));
        QTest::mouseClick(tree->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        // Read without waiting: the PDF must be complete when the click returns.
        const auto pages = test::readPdf(c.rig.people.folder() + QStringLiteral("/tree.pdf"));
        QCOMPARE(pages.size(), 1);
        QStringList words = pages[0].texts();
        // The tree's connecting lines are drawn with box characters.
        words.replaceInStrings(QRegularExpression(QStringLiteral("^[\u2500-\u257F]+")), QString());
        for (const char* w : {"Cole,", "Baker,", "Adams,", "Dunn,", "Ewing,", "referred", "directly,"})
            QVERIFY2(words.contains(QString::fromLatin1(w)), qPrintable(words.join('|')));
        QVERIFY(!words.contains(QStringLiteral("Loop,")));
        // Dunn's row stands under Ewing's indentation? Both are one level down.
        double dunnX = 0, ewingX = 0;
        // Goes through the words as they are in the PDF, with the connecting lines still in front,
        // hence endsWith. Their left edges then show where the lines begin.
        for (const auto& w : pages[0].words) {
            if (w.text.endsWith("Dunn,"))
                dunnX = w.xMin;
            if (w.text.endsWith("Ewing,"))
                ewingX = w.xMin;
        }
        // Both start at 0, so a name that was not found fails here: either dunnX is not above 0 or
        // the distance is too large.
        QVERIFY(dunnX > 0 && qAbs(dunnX - ewingX) < 0.5);
    }

    void noPersonShown() {
        test::MainWindowRig rig;
        QVERIFY(rig.open());
        // An empty ID box is what the command takes for no person, even with the main window open.
        rig.w().IDtxt()->clear();
        rig.w().menuItem("mtree")->trigger();
        // Exactly one message, in which \r parts the two lines.
        QCOMPARE(rig.prompter.messages,
                 QStringList{
                     QStringLiteral("No person is shown.\rMove to a person, then open the referral tree.")});
        QVERIFY(!treeWindow());
    }
};

QTEST_MAIN(TestFrmTree)
#include "test_frmtree.moc"
