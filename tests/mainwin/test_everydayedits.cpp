// What a day of ordinary typing in the main window must never do: put a
// keystroke meant for the keyword box into a person, store a pasted line
// break in a one-line box, or drop a person without a last name unasked.

#include "support/mainwindowrig.h"

#include <QAction>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

using namespace tolva;
using tolva::test::MainWindowRig;

namespace {

// Keys as a user types them: each goes to whatever has the focus then.
void typeAsUser(const QString& text) {
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (c == QLatin1Char(' '))
            QTest::keyClick(focus, Qt::Key_Space);
        else
            QTest::keyClick(focus, c.toLatin1());
    }
}

} // namespace

class TestEverydayEdits : public QObject {
    Q_OBJECT
private slots:
    // A second word typed after a Space replaces the first in the keyword
    // box; nothing of it reaches the person shown, before or after a move.
    void secondKeywordWordStaysInTheKeywordBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<QString>("group");
        QTest::newRow("two words") << "berg bakery"
                                   << "bakery"
                                   << "*BERG*";
        // The second Space filters by the second word.
        QTest::newRow("three words") << "berg bakery street"
                                     << "street"
                                     << "*BAKERY*";
        QTest::newRow("a trailing space") << "berg "
                                          << "BERG"
                                          << "*BERG*";
    }
    void secondKeywordWordStaysInTheKeywordBox() {
        QFETCH(QString, typed);
        QFETCH(QString, boxAfter);
        QFETCH(QString, group);
        MainWindowRig s;
        s.people.addAll(QList<test::PeopleFixture::Fields>{
            {{"LAST_NAME", "Berg"}, {"FIRST_NAME", "Anna"}, {"PREFIX", "Ms"}},
            {{"LAST_NAME", "Bergman"}, {"FIRST_NAME", "Olle"}, {"PREFIX", "Mr"}},
            {{"LAST_NAME", "Adams"}, {"COMPANY", "Berg Bakery"}}});
        const QList<QStringList> before = test::allRows(s.people.path());
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        w.Picture5_Click();
        test::focusOn(w.TolvaBox());
        typeAsUser(typed);
        QVERIFY(w.TolvaBox()->hasFocus());
        QCOMPARE(w.TolvaBox()->text(), boxAfter);
        QCOMPARE(w.state().CurrentGroup, group);
        QCOMPARE(w.Text(3)->text().contains("bakery"), false);
        QTest::mouseClick(w.Picture(3), Qt::LeftButton);
        QTest::mouseClick(w.Picture(3), Qt::LeftButton);
        QCOMPARE(test::allRows(s.people.path()), before);
        QVERIFY(s.prompter.messages.isEmpty());
    }

    // A line break pasted into a one-line box is stored as one blank; the
    // notes keep theirs.
    void pastedLineBreakBecomesOneBlank_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("first name, LF") << "Text1"
                                        << "FIRST_NAME"
                                        << "Line\nTwo"
                                        << "Line Two";
        QTest::newRow("first name, CR LF") << "Text1"
                                           << "FIRST_NAME"
                                           << "Line\r\nTwo"
                                           << "Line Two";
        QTest::newRow("company, CR and trailing LF") << "Text5"
                                                     << "COMPANY"
                                                     << "A\rB\n"
                                                     << "A B ";
        QTest::newRow("title keeps its limit")
            << "Text12"
            << "TITLE" << QString(49, 'x') + "\r\nyz" << QString(49, 'x') + " ";
        QTest::newRow("notes keep the break") << "Text15"
                                              << "NOTES"
                                              << "Line\nTwo"
                                              << "Line\nTwo";
    }
    void pastedLineBreakBecomesOneBlank() {
        QFETCH(QString, box);
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        QFETCH(QString, stored);
        MainWindowRig s;
        const qlonglong id = s.people.add("Adams");
        s.people.add("Baker");
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        auto* target = w.findChild<QWidget*>(box);
        QVERIFY(target);
        test::focusOn(target);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(w.Picture(3), Qt::LeftButton);
        QCOMPARE(s.people.stored(id, field).toString(), stored);
        QVERIFY(s.prompter.messages.isEmpty());
    }

    // The keyword box and the find window's box take a pasted line break as
    // a blank as well.
    void searchBoxesFoldPastedLineBreaks() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        QApplication::clipboard()->setText("john\r\nsmith");
        s.w().TolvaBox()->clear();
        s.w().TolvaBox()->paste();
        QCOMPARE(s.w().TolvaBox()->text(), QString("john smith"));
        FrmFind* f = s.loadFind();
        f->Text1()->paste();
        QCOMPARE(f->Text1()->text(), QString("john smith"));
    }

    // A move off a person typed without a last name says so in the user's
    // words and leaves the focus in the last-name box.
    void moveWithoutLastNameSaysWhatToDo() {
        MainWindowRig s;
        s.people.add("Adams");
        s.people.add("Baker");
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        QTest::mouseClick(w.Picture(4), Qt::LeftButton);
        w.Text(1)->setText("Ann");
        QTest::mouseClick(w.Picture(2), Qt::LeftButton);
        QCOMPARE(s.prompter.messages, QStringList{"A person needs a last name to be kept.\r"
                                                  "Type a last name, or the person will not be stored."});
        QVERIFY(w.Text(2)->hasFocus());
        QCOMPARE(w.Text(1)->text(), QString("Ann"));
        QCOMPARE(s.people.count(), 2);
    }

    // Closing the window with such a person asks first; No returns to the
    // last-name box with everything still typed, Yes ends without it.
    void closeWithoutLastNameAsksFirst_data() {
        QTest::addColumn<bool>("newPerson");
        QTest::addColumn<bool>("answer");
        QTest::newRow("new person, No") << true << false;
        QTest::newRow("new person, Yes") << true << true;
        QTest::newRow("last name emptied, No") << false << false;
        QTest::newRow("last name emptied, Yes") << false << true;
    }
    void closeWithoutLastNameAsksFirst() {
        QFETCH(bool, newPerson);
        QFETCH(bool, answer);
        MainWindowRig s;
        s.people.add("Adams", "Bob");
        const QList<QStringList> before = test::allRows(s.people.path());
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        if (newPerson)
            QTest::mouseClick(w.Picture(4), Qt::LeftButton);
        w.Text(2)->setText("");
        w.Text(1)->setText("Ann");
        s.prompter.setNextAnswer(answer);
        w.close();
        QCOMPARE(s.prompter.questions, QStringList{"A person needs a last name to be kept.\r"
                                                   "Close Tolva without storing what you typed?"});
        QCOMPARE(s.app().endRequested, answer);
        QCOMPARE(w.isVisible(), !answer);
        if (!answer) {
            QVERIFY(w.Text(2)->hasFocus());
            QCOMPARE(w.Text(1)->text(), QString("Ann"));
        }
        QCOMPARE(test::allRows(s.people.path()), before);
        QVERIFY(s.prompter.messages.isEmpty());
    }

    // Nothing typed: the close asks nothing.
    void closeOnUntouchedBlankPersonAsksNothing() {
        MainWindowRig s;
        QVERIFY(s.open());
        s.w().close();
        QVERIFY(s.prompter.questions.isEmpty());
        QVERIFY(s.app().endRequested);
    }
};

QTEST_MAIN(TestEverydayEdits)
#include "test_everydayedits.moc"
