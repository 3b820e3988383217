/*
 * Types words into the keyword box and follows them through to the group pattern, the counts, the
 * box text and any message shown. Enter, Space and leaving the box run the filter, while the
 * export and print commands call reTOLVA directly, and the tests expect these ways to agree. A
 * word becomes an upper-case pattern between stars, such as "*SMITH*", and "*" alone means
 * everyone. When a word finds nobody, the window returns to everyone; when the pattern is rejected
 * or the shown person cannot be saved, the group stays. The fixture's eleven people are chosen for
 * the counts, so changing one can shift several rows.
 */
#include "roster/keyword.h"
#include "support/mainwindowrig.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace tolva;

// The keyword box of the main window, driven as the user drives it.
class TestKeywordFilter : public QObject {
    Q_OBJECT

    static void addPeople(test::PeopleFixture& f) {
        // Five people match "smith" in a searched field: Smith, Jones, Brown, Gray and Adams. The
        // others are near misses that must stay out.
        f.add({{people::LAST_NAME, "Smith"}, {people::FIRST_NAME, "John"}});
        f.add({{people::LAST_NAME, "Jones"}, {people::COMPANY, "Blacksmith Inc"}});
        f.add({{people::LAST_NAME, "Brown"}, {people::NOTES, "met SMITH at the fair"}});
        // Has the word only in the address and the e-mail, two fields that the filter does not
        // search.
        f.add({{people::LAST_NAME, "Green"},
               {people::ADDR, "1 Smith St"},
               {people::E_MAIL, "smith@example.com"}});
        // Differs from Smith by one letter, so it joins the group for "sm?th" but not the one for
        // "smith".
        f.add({{people::LAST_NAME, "Smyth"}, {people::FIRST_NAME, "Ann"}, {people::CITY, "Boston"}});
        f.add({{people::LAST_NAME, "White"}, {people::ZIP, "90210"}});
        // Pairs with the zip 90210 above it: "9021#" must take the digit and refuse the letter A.
        f.add({{people::LAST_NAME, "Black"}, {people::ZIP, "9021A"}});
        f.add({{people::LAST_NAME, "Gray"}, {people::TITLE, "john smith fan"}});
        f.add({{people::LAST_NAME, "Adams"}, {people::FIRST_NAME, "John"}, {people::COMPANY, "Smith & Co"}});
        f.add({{people::LAST_NAME, "O'Brien"}, {people::NOTES, "100% sure, a_b"}});
        // Comes close to O'Brien's notes. If % or _ acted as a wildcard, "100%" would also find
        // "1000 units" and "a_b" would also find "axb". The title holds a quoted condition that
        // must be searched for as ordinary text.
        f.add({{people::LAST_NAME, "Quint"},
               {people::NOTES, "1000 units, axb"},
               {people::TITLE, "x' or '1'='1"}});
    }
    // Has to equal the number of people added above, since the totals in the tests are built on
    // it.
    static constexpr int kEveryone = 11;

    // Into the box, the text, then the key.
    static void typeAndPress(FrmEdit& w, const QString& text, Qt::Key key = Qt::Key_Return) {
        // Focus comes before the text because entering the box can clear it, as the test on
        // leaving it empty shows. The text is set in one go and not typed by key, since a pressed
        // Space would already run the filter halfway through "john smith".
        w.TolvaBox()->setFocus();
        // A failure returns from this helper only, so the calling test goes on without a key
        // having been pressed.
        QVERIFY(w.TolvaBox()->hasFocus());
        w.TolvaBox()->setText(text);
        QTest::keyClick(w.TolvaBox(), key);
    }

