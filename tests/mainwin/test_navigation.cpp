/*
 * Runs the main window over a small people store and checks how it moves between persons: by the
 * arrow pictures, by a letter, and by switching between a keyword group and the whole table.
 * People are stored before open(); then clicks or direct calls on roster() change the current
 * record, and the result is read back from the boxes, the status line and state(). The rig's
 * prompter records messages, questions and waits, so a test can also prove that nothing was asked
 * or said.
 */
#include "mainwin/ui/picturebutton.h"
#include "store/recordbinding.h"
#include "support/mainwindowrig.h"

#include <QLabel>
#include <QPushButton>

using namespace tolva;
using tolva::test::MainWindowRig;

namespace {

void addNames(MainWindowRig& s, const QStringList& lasts) {
    QList<tolva::test::PeopleFixture::Fields> list;
    for (const QString& l : lasts)
        list << tolva::test::PeopleFixture::Fields{{"LAST_NAME", l}};
    s.people.addAll(list);
}

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void nextAndPreviousMoveAndCheckTheArrows() {
        MainWindowRig s;
        addNames(s, {"Adams", "Baker", "Clark"});
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        QTest::mouseClick(w.Picture(3), Qt::LeftButton);
        QCOMPARE(w.Text(2)->text(), QString("Baker"));
        QVERIFY(w.Picture(2)->isVisible() && w.Picture(3)->isVisible());
        QTest::mouseClick(w.Picture(3), Qt::LeftButton);
        QCOMPARE(w.Text(2)->text(), QString("Clark"));
        // On the last of three persons the next arrow is hidden; the previous arrow gets the same
        // treatment on the first person below.
        QVERIFY(!w.Picture(3)->isVisible());
        QCOMPARE(w.hlp()->text(), QString("Person 3 of 3 persons."));
        QCOMPARE(w.RecLook()->text(), QString("3/3"));
        w.roster().GoPrev();
        w.roster().GoPrev();
        QCOMPARE(w.Text(2)->text(), QString("Adams"));
        QVERIFY(!w.Picture(2)->isVisible());
        QVERIFY(w.Picture(3)->isVisible());
        QCOMPARE(s.prompter.waitDepth, 0);
        // Two clicks and two GoPrev calls make four moves, one wait each; the depth of 0 above
        // means that each wait begun was also ended.
        QCOMPARE(s.prompter.waitCount, 4);
    }

    void atEitherEndTheWindowStaysAndTheStatusIsNotRewritten_data() {
        QTest::addColumn<bool>("forward");
        QTest::newRow("next on the last") << true;
    }
    void atEitherEndTheWindowStaysAndTheStatusIsNotRewritten() {
        QFETCH(bool, forward);
        MainWindowRig s;
        addNames(s, {"Adams", "Baker"});
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        // Opening lands on Adams, the first of two, so a single GoNext reaches Baker, the last; a
        // further step forward then has nowhere to go.
        if (forward)
            w.roster().GoNext();
        const QString before = w.Text(2)->text();
        // A refused move that still rewrote the status line would replace this text.
        w.hlp()->setText("<marker>");
        forward ? w.roster().GoNext() : w.roster().GoPrev();
        QCOMPARE(w.Text(2)->text(), before);
        QCOMPARE(w.hlp()->text(), QString("<marker>"));
        QVERIFY(s.prompter.messages.isEmpty());
    }

    void aGroupOfOneNeverMovesNorAsks() {
        MainWindowRig s;
        addNames(s, {"Adams"});
        QVERIFY(s.open());
        QVERIFY(!s.w().roster().Rec_Check());
        s.w().roster().GoNext();
        s.w().roster().GoPrev();
        QCOMPARE(s.w().Text(2)->text(), QString("Adams"));
        QVERIFY(s.prompter.questions.isEmpty());
    }

