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

    // What was typed is stored shortly after its box is left, with nothing
    // the user sees changing, the box being typed in included.
    void leftBoxIsStoredShortlyWithoutVisibleChange() {
        MainWindowRig s;
        const qlonglong id = s.people.add("Adams", "Ann");
        s.people.add("Baker");
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        w.setStoreDelay(0);
        test::focusOn(w.Text(1));
        w.Text(1)->setText("Annika");
        QTest::keyClick(w.Text(1), Qt::Key_Tab); // on to the last name
        QVERIFY(w.Text(2)->hasFocus());
        w.Text(2)->setCursorPosition(2);
        QTest::keyClicks(w.Text(2), "xx");
        const QString status = w.hlp()->text();
        const QString position = w.RecLook()->text();
        QTRY_COMPARE(s.people.stored(id, "FIRST_NAME").toString(), QString("Annika"));
        // The box being typed in keeps its text and its cursor; typing goes on.
        QCOMPARE(w.Text(2)->text(), QString("Adxxams"));
        QCOMPARE(w.Text(2)->cursorPosition(), 4);
        QCOMPARE(w.hlp()->text(), status);
        QCOMPARE(w.RecLook()->text(), position);
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QVERIFY(s.prompter.messages.isEmpty());
        QTest::keyClicks(w.Text(2), "y");
        QCOMPARE(w.Text(2)->text(), QString("Adxxyams"));
    }

    // A new person is stored by the delayed store once it has a last name,
    // and counted at the next move; without one nothing is stored or said.
    void newPersonIsStoredOnceItHasALastName() {
        MainWindowRig s;
        s.people.add("Adams");
        s.people.add("Baker");
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        w.setStoreDelay(0);
        QTest::mouseClick(w.Picture(4), Qt::LeftButton);
        QVERIFY(w.Text(1)->hasFocus());
        QTest::keyClicks(w.Text(1), "Cleo");
        QTest::keyClick(w.Text(1), Qt::Key_Tab);
        // The store has run: nothing without a last name.
        QCoreApplication::processEvents();
        QCOMPARE(s.people.count(), 2);
        QVERIFY(s.prompter.messages.isEmpty());
        QTest::keyClicks(w.Text(2), "Carter");
        QTest::keyClick(w.Text(2), Qt::Key_Tab);
        QTRY_COMPARE(s.people.count(), 3);
        QCOMPARE(w.state().TotalCount, 2);
        QVERIFY(s.prompter.messages.isEmpty());
        QTest::mouseClick(w.Picture(2), Qt::LeftButton);
        QCOMPARE(w.state().TotalCount, 3);
        QCOMPARE(s.people.count(), 3);
    }

    // The keys of a desktop user run the same procedures as the buttons and
    // the menu items.
    void keyboardReachesTheCommands_data() {
        QTest::addColumn<QString>("from"); // the box with the focus
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("position"); // of the person shown after, from 0
        QTest::newRow("Alt+Right") << "Text2" << int(Qt::Key_Right) << int(Qt::AltModifier) << 2;
        QTest::newRow("Alt+Left") << "Text2" << int(Qt::Key_Left) << int(Qt::AltModifier) << 0;
        QTest::newRow("Page Down") << "Text5" << int(Qt::Key_PageDown) << 0 << 2;
        QTest::newRow("Page Up") << "Text1" << int(Qt::Key_PageUp) << 0 << 0;
        QTest::newRow("Page Down in the keyword box") << "TolvaBox" << int(Qt::Key_PageDown) << 0 << 2;
        QTest::newRow("Page Down in the notes pages them") << "Text15" << int(Qt::Key_PageDown) << 0 << 1;
        QTest::newRow("Alt+Right in the notes")
            << "Text15" << int(Qt::Key_Right) << int(Qt::AltModifier) << 2;
    }
    void keyboardReachesTheCommands() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, position);
        MainWindowRig s;
        s.people.addAll(QList<test::PeopleFixture::Fields>{
            {{"LAST_NAME", "Adams"}}, {{"LAST_NAME", "Baker"}}, {{"LAST_NAME", "Carter"}}});
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        w.Picture5_Click();
        w.roster().GoNext();
        QCOMPARE(w.state().CurrentPosition, 1);
        auto* box = w.findChild<QWidget*>(from);
        test::focusOn(box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.state().CurrentPosition, position);
        QVERIFY(s.prompter.messages.isEmpty());
    }

    // Ctrl+N adds a person with the focus in the first-name box, so the
    // first keys typed are kept; Ctrl+F opens the find window.
    void ctrlNAddsAndTypingStartsAtOnce() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        QCOMPARE(w.menuItem("mnuadd")->text(), QString("&Add a new person"));
        test::focusOn(w.Text(2));
        QTest::keyClick(w.Text(2), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(w.Data1().recordset().editMode(), db::EditMode::AddNew);
        QVERIFY(w.Text(1)->hasFocus());
        typeAsUser("Zoe");
        QCOMPARE(w.Text(1)->text(), QString("Zoe"));
    }
    void ctrlFOpensTheFindWindow() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        s.loadFind();
        test::focusOn(s.w().Text(2));
        QTest::keyClick(s.w().Text(2), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(s.find());
        QVERIFY(s.find()->isVisible());
        QVERIFY(!s.w().isVisible());
    }

    // Every picture button and box has a name a screen reader can say: its
    // help-line text.
    void controlsHaveAccessibleNames_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("Picture4") << "Picture4"
                                  << "add a new person";
        QTest::newRow("Picture3") << "Picture3"
                                  << "go to next person";
        QTest::newRow("Picture6") << "Picture6"
                                  << "back to the main menu";
        QTest::newRow("TolvaBox") << "TolvaBox"
                                  << "show records containing this word";
        QTest::newRow("Text2") << "Text2"
                               << "person's last name";
        QTest::newRow("Text14") << "Text14"
                                << "person's e mail";
    }
    void controlsHaveAccessibleNames() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        MainWindowRig s;
        FrmEdit& w = s.load();
        QCOMPARE(w.findChild<QWidget*>(control)->accessibleName(), name);
        for (int n = 1; n <= 6; ++n)
            QVERIFY(!w.Picture(n)->accessibleName().isEmpty());
        for (int n = 1; n <= 14; ++n)
            QVERIFY2(!w.Text(n)->accessibleName().isEmpty(), qPrintable(w.Text(n)->objectName()));
        QVERIFY(!w.Text15()->accessibleName().isEmpty());
        QVERIFY(!w.DBCombo1()->accessibleName().isEmpty());
    }
};

QTEST_MAIN(TestEverydayEdits)
#include "test_everydayedits.moc"
