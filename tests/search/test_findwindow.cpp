/*
 * Drives the find window with key presses and clicks, and checks what it lists and what the main
 * window then receives. A test puts people in the rig's file, opens the windows through the menu
 * command, types or clicks, and reads the list or, once a person is chosen, the main window's
 * current person, box and group. The two windows meet in the rig's app object, where PendingFindId
 * and PendingFindText carry the choice; an ID of -1 means that no choice is waiting. People are
 * added before the find window opens, except where a late addition is the point.
 */
#include "search/ui/frmfind.h"
#include "support/mainwindowrig.h"

#include <QLabel>
#include <QListView>
#include <QSignalSpy>

using namespace tolva;

// The find window on a real people file, with the real main window behind.
class TestFindWindow : public QObject {
    Q_OBJECT

    struct Ids {
        // The member seven belongs to Short, the person with the seven-digit phone.
        qint64 smith, smithers, jones, oneil, phoneOnly, seven;
    };

    // The people are added singly because the tests need each ID under a name. Short's phone is
    // the same seven digits that Smith's phone ends in, which tells a match at the beginning from
    // one further in.
    static Ids addPeople(test::PeopleFixture& f) {
        Ids ids{};
        ids.smith = f.add({{people::LAST_NAME, "Smith"},
                           {people::FIRST_NAME, "John"},
                           {people::COMPANY, "Acme"},
                           {people::PHONE, "(555) 123-4567"}});
        ids.smithers = f.add({{people::LAST_NAME, "smithers"}, {people::FIRST_NAME, "anna"}});
        ids.jones = f.add({{people::LAST_NAME, "Jones"}, {people::COMPANY, "Blacksmith Inc"}});
        ids.oneil = f.add({{people::LAST_NAME, "O'Neil"}, {people::FIRST_NAME, "Pat"}});
        ids.phoneOnly = f.add({{people::LAST_NAME, ""}, {people::PHONE, "555-0199"}});
        ids.seven = f.add({{people::LAST_NAME, "Short"}, {people::PHONE, "123-4567"}});
        return ids;
    }

    static QStringList listed(FrmFind& find) {
        QStringList out;
        for (int row = 0; row < find.model().rowCount(); ++row)
            out << find.model().textAt(row);
        return out;
    }

    // As the start-up leaves them: the main window open and the find window
    // loaded hidden; then the menu command that opens the find window.
    static FrmFind& openFind(test::MainWindowRig& rig) {
        // Whether a window becomes active depends on the desktop the tests run on, so failing that
        // is just a warning, here and below. A missing find window is fatal, because a reference
        // to it is returned.
        if (!rig.open())
            qWarning("the main window did not become active");
        rig.loadFind();
        rig.w().menuItem("mfindme")->trigger();
        FrmFind* find = rig.find();
        if (!find)
            qFatal("the menu command did not open the find window");
        if (!QTest::qWaitForWindowActive(find))
            qWarning("the find window did not become active");
        return *find;
    }

    // Selecting the old text first lets the keys replace it. An empty text sends no keys and would
    // leave the old one in the box, so this helper cannot be used to search for nothing.
    static void search(FrmFind& find, const QString& text) {
        find.Text1()->setFocus();
        find.Text1()->selectAll();
        QTest::keyClicks(find.Text1(), text);
        QTest::keyClick(find.Text1(), Qt::Key_Return);
    }