    // Needs a fresh rig, as it adds the people before opening the window.
    static void openFull(test::MainWindowRig& rig) {
        addPeople(rig.people);
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        w.Picture5_Click(); // the keyword row shows at full height
    }

private slots:
    // Each row gives the typed text, the pattern it turns into, what the box shows afterwards and
    // how many people match.
    void filtersByWord_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<int>("groupCount");
        QTest::newRow("lower-case word in any of the nine fields, not address or e-mail") << "smith"
                                                                                          << "*SMITH*"
                                                                                          << "SMITH" << 5;
        QTest::newRow("mixed case") << "SmItH"
                                    << "*SMITH*"
                                    << "SMITH" << 5;
        QTest::newRow("blanks around are removed") << "  smith  "
                                                   << "*SMITH*"
                                                   << "SMITH" << 5;
        // The phrase must stand in a single field. Gray's title has it, while John Smith has the
        // two words in separate fields and does not count.
        QTest::newRow("blanks inside stay: only the whole phrase") << "john smith"
                                                                   << "*JOHN SMITH*"
                                                                   << "JOHN SMITH" << 1;
        // The five people of "smith" plus Smyth make six.
        QTest::newRow("question mark is any one character") << "sm?th"
                                                            << "*SM?TH*"
                                                            << "SM?TH" << 6;
        QTest::newRow("number sign is any one digit") << "9021#"
                                                      << "*9021#*"
                                                      << "9021#" << 1;
        QTest::newRow("apostrophe is plain text") << "o'brien"
                                                  << "*O'BRIEN*"
                                                  << "O'BRIEN" << 1;
        QTest::newRow("text shaped like SQL is plain text") << "x' or '1'='1"
                                                            << "*X' OR '1'='1*"
                                                            << "X' OR '1'='1" << 1;
        QTest::newRow("per cent sign is a plain character") << "100%"
                                                            << "*100%*"
                                                            << "100%" << 1;
        QTest::newRow("underscore is a plain character") << "a_b"
                                                         << "*A_B*"
                                                         << "A_B" << 1;
        // Trimming leaves nothing between the two stars, so the pattern is "**" and not the "*" of
        // the whole table. The box stays empty, and all eleven people match.
        QTest::newRow("blanks only: everyone with a value") << "   "
                                                            << "**"
                                                            << "" << kEveryone;
        QTest::newRow("<all> is the whole table") << "<all>"
                                                  << "*"
                                                  << "<all>" << kEveryone;
    }
    void filtersByWord() {
        QFETCH(QString, typed);
        QFETCH(QString, group);
        QFETCH(QString, boxText);
        QFETCH(int, groupCount);
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        typeAndPress(w, typed);
        QCOMPARE(w.state().CurrentGroup, group);
        QCOMPARE(w.TolvaBox()->text(), boxText);
        QCOMPARE(w.state().GroupCount, groupCount);
        // The total counts the whole table, whatever the group.
        QCOMPARE(w.state().TotalCount, kEveryone);
        // Running the filter by key moves the focus on to box 3.
        QVERIFY(w.Text(3)->hasFocus());
        // A word that finds somebody must not bring up a message.
        QVERIFY(rig.prompter.messages.isEmpty());
        QCOMPARE(rig.prompter.waitDepth, 0);
    }

    // The key moves the focus out of the box, and leaving the box runs the filter too. One key
    // press must still cost no more than one run.
    void enterOrSpaceRunsTheFilterOnce_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void enterOrSpaceRunsTheFilterOnce() {
        QFETCH(int, key);
        // What one call costs, measured on a window of its own.
        int oneCall = 0;
        {
            // The cost is measured and not written as a number, so the test holds however many
            // currentChanged signals one run sends. The spy is created after opening, which keeps
            // the signals of opening out of the count, and the block closes this window before the
            // second one is opened.
            test::MainWindowRig rig;
            openFull(rig);
            QSignalSpy shown(&rig.w().Data1(), &RecordBinding::currentChanged);
            rig.w().reTOLVA("smith");
            oneCall = shown.count();
        }
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        QSignalSpy shown(&w.Data1(), &RecordBinding::currentChanged);
        typeAndPress(w, "smith", Qt::Key(key));
        // A second run caused by the loss of focus would show up here as extra signals.
        QCOMPARE(shown.count(), oneCall);
        QCOMPARE(w.state().CurrentGroup, QString("*SMITH*"));
        QCOMPARE(w.TolvaBox()->text(), QString("SMITH"));
        // The keyword is remembered in upper case and trimmed form, without the stars of the
        // pattern.
        QCOMPARE(w.state().LastKeyword, QString("SMITH"));
        QCOMPARE(w.hlp()->text(),
                 QString("Person 1 of 'SMITH' group of 5 out of %1 total persons.").arg(kEveryone));
    }

    // Passing through the box before any word was used must do nothing at all. The box stays empty
    // and does not turn to "<all>" as it does after a word.
    void firstEmptyCallChangesNothing() {
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        w.TolvaBox()->setFocus();
        QCOMPARE(w.TolvaBox()->text(), QString());
        w.Text(1)->setFocus();
        QCOMPARE(w.TolvaBox()->text(), QString());
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.state().GroupCount, kEveryone);
    }

    void leavingEmptyAfterAWordShowsEveryone() {
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        typeAndPress(w, "smith");
        QCOMPARE(w.state().GroupCount, 5);
        w.TolvaBox()->setFocus();
        // Entering the box clears the old word, so simply leaving it again amounts to asking for
        // everyone.
        QCOMPARE(w.TolvaBox()->text(), QString());
        w.Text(1)->setFocus();
        QCOMPARE(w.TolvaBox()->text(), QString("<all>"));
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.state().GroupCount, kEveryone);
    }

    // The double click only writes the text. The group is still "*SMITH*" until the box is left,
    // and that is when the filter runs.
    void doubleClickWritesAllAndWaitsForLeaving() {
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        typeAndPress(w, "smith");
        QTest::mouseDClick(w.TolvaBox(), Qt::LeftButton);
        QCOMPARE(w.TolvaBox()->text(), QString("<all>"));
        QCOMPARE(w.state().CurrentGroup, QString("*SMITH*"));
        w.Text(1)->setFocus();
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.state().GroupCount, kEveryone);
    }

    // Starts from the smith group, so the return to everyone is a real change and not the state
    // the window opened in.
    void wordNobodyHasReturnsToEveryone() {
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        typeAndPress(w, "smith");
        typeAndPress(w, " Zzq ");
        // The message repeats the word as typed, with its blanks and its case, although the filter
        // itself trims and capitalises it.
        QCOMPARE(rig.prompter.messages,
                 QStringList{"No people were found for  Zzq \rTolva will return to showing all records now"});
        QCOMPARE(w.TolvaBox()->text(), QString("<all>"));
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.state().GroupCount, kEveryone);
        QCOMPARE(w.state().TotalCount, kEveryone);
        // Somebody must be shown again, not the blank left by an empty group.
        QVERIFY(!w.Text(2)->text().isEmpty());
    }

    // The group can change without the filter: the "<all>" button, the end
    // of an import, a word that found nobody. The same word typed again
    // afterwards must filter again, or the box would name a word while the
    // window, the export and the printouts cover everyone.
    void sameWordAfterTheGroupChangedFiltersAgain_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("byAllButton");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("groupCount");
        QTest::addColumn<int>("messages");
        // The button route expects no message, because both runs find people.
        QTest::newRow("after the <all> button") << "smith" << true << "*SMITH*" << 5 << 0;
        // The word is typed twice without the button in between. Each run finds nobody and says
        // so, which makes two messages, and each falls back to everyone.
        QTest::newRow("a word that found nobody is told again") << "zzq" << false << "*" << kEveryone << 2;
    }
    void sameWordAfterTheGroupChangedFiltersAgain() {
        QFETCH(QString, word);
        QFETCH(bool, byAllButton);
        QFETCH(QString, group);
        QFETCH(int, groupCount);
        QFETCH(int, messages);
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        typeAndPress(w, word);
        // Pressing the button changes the group without going through the box, so the remembered
        // word no longer describes what is shown.
        if (byAllButton) {
            QTest::mouseClick(w.findChild<QPushButton*>("Command1"), Qt::LeftButton);
            QCOMPARE(w.state().CurrentGroup, QString("*"));
        }
        typeAndPress(w, word);
        QCOMPARE(w.state().CurrentGroup, group);
        QCOMPARE(w.state().GroupCount, groupCount);
        // The expected text comes from the group pattern, so box and group are checked against
        // each other.
        QCOMPARE(w.TolvaBox()->text(), search::groupBoxText(group));
        QCOMPARE(rig.prompter.messages.size(), messages);
        // What the box shows is what the commands select.
        w.reTOLVA(w.TolvaBox()->text());
        QCOMPARE(w.state().CurrentGroup, group);
        // Feeding the box's own text back must not add a message. After the failed word the box
        // says "<all>", which finds everyone.
        QCOMPARE(rig.prompter.messages.size(), messages);
    }

    // Both words are patterns that cannot be read, which is a different case from a readable
    // pattern that matches nobody.
    void rejectedPatternKeepsTheGroup_data() {
        QTest::addColumn<QString>("word");
        QTest::newRow("unclosed bracket") << "ab[c";
        QTest::newRow("range running backwards") << "[z-a]";
    }
    void rejectedPatternKeepsTheGroup() {
        QFETCH(QString, word);
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        // A group other than everyone is set first, since otherwise keeping the group and falling
        // back to everyone would look the same.
        typeAndPress(w, "smith");
        // Remembered so that the test can tell whether the same person stays in view, not just the
        // same group.
        const qint64 shown = rig.currentId();
        typeAndPress(w, word);
        const QString said =
            "The word " + word + " cannot be searched\rTolva will keep showing the same records";
        QCOMPARE(rig.prompter.messages, QStringList{said});
        QCOMPARE(w.state().CurrentGroup, QString("*SMITH*"));
        QCOMPARE(w.state().GroupCount, 5);
        // The box goes back to the word in force, so it does not name a pattern that was refused.
        QCOMPARE(w.TolvaBox()->text(), QString("SMITH"));
        QCOMPARE(rig.currentId(), shown);
        // The same word again is tried again, and refused again.
        typeAndPress(w, word);
        // Two identical messages show that a refused word is not treated as already done.
        QCOMPARE(rig.prompter.messages, (QStringList{said, said}));
        QCOMPARE(w.state().CurrentGroup, QString("*SMITH*"));
        QCOMPARE(rig.prompter.waitDepth, 0);
    }

    void refusedSaveOfTheShownPersonKeepsTheGroup() {
        // A new person with a first name but no last name cannot be stored,
        // so the group cannot change under it.
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        w.roster().AddPerson();
        w.Text(1)->setText("Nameless");
        typeAndPress(w, "smith");
        // One message reports the refused save, and the filter does not go on to add its own.
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.state().GroupCount, kEveryone);
        // The typed word is replaced by the text for the group still in force, which is everyone.
        QCOMPARE(w.TolvaBox()->text(), QString("<all>"));
        // The person is still being added and the typed name is still in its box, so the user can
        // complete it.
        QCOMPARE(w.Data1().recordset().editMode(), db::EditMode::AddNew);
        QCOMPARE(w.Text(1)->text(), QString("Nameless"));
        QCOMPARE(rig.people.count(), kEveryone);
        // Once the person has a last name the same word goes through.
        w.Text(2)->setText("Named");
        typeAndPress(w, "smith");
        QCOMPARE(w.state().CurrentGroup, QString("*SMITH*"));
        // Running the filter first stores the person shown, which is why the table now has one
        // more.
        QCOMPARE(rig.people.count(), kEveryone + 1);
    }

    void commandsSeeTheTypedWordWithoutLeaving() {
        // The export, labels and telephone list call reTOLVA with the box's
        // text before reading CurrentGroup.
        test::MainWindowRig rig;
        openFull(rig);
        FrmEdit& w = rig.w();
        w.TolvaBox()->setFocus();
        // Typed letter by letter to show that no letter runs the filter: the group is still
        // everyone on the next line.
        QTest::keyClicks(w.TolvaBox(), "smyth");
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        w.reTOLVA(w.TolvaBox()->text());
        // The direct call works although the box still has the focus and no Enter was pressed, so
        // a command started from the menu covers the word that is visible.
        QCOMPARE(w.state().CurrentGroup, QString("*SMYTH*"));
        QCOMPARE(w.state().GroupCount, 1);
    }
};

// Focus, key presses and mouse clicks on real widgets are needed here, so the test runs with a
// full widget application.
QTEST_MAIN(TestKeywordFilter)
#include "test_keywordfilter.moc"