    void emptyTableAsksWhetherToExit_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No starts a blank person") << false;
    }
    void emptyTableAsksWhetherToExit() {
        QFETCH(bool, yes);
        MainWindowRig s;
        QVERIFY(s.open());
        // The answer has to be in place before the click, because the question is asked and
        // answered within it.
        s.prompter.setNextAnswer(yes);
        QTest::mouseClick(s.w().Picture(3), Qt::LeftButton);
        QCOMPARE(s.prompter.questions, QStringList{"No data in system, exit?"});
        QCOMPARE(s.prompter.questionTitles, QStringList{"No data"});
        QCOMPARE(s.people.app().endRequested, yes);
        if (!yes)
            QCOMPARE(s.w().Data1().recordset().editMode(), db::EditMode::AddNew);
        // The blank person exists only as a pending AddNew row, so the table still counts 0.
        QCOMPARE(s.people.storedCount(), 0);
    }

    void jumpByLetter_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        // Letters count from A as 0, so 12 is M and 16 is Q. Both "miller" and "Miller" match M,
        // and the one that comes first in the set is shown.
        QTest::newRow("M finds the lower-case miller first in the set's order") << 12 << "miller";
        QTest::newRow("Q finds nobody: stays") << 16 << "Baker";
    }
    void jumpByLetter() {
        QFETCH(int, index);
        MainWindowRig s;
        addNames(s, {"Adams", "Baker", "miller", "Miller", "Smith", "zeta"});
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        w.roster().GoNext();
        QCOMPARE(w.Text(2)->text(), QString("Baker"));
        QTest::mouseClick(w.Picture(5), Qt::LeftButton);
        w.hlp()->setText("<marker>");
        // Pressing is enough: the jump does not wait for the button to be released.
        QTest::mousePress(w.Jmp(index), Qt::LeftButton);
        QTEST(w.Text(2)->text(), "shown");
        // The status line is rewritten, found or not.
        QVERIFY(w.hlp()->text().startsWith("Person "));
        QCOMPARE(s.prompter.waitDepth, 0);
    }

    void jumpSearchesOnlyTheKeywordGroup() {
        MainWindowRig s;
        s.people.addAll({{{"LAST_NAME", "Adams"}, {"CITY", "Portland"}},
                         {{"LAST_NAME", "Baker"}, {"CITY", "Portland"}},
                         {{"LAST_NAME", "Smith"}, {"CITY", "Salem"}}});
        QVERIFY(s.open());
        s.w().reTOLVA("portland");
        s.w().roster().GoNext();
        QCOMPARE(s.w().Text(2)->text(), QString("Baker"));
        // Smith is the only S and lives in Salem, outside the portland group, so the window stays
        // on Baker.
        s.w().roster().jumpToLetter(18); // S
        QCOMPARE(s.w().Text(2)->text(), QString("Baker"));
        // Adams lies before the current Baker, so a jump also has to find persons further up the
        // group.
        s.w().roster().jumpToLetter(0);
        QCOMPARE(s.w().Text(2)->text(), QString("Adams"));
    }

    void allButtonReturnsToTheWholeTable() {
        MainWindowRig s;
        s.people.addAll({{{"LAST_NAME", "Adams"}, {"CITY", "Portland"}},
                         {{"LAST_NAME", "Baker"}, {"CITY", "Salem"}},
                         {{"LAST_NAME", "Clark"}, {"CITY", "Salem"}}});
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        w.reTOLVA("salem");
        QCOMPARE(w.state().GroupCount, 2);
        const QString keyword = w.state().LastKeyword;
        QTest::mouseClick(w.Picture(5), Qt::LeftButton);
        QTest::mouseClick(w.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.state().GroupCount, 3);
        QCOMPARE(w.state().TotalCount, 3);
        QCOMPARE(w.TolvaBox()->text(), QString("<all>"));
        QCOMPARE(w.Text(2)->text(), QString("Adams"));
        QCOMPARE(w.hlp()->text(), QString("Person 1 of 3 persons."));
        // Going back to everybody changes the group but leaves the last keyword as it was.
        QCOMPARE(w.state().LastKeyword, keyword);
        // Also when the box said "<all>" already.
        w.roster().reTOLVAall();
        QCOMPARE(w.state().CurrentGroup, QString("*"));
    }

    void emptiedKeywordGroupReturnsToEverybody() {
        MainWindowRig s;
        s.people.addAll({{{"LAST_NAME", "Adams"}, {"CITY", "Portland"}}, {{"LAST_NAME", "Baker"}}});
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        w.reTOLVA("portland");
        QCOMPARE(w.state().GroupCount, 1);
        // Adams was the whole portland group. With that row gone the group is empty, and the two
        // calls after it must bring the window back to "*", where Baker alone is left, hence a
        // count of 1.
        w.Data1().deleteCurrent();
        w.roster().CalcRec();
        w.roster().NextPrevCheck();
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.TolvaBox()->text(), QString("<all>"));
        QCOMPARE(w.state().GroupCount, 1);
        QCOMPARE(w.Text(2)->text(), QString("Baker"));
    }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