    // A click on the row showing text.
    static void clickRow(FrmFind& find, const QString& text) {
        const int row = listed(find).indexOf(text);
        QVERIFY2(row >= 0, qPrintable(text));
        const QModelIndex index = find.model().index(row);
        QListView* list = find.DBList1();
        // The viewport gets the click because visualRect is in its coordinates. The row has to be
        // in sight, as nothing here scrolls to it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }

private slots:
    void menuCommandSwapsTheWindows() {
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& find = openFind(rig);
        QVERIFY(find.isVisible());
        QVERIFY(!rig.w().isVisible());
        QCOMPARE(find.windowTitle(), QString("Tolva people"));
        QVERIFY(find.Text1()->hasFocus());
        QCOMPARE(find.Text1()->text(), QString());
        QCOMPARE(rig.app().PendingFindId, -1);
        QCOMPARE(find.model().rowCount(), 6);
        QCOMPARE(find.DBList1()->objectName(), QString("DBList1"));
        QCOMPARE(find.DBList1()->font().family(), QString("Arial"));
        QCOMPARE(find.DBList1()->font().pointSize(), 9);
        const QRect screen = find.screen()->geometry();
        // One pixel of difference is allowed because the centre of an even width or height is
        // rounded to a whole pixel.
        QVERIFY(qAbs(find.frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(find.frameGeometry().center().y() - screen.center().y()) <= 1);
        QCOMPARE(rig.prompter.waitDepth, 0);
    }

    // Loaded hidden at start-up, the window reads its list only when it first
    // shows, so the list is current at first sight.
    void listIsReadWhenTheWindowFirstShows() {
        test::MainWindowRig rig;
        addPeople(rig.people);
        QVERIFY(rig.open());
        FrmFind* find = rig.loadFind();
        // The 0 shows that the hidden window has read nothing yet, so Later, added next, must come
        // from a read made by the menu command: 6 people and 1 more give 7.
        QCOMPARE(find->model().rowCount(), 0);
        rig.people.add({{people::LAST_NAME, "Later"}});
        rig.w().menuItem("mfindme")->trigger();
        QCOMPARE(rig.find(), find);
        QCOMPARE(find->model().rowCount(), 7);
        QVERIFY(listed(*find).contains("Later,  : "));
    }

    void searchesByPrefix_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<QStringList>("expected");
        const QStringList smi{"Smith, John : Acme", "smithers, anna : "};
        QTest::newRow("smi: names that begin with it, not a company containing it") << "smi"
                                                                                    << "smi" << smi;
        QTest::newRow("SMI: letter case ignored") << "SMI"
                                                  << "SMI" << smi;
        QTest::newRow("apostrophe") << "O'Neil"
                                    << "O'Neil" << QStringList{"O'Neil, Pat : "};
        // The bare digits begin no field in the file, so the box has to be rewritten before the
        // search runs, not after it.
        QTest::newRow("ten digits become the phone form and find it")
            << "5551234567"
            << "(555) 123-4567" << QStringList{"Smith, John : Acme"};
        // Smith's (555) 123-4567 holds the same digits further in and stays out, because a field
        // must begin with the text.
        QTest::newRow("seven digits find only the seven-digit form")
            << "1234567"
            << "123-4567" << QStringList{"Short,  : "};
        QTest::newRow("only a phone: empty names and company") << "555-01"
                                                               << "555-01" << QStringList{",  : "};
        QTest::newRow("eleven digits stay as typed") << "15551234567"
                                                     << "15551234567" << QStringList{};
    }
    void searchesByPrefix() {
        QFETCH(QString, typed);
        QFETCH(QString, boxAfter);
        QFETCH(QStringList, expected);
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& find = openFind(rig);
        search(find, typed);
        QCOMPARE(find.Text1()->text(), boxAfter);
        QCOMPARE(listed(find), expected);
        // The box must count as searched even when its digits were rewritten into the phone form,
        // or leaving it would start the same search again.
        QVERIFY(!find.FindTextChanged());
    }

    void searchesOnlyWhenTheTextChanged() {
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& find = openFind(rig);
        // Attached after the window has opened, so the first filling of the list is not counted.
        QSignalSpy refills(&find.model(), &QAbstractItemModel::modelReset);
        search(find, "smi");
        QCOMPARE(refills.count(), 1);
        QTest::keyClick(find.Text1(), Qt::Key_Return);
        QCOMPARE(refills.count(), 1);
        QTest::mouseClick(find.Picture1(), Qt::LeftButton);
        QCOMPARE(refills.count(), 1);
        // A changed text is searched by Picture1 too.
        QTest::keyClick(find.Text1(), Qt::Key_Backspace);
        // Two Backspaces cut smi down to s without a refill of their own, and the click makes the
        // one that brings the count to 2. Short, Smith and smithers begin with s, hence the 3
        // rows.
        QTest::keyClick(find.Text1(), Qt::Key_Backspace);
        QTest::mouseClick(find.Picture1(), Qt::LeftButton);
        QCOMPARE(refills.count(), 2);
        QCOMPARE(listed(find).size(), 3);
    }

    void leavingTheBoxSearches() {
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& find = openFind(rig);
        find.Text1()->setFocus();
        QTest::keyClicks(find.Text1(), "jon");
        // Still everybody: typing alone does not search, the list waits until the box is left or
        // Enter is pressed.
        QCOMPARE(find.model().rowCount(), 6);
        QTest::keyClick(find.Text1(), Qt::Key_Tab);
        QVERIFY(find.DBList1()->hasFocus());
        QCOMPARE(listed(find), QStringList{"Jones,  : Blacksmith Inc"});
        // Emptying the box and leaving it lists everyone again.
        find.Text1()->setFocus();
        find.Text1()->clear();
        QTest::keyClick(find.Text1(), Qt::Key_Tab);
        QCOMPARE(find.model().rowCount(), 6);
    }

    void rejectedPatternLeavesTheList_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("unclosed bracket") << "smi[";
        QTest::newRow("range running backwards") << "[z-a]";
    }
    void rejectedPatternLeavesTheList() {
        QFETCH(QString, text);
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& find = openFind(rig);
        // A good search comes first so that there is a short list to be left standing. It must not
        // beep, since the count at the end allows one beep for both searches.
        search(find, "smi");
        search(find, text);
        QCOMPARE(listed(find), (QStringList{"Smith, John : Acme", "smithers, anna : "}));
        QVERIFY(find.isVisible());
        QVERIFY(rig.prompter.messages.isEmpty());
        QCOMPARE(rig.prompter.beeps, 1);
    }

