/*
 * Checks what happens when the focus leaves a box of the main window: the text is put into shape,
 * and after certain boxes the people are counted again. People are stored before the window opens,
 * and the tests then move the focus with focusOn or the Tab key, because leaving the box is what
 * sets the rules off. A person stored after opening makes a recount visible, since the window goes
 * on showing the old total until it counts again.
 */
#include "store/recordbinding.h"
#include "support/mainwindowrig.h"

using namespace tolva;
using tolva::test::focusOn;
using tolva::test::MainWindowRig;

class TestEntryBoxes : public QObject {
    Q_OBJECT
private slots:
    // The rules themselves are the field rules' table; through the window,
    // one phone box and one cut box show that leaving a box applies them.
    void leavingABoxAppliesItsRule_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ten-digit phone formatted") << 8 << "2125551234"
                                                   << "(212) 555-1234";
        QTest::newRow("last name of 30 keeps 25") << 2 << QString(30, 'q') << QString(25, 'q');
    }
    void leavingABoxAppliesItsRule() {
        QFETCH(int, box);
        QFETCH(QString, typed);
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        focusOn(s.box(box));
        // The last name box already holds "Adams". Selecting it lets the typed text replace it
        // instead of being added to it.
        s.box(box)->selectAll();
        QTest::keyClicks(s.box(box), typed);
        QTest::keyClick(s.box(box), Qt::Key_Tab);
        QTEST(s.box(box)->text(), "shown");
    }

    // No digits means no formatting: the box must not gain the brackets and dash of a phone
    // number.
    void emptyPhoneStaysEmpty() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        focusOn(s.box(8));
        QTest::keyClick(s.box(8), Qt::Key_Tab);
        QVERIFY(s.box(8)->text().isEmpty());
    }

    void titleAndNotesKeepAnyLength() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        const QString notes(500, 'n');
        s.w().Text15()->setPlainText(notes);
        focusOn(s.w().Text15());
        // Moving to another box is what would apply a cutting rule to the notes, so the 500
        // characters are compared only after that.
        focusOn(s.box(3));
        QCOMPARE(s.w().Text15()->toPlainText(), notes);
        // The title box takes no more than its field holds.
        focusOn(s.box(12));
        // Of the 60 characters typed the box accepts 50, so the limit already acts during typing.
        QTest::keyClicks(s.box(12), QString(60, 't'));
        focusOn(s.box(3));
        QCOMPARE(s.box(12)->text(), QString(50, 't'));
    }

    void aDialogOverTheWindowIsNotLeavingTheBox() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        focusOn(s.box(8));
        QTest::keyClicks(s.box(8), "2125551234");
        // The message box takes the focus away from the window as a whole, not to another of its
        // boxes. The ten digits must therefore stay as typed.
        test::answerMessageBoxOver(&s.w(), "over it");
        s.w().activateWindow(); // as the desktop does when the box closes
        // Activation comes back through the event loop, so the focus is waited for rather than
        // read once.
        QTRY_COMPARE(QApplication::focusWidget(), s.box(8));
        QCOMPARE(s.box(8)->text(), QString("2125551234"));
        // Leaving it for another box afterwards does.
        QTest::keyClick(s.box(8), Qt::Key_Tab);
        QCOMPARE(s.box(8)->text(), QString("(212) 555-1234"));
    }

    void leavingANameBoxRecountsOnlyWithALastName_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("recounted");
        QTest::newRow("first name, last name filled") << 1 << "Adams" << true;
        QTest::newRow("company, last name filled") << 5 << "Adams" << true;
        QTest::newRow("first name, last name empty") << 1 << "" << false;
        QTest::newRow("prefix never recounts") << 3 << "Adams" << false;
    }
    void leavingANameBoxRecountsOnlyWithALastName() {
        QFETCH(int, box);
        QFETCH(QString, last);
        QFETCH(bool, recounted);
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        // Somebody is added behind the window's back; a recount sees them.
        s.people.add("Baker");
        // The recount depends on what the last name box holds at that moment, not on the stored
        // name: emptying the box is enough to prevent it.
        s.box(2)->setText(last);
        focusOn(s.box(box));
        QTest::keyClick(s.box(box), Qt::Key_Tab);
        QCOMPARE(s.w().state().TotalCount, recounted ? 2 : 1);
        QCOMPARE(s.w().RecLook()->text(), recounted ? QString("1/2") : QString("1/1"));
    }

    // In the "smi" group Smith is first and Smithers second. Smitty, stored later, raises the
    // total to 4 while the group stays at 2, so leaving the box recounts the table without
    // gathering the group again, and Smithers stays shown.
    void leavingTheLastNameInAKeywordGroupKeepsThePerson() {
        MainWindowRig s;
        s.people.add("Smith", "Sam");
        s.people.add("Jones");
        const qlonglong smithers = s.people.add("Smithers", "Sue");
        QVERIFY(s.open());
        s.w().reTOLVA("smi");
        s.w().roster().GoNext();
        QCOMPARE(s.w().IDtxt()->text().toLongLong(), smithers);
        s.people.add("Smitty");
        focusOn(s.box(2));
        QTest::keyClick(s.box(2), Qt::Key_Tab);
        QCOMPARE(s.w().IDtxt()->text().toLongLong(), smithers);
        QCOMPARE(s.w().state().TotalCount, 4);
        QCOMPARE(s.w().hlp()->text(), QString("Person 2 of 'SMI' group of 2 out of 4 total persons."));
    }
};

QTEST_MAIN(TestEntryBoxes)
#include "test_entryboxes.moc"