    void choosingHandsThePersonOver() {
        test::MainWindowRig rig;
        const Ids ids = addPeople(rig.people);
        // Zed has smith in the notes alone, so this person is missing from the find list but
        // belongs to the main window's group.
        rig.people.add({{people::LAST_NAME, "Zed"}, {people::NOTES, "knows smith"}});
        FrmFind& find = openFind(rig);
        // The closed window may be deleted only once events run, and find must not be used after
        // that. The guard turns null at that moment, and QTRY_VERIFY keeps events running until it
        // does.
        QPointer<FrmFind> guard(&find);
        search(find, "smi");
        clickRow(find, "smithers, anna : ");

        QVERIFY(!rig.find());
        QTRY_VERIFY(guard.isNull());
        FrmEdit& w = rig.w();
        QVERIFY(w.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(rig.app().PendingFindId, -1);
        QCOMPARE(rig.app().PendingFindText, QString("smi"));
        QCOMPARE(rig.currentId(), ids.smithers);
        QCOMPARE(w.TolvaBox()->text(), QString("smi"));
        // Everyone whose nine searched fields contain smi: Smith, smithers,
        // Jones (Blacksmith) and Zed (notes).
        QCOMPARE(w.state().GroupCount, 4);
        // The group holds the text in capitals between double asterisks, while the box keeps it as
        // typed.
        QCOMPARE(w.state().CurrentGroup, QString("**SMI**"));
    }

    // The main window lands on the chosen person inside the group the text
    // selects, whatever the text holds: the phone form made of digits,
    // wildcards, an apostrophe.
    void handOverLandsInTheGroupTheTextSelects_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("groupCount");
        QTest::newRow("digits become the phone form") << "5551234567"
                                                      << "Smith, John : Acme"
                                                      << "(555) 123-4567"
                                                      << "**(555) 123-4567**" << 1;
        // The list matches beginnings but the group matches anywhere in a field: Smith, smithers
        // and the company Blacksmith make 3, though the find list shows two rows.
        QTest::newRow("question mark stands for one character") << "sm?th"
                                                                << "smithers, anna : "
                                                                << "sm?th"
                                                                << "**SM?TH**" << 3;
        QTest::newRow("apostrophe") << "o'n"
                                    << "O'Neil, Pat : "
                                    << "o'n"
                                    << "**O'N**" << 1;
        // The person without a name still counts through the phone, so the group holds all 6.
        QTest::newRow("empty text: everyone with a value") << ""
                                                           << "Jones,  : Blacksmith Inc"
                                                           << ""
                                                           << "****" << 6;
    }
    void handOverLandsInTheGroupTheTextSelects() {
        QFETCH(QString, typed);
        QFETCH(QString, row);
        QFETCH(QString, boxText);
        QFETCH(QString, group);
        QFETCH(int, groupCount);
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& find = openFind(rig);
        if (!typed.isEmpty())
            search(find, typed);
        // The ID is read before the click, which closes the window and takes the list with it.
        const qint64 chosen = find.model().idAt(listed(find).indexOf(row));
        clickRow(find, row);
        FrmEdit& w = rig.w();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(rig.app().PendingFindId, -1);
        QCOMPARE(rig.currentId(), chosen);
        QCOMPARE(w.TolvaBox()->text(), boxText);
        QCOMPARE(w.state().CurrentGroup, group);
        QCOMPARE(w.state().GroupCount, groupCount);
        QCOMPARE(w.state().CurrentPosition, w.Data1().recordset().absolutePosition());
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    void handOverIsNotRepeatedOnTheNextActivation() {
        test::MainWindowRig rig;
        const Ids ids = addPeople(rig.people);
        FrmFind& find = openFind(rig);
        search(find, "smi");
        clickRow(find, "Smith, John : Acme");
        FrmEdit& w = rig.w();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(rig.currentId(), ids.smith);
        // Moving off the chosen person makes a repeated hand-over visible, as it would bring Smith
        // back. The check that the ID changed keeps the test from passing on a move that went
        // nowhere.
        w.roster().GoNext();
        const qint64 movedTo = rig.currentId();
        QVERIFY(movedTo != ids.smith);
        // Another window takes the focus and gives it back.
        QWidget other;
        other.show();
        other.activateWindow();
        // The main window has to lose activation for real before it gets it back, or what it does
        // on activation would not be tried a second time.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(rig.currentId(), movedTo);
        QCOMPARE(w.state().CurrentGroup, QString("**SMI**"));
    }

    // A text the engine refuses leaves the list of the last text searched;
    // a person chosen from it is handed over with that text, so the main
    // window can show the group that holds the person.
    void choosingAfterARejectedTextUsesTheListedText() {
        test::MainWindowRig rig;
        const Ids ids = addPeople(rig.people);
        FrmFind& find = openFind(rig);
        search(find, "smi");
        search(find, "smi[");
        // Box and list now differ: smi[ is typed, while the rows are those found for smi. The
        // hand-over must follow the rows.
        QCOMPARE(find.Text1()->text(), QString("smi["));
        clickRow(find, "smithers, anna : ");
        FrmEdit& w = rig.w();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(rig.prompter.messages.isEmpty());
        QCOMPARE(rig.app().PendingFindText, QString("smi"));
        QCOMPARE(rig.currentId(), ids.smithers);
        QCOMPARE(w.TolvaBox()->text(), QString("smi"));
        QCOMPARE(w.state().CurrentGroup, QString("**SMI**"));
    }

    void clickAfterTypingSearchesFirst() {
        // The press on the list leaves the box, so the list is refilled
        // under the pointer: the row pressed on is gone, and the click
        // chooses nobody rather than whoever now stands there. The next
        // click chooses from the new list.
        test::MainWindowRig rig;
        const Ids ids = addPeople(rig.people);
        FrmFind& find = openFind(rig);
        find.Text1()->setFocus();
        QTest::keyClicks(find.Text1(), "jon");
        // The text jon is typed but not yet searched, so the person without a name is still first
        // and is the one the first click presses on.
        QCOMPARE(listed(find).value(0), QString(",  : "));
        QListView* list = find.DBList1();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(find.model().index(0)).center());
        QVERIFY(rig.find());
        QCOMPARE(listed(find), QStringList{"Jones,  : Blacksmith Inc"});
        QCOMPARE(rig.app().PendingFindId, -1);
        // The rectangle is worked out again for the refilled list, where row 0 is now Jones. The
        // box holds no new text any more, so this click chooses.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(find.model().index(0)).center());
        QVERIFY(!rig.find());
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        QCOMPARE(rig.currentId(), ids.jones);
        QCOMPARE(rig.w().TolvaBox()->text(), QString("jon"));
    }

    void leavingWithoutChoosing_data() {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("Picture6") << false;
        QTest::newRow("close box") << true;
    }
    void leavingWithoutChoosing() {
        QFETCH(bool, byCloseBox);
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& find = openFind(rig);
        const qint64 before = rig.currentId();
        // The search gives the window a text it could hand over. Leaving must not turn it into a
        // group, which would show as **JON** instead of the * expected below.
        search(find, "jon");
        if (byCloseBox)
            find.close();
        else
            QTest::mouseClick(find.Picture6(), Qt::LeftButton);
        QVERIFY(!rig.find());
        FrmEdit& w = rig.w();
        QVERIFY(w.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(rig.app().PendingFindId, -1);
        QCOMPARE(rig.currentId(), before);
        QCOMPARE(w.state().CurrentGroup, QString("*"));
    }

    void dataMoveKeepsTheMainWindowHidden() {
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& find = openFind(rig);
        // With this flag set, closing the find window must not bring the main window back, unlike
        // the plain close in the test above.
        rig.app().DataMoveInProgress = true;
        find.close();
        QVERIFY(!rig.find());
        QVERIFY(!rig.w().isVisible());
    }

    // Typing in the list of everybody goes to the first person whose row
    // begins so, selected; Enter chooses that person.
    void typingInTheListThenEnterChoosesThatPerson() {
        test::MainWindowRig rig;
        const Ids ids = addPeople(rig.people);
        FrmFind& find = openFind(rig);
        QListView* list = find.DBList1();
        list->setFocus();
        // The letters narrow the place step by step: s fits Short first, sm fits Smith, and smithe
        // is the first beginning that smithers alone has.
        QTest::keyClicks(list, "smithe");
        QCOMPARE(find.model().textAt(list->currentIndex().row()), QString("smithers, anna : "));
        // Current and selected are separate states in a Qt view, so both are checked.
        QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!rig.find());
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        QCOMPARE(rig.currentId(), ids.smithers);
    }

    void aNewSearchShowsItsListFromTheTop() {
        test::MainWindowRig rig;
        addPeople(rig.people);
        QList<test::PeopleFixture::Fields> many;
        // Together with Smith and smithers, sm finds 302 rows, so the new list is long enough to
        // have kept the old scroll position.
        for (int i = 0; i < 300; ++i)
            many << test::PeopleFixture::Fields{{"LAST_NAME", QString("Smyth %1").arg(i, 3, 10, QChar('0'))}};
        rig.people.addAll(many);
        FrmFind& find = openFind(rig);
        QListView* list = find.DBList1();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        // Makes sure the view has really scrolled: the row in its top left corner is no longer row
        // 0.
        QVERIFY(list->indexAt(QPoint(2, 2)).row() > 0);
        search(find, "sm");
        QCOMPARE(find.model().textAt(list->indexAt(QPoint(2, 2)).row()), QString("Smith, John : Acme"));
    }

    // A list longer than a page: a person added while the window was away is
    // in it, at the end, the next time it opens.
    void aPersonAddedIsListedTheNextTimeTheWindowOpens() {
        test::MainWindowRig rig;
        addPeople(rig.people);
        QList<test::PeopleFixture::Fields> many;
        // The numbers are padded to four digits so that name order is number order. With the 6
        // usual people this makes 606 rows, and Zoe sorts after them, at row 606 counting from 0.
        for (int i = 0; i < 600; ++i)
            many << test::PeopleFixture::Fields{
                {"LAST_NAME", QString("Person %1").arg(i, 4, 10, QChar('0'))}};
        rig.people.addAll(many);
        FrmFind& first = openFind(rig);
        QCOMPARE(first.model().rowCount(), 606);
        QTest::mouseClick(first.Picture6(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        const qint64 zoe = rig.people.add("Zoe");
        rig.w().menuItem("mfindme")->trigger();
        FrmFind* again = rig.find();
        QVERIFY(again);
        QCOMPARE(again->model().rowCount(), 607);
        QCOMPARE(again->model().idAt(606), zoe);
        QCOMPARE(again->model().textAt(606), QString("Zoe,  : "));
    }

    void reopenedWindowStartsAfresh() {
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& first = openFind(rig);
        // Leaves a text and a short list behind, so that something carried over into the reopened
        // window would show.
        search(first, "smi");
        QTest::mouseClick(first.Picture6(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        rig.w().menuItem("mfindme")->trigger();
        FrmFind* again = rig.find();
        QVERIFY(again);
        QCOMPARE(again->Text1()->text(), QString());
        QCOMPARE(again->model().rowCount(), 6);
        QCOMPARE(rig.app().PendingFindId, -1);
    }

    // A click on a list that needs no new search chooses the row pressed on.
    void clickWithoutNewTextChoosesTheRowPressed() {
        test::MainWindowRig rig;
        const Ids ids = addPeople(rig.people);
        FrmFind& find = openFind(rig);
        // The box is as it was at opening, so leaving it for the list brings no refill, and the
        // row pressed on is still there when the button is released.
        clickRow(find, "Jones,  : Blacksmith Inc");
        QVERIFY(!rig.find());
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        QCOMPARE(rig.currentId(), ids.jones);
    }

    // Esc leaves as the close picture does, from the box and from the list.
    void escapeClosesTheWindow_data() {
        QTest::addColumn<bool>("fromList");
        QTest::newRow("from the text box") << false;
        QTest::newRow("from the list") << true;
    }
    void escapeClosesTheWindow() {
        QFETCH(bool, fromList);
        test::MainWindowRig rig;
        addPeople(rig.people);
        FrmFind& find = openFind(rig);
        // No Enter is pressed. From the box, Esc comes while the text is still unsearched; in the
        // other case the Tab has searched it on the way to the list. PendingFindText must be smi
        // in both.
        QTest::keyClicks(find.Text1(), "smi");
        if (fromList)
            QTest::keyClick(find.Text1(), Qt::Key_Tab);
        // Sent to whichever widget has the focus, so one line serves both cases.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!rig.find());
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        QCOMPARE(rig.app().PendingFindId, -1);
        QCOMPARE(rig.app().PendingFindText, QString("smi"));
    }

    // One match: Tab to the list, then Enter or Space chooses it.
    void tabThenEnterOrSpaceChoosesTheOneMatch_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void tabThenEnterOrSpaceChoosesTheOneMatch() {
        QFETCH(int, key);
        test::MainWindowRig rig;
        const Ids ids = addPeople(rig.people);
        FrmFind& find = openFind(rig);
        QTest::keyClicks(find.Text1(), "o'n");
        QTest::keyClick(find.Text1(), Qt::Key_Tab);
        QVERIFY(find.DBList1()->hasFocus());
        QCOMPARE(listed(find).size(), 1);
        // No arrow key comes first, so arriving by Tab must already have made the one row current,
        // or the key would have nothing to choose.
        QTest::keyClick(find.DBList1(), Qt::Key(key));
        QVERIFY(!rig.find());
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        QCOMPARE(rig.currentId(), ids.oneil);
    }
};

// Widgets need a full QApplication, which this main creates, unlike the one used for the model's
// tests.
QTEST_MAIN(TestFindWindow)
#include "test_findwindow.moc"
