/*
 * Drives the window's delete and add commands and checks the outcome in three places: the stored
 * people, the window's own state and the questions the scripted prompter recorded. Each test
 * builds its own MainWindowRig and opens it, so no test depends on what another left behind.
 * People are added before open(), and answers are queued before the command that asks for them.
 * The delete tests cover who is shown next, what happens to people referred by the deleted one,
 * and the cases where a group or the whole table runs empty.
 */
#include "editing/ui/referralbox.h"
#include "support/mainwindowrig.h"

#include <QAction>

using namespace tolva;

// Adding and removing people through the main window's menu commands, on a
// real people file.
class TestAddRemove : public QObject {
    Q_OBJECT

    static void remove(test::MainWindowRig& rig, bool yes) {
        // The answer must be queued first, because the command asks its question while trigger()
        // is still running.
        rig.prompter.setNextAnswer(yes);
        rig.w().menuItem("mdel")->trigger();
    }

    // Moves the window to the person at position (0-based) of its group.
    static void goTo(FrmEdit& w, int position) {
        // Steps with GoNext from wherever the window stands, so it reaches the wanted position
        // only when called while the first person is shown, as just after opening or filtering.
        for (int i = 0; i < position; ++i)
            w.roster().GoNext();
        // A failed QCOMPARE returns from this helper only. The calling test is marked as failed
        // but still runs its remaining lines.
        QCOMPARE(w.state().CurrentPosition, position);
    }

    // A person that has been started but not stored is recognised by the recordset's edit mode,
    // since such a person has no row in the table to look for.
    static bool isNewPerson(FrmEdit& w) { return w.Data1().recordset().editMode() == db::EditMode::AddNew; }

private slots:
    // Deleting a person must clear the referral of those who pointed at it, and only theirs. Three
    // people name Aaron, while Eve names Other and serves as the control.
    void removingDetachesThePeopleReferred() {
        test::MainWindowRig rig;
        const qint64 aaron = rig.people.add({{people::LAST_NAME, "Aaron"}, {people::FIRST_NAME, "Anna"}});
        const qint64 other = rig.people.add({{people::LAST_NAME, "Other"}});
        QList<qint64> referred;
        for (const char* name : {"Bell", "Cole", "Dunn"})
            referred << rig.people.add({{people::LAST_NAME, name}, {people::REFERRED, aaron}});
        const qint64 byOther = rig.people.add({{people::LAST_NAME, "Eve"}, {people::REFERRED, other}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        QCOMPARE(rig.currentId(), aaron);

        // Six people are stored at this point, so the counts below expect five.
        remove(rig, true);
        QCOMPARE(rig.prompter.questions, QStringList{"Delete Anna?"});
        QCOMPARE(rig.prompter.questionTitles, QStringList{"delete person"});
        QVERIFY(!rig.people.exists(aaron));
        // toLongLong() also gives 0 for a null field, so this accepts a referral that was either
        // zeroed or emptied.
        for (qint64 id : referred)
            QCOMPARE(rig.people.field(id, people::REFERRED).toLongLong(), 0);
        // Eve's referral must survive, which fails if the deletion clears the whole column instead
        // of the matching rows.
        QCOMPARE(rig.people.field(byOther, people::REFERRED).toLongLong(), other);
        // Bell, the next person, moves up into the freed place, so the position stays 0 while the
        // id changes.
        QCOMPARE(rig.currentId(), referred[0]);
        QCOMPARE(w.state().TotalCount, 5);
        QCOMPARE(w.state().GroupCount, 5);
        QCOMPARE(w.state().CurrentPosition, 0);
        // A depth of zero means that each wait begun during the command was also ended.
        QCOMPARE(rig.prompter.waitDepth, 0);
    }

    // A refused deletion must leave the row, the referral pointing at it, the shown person and the
    // position alone. Bell is used because it stands at position 1, so a jump back to the start
    // would be noticed.
    void answeringNoChangesNothing() {
        test::MainWindowRig rig;
        rig.people.add({{people::LAST_NAME, "Abel"}});
        const qint64 bell = rig.people.add({{people::LAST_NAME, "Bell"}, {people::FIRST_NAME, "Bo"}});
        const qint64 cole = rig.people.add({{people::LAST_NAME, "Cole"}, {people::REFERRED, bell}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        goTo(w, 1);
        // Counted after opening and moving, so only a wait begun by the refused command can make
        // the later comparison fail.
        const int waits = rig.prompter.waitCount;
        remove(rig, false);
        QCOMPARE(rig.prompter.questions, QStringList{"Delete Bo?"});
        QVERIFY(rig.people.exists(bell));
        QCOMPARE(rig.people.field(cole, people::REFERRED).toLongLong(), bell);
        QCOMPARE(rig.currentId(), bell);
        QCOMPARE(w.state().CurrentPosition, 1);
        QCOMPARE(rig.prompter.waitCount, waits);
    }

    // The question is "Delete ", the first name exactly as stored, and "?". A missing name leaves
    // nothing between them, and " Al " keeps its own blanks, giving two blanks before Al.
    void questionNamesTheFirstName_data() {
        QTest::addColumn<QVariant>("firstName");
        QTest::addColumn<QString>("question");
        QTest::newRow("first name") << QVariant("Anna") << "Delete Anna?";
        QTest::newRow("no first name") << QVariant() << "Delete ?";
        QTest::newRow("blanks stay") << QVariant(" Al ") << "Delete  Al ?";
    }
    void questionNamesTheFirstName() {
        QFETCH(QVariant, firstName);
        QFETCH(QString, question);
        test::MainWindowRig rig;
        rig.people.add({{people::LAST_NAME, "Abel"}, {people::FIRST_NAME, firstName}});
        QVERIFY(rig.open());
        remove(rig, false);
        QCOMPARE(rig.prompter.questions, QStringList{question});
    }

    // After a deletion the following person takes over the same position. Only at the end is there
    // none, so removing position 2 of Abel, Bell, Cole shows Bell at position 1.
    void standsOnANeighbourAfterwards_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<int>("positionAfter");
        QTest::newRow("first: the next one") << 0 << "Bell" << 0;
        QTest::newRow("middle: the next one") << 1 << "Cole" << 1;
        QTest::newRow("last: the one before") << 2 << "Bell" << 1;
    }
    void standsOnANeighbourAfterwards() {
        QFETCH(int, position);
        QFETCH(QString, shownAfter);
        QFETCH(int, positionAfter);
        test::MainWindowRig rig;
        for (const char* name : {"Abel", "Bell", "Cole"})
            rig.people.add({{people::LAST_NAME, name}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        goTo(w, position);
        remove(rig, true);
        // Box 2 holds the last name, so it tells which person is really displayed, apart from what
        // the state says.
        QCOMPARE(w.Text(2)->text(), shownAfter);
        QCOMPARE(rig.people.count(), 2);
        QCOMPARE(w.state().GroupCount, 2);
        QCOMPARE(w.state().CurrentPosition, positionAfter);
    }

    // Positions count within the group and not within the table. The word matches Abel, Cole and
    // Dunn, so position 1 is Cole here, while in the whole table it would be Bell. Using the wrong
    // list would delete the wrong person.
    void removesThePersonNamedWithinAKeywordGroup() {
        test::MainWindowRig rig;
        rig.people.add({{people::LAST_NAME, "Abel"}, {people::COMPANY, "Smith Co"}});
        rig.people.add({{people::LAST_NAME, "Bell"}});
        const qint64 cole = rig.people.add(
            {{people::LAST_NAME, "Cole"}, {people::FIRST_NAME, "Cy"}, {people::NOTES, "smith"}});
        rig.people.add({{people::LAST_NAME, "Dunn"}, {people::TITLE, "smithy"}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        w.reTOLVA("smith");
        QCOMPARE(w.state().GroupCount, 3);
        goTo(w, 1);
        QCOMPARE(rig.currentId(), cole);
        remove(rig, true);
        QCOMPARE(rig.prompter.questions, QStringList{"Delete Cy?"});
        QVERIFY(!rig.people.exists(cole));
        QCOMPARE(rig.people.count(), 3);
        // The group stays in force after the deletion: Abel and Dunn remain of the three matches,
        // and Bell brings the total to three.
        QCOMPARE(w.state().CurrentGroup, QString("*SMITH*"));
        QCOMPARE(w.state().GroupCount, 2);
        QCOMPARE(w.state().TotalCount, 3);
        QCOMPARE(w.Text(2)->text(), QString("Dunn"));
    }

    void removingTheOnlyPersonOfAKeywordGroupShowsEveryone() {
        // The group is empty but the table is not: nothing to ask about.
        test::MainWindowRig rig;
        // Bell alone is in Rome, so deleting Bell empties the group while Abel and Cole remain in
        // the table.
        const qint64 abel = rig.people.add({{people::LAST_NAME, "Abel"}, {people::FIRST_NAME, "Al"}});
        const qint64 bell = rig.people.add({{people::LAST_NAME, "Bell"}, {people::CITY, "Rome"}});
        const qint64 cole = rig.people.add({{people::LAST_NAME, "Cole"}, {people::REFERRED, bell}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        w.reTOLVA("rome");
        QCOMPARE(w.state().GroupCount, 1);
        rig.prompter.setNextAnswer(true);
        rig.prompter.setNextAnswer(true); // would end the program if asked
        w.menuItem("mdel")->trigger();
        // Exactly one question proves that the second queued answer was not used. Bell has no
        // first name, hence the bare "Delete ?".
        QCOMPARE(rig.prompter.questions, QStringList{"Delete ?"});
        QVERIFY(!rig.app().endRequested);
        QVERIFY(!rig.people.exists(bell));
        QCOMPARE(rig.people.field(cole, people::REFERRED).toLongLong(), 0);
        // With nobody left in the group the window falls back to everyone, and the keyword box has
        // to say so too.
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.TolvaBox()->text(), QString("<all>"));
        QCOMPARE(w.state().GroupCount, 2);
        QCOMPARE(w.state().TotalCount, 2);
        QCOMPARE(rig.currentId(), abel);
        QCOMPARE(rig.prompter.waitDepth, 0);
    }

    // An empty table opens on an unsaved blank person. Deleting that one still asks, but it must
    // neither store a row nor go on to the question about ending the program.
    void emptyTableAsksButDeletesNothing() {
        test::MainWindowRig rig;
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        QVERIFY(isNewPerson(w));
        remove(rig, true);
        QCOMPARE(rig.prompter.questions, QStringList{"Delete ?"});
        QCOMPARE(rig.people.count(), 0);
        QVERIFY(isNewPerson(w));
        QCOMPARE(w.state().TotalCount, 0);
        QCOMPARE(w.state().GroupCount, 0);
        QVERIFY(!rig.app().endRequested);
    }

    // When the last stored person goes, a second question follows. Yes asks the application to
    // end, and No leaves a blank new person to type into.
    void removingTheLastPersonAsksWhatNext_data() {
        QTest::addColumn<bool>("exit");
        QTest::newRow("Yes ends the program") << true;
        QTest::newRow("No starts a blank person") << false;
    }
    void removingTheLastPersonAsksWhatNext() {
        QFETCH(bool, exit);
        test::MainWindowRig rig;
        rig.people.add({{people::LAST_NAME, "Abel"}, {people::FIRST_NAME, "Al"}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        // Answers are used in the order queued: the first confirms the deletion, the second
        // replies to the question about exiting.
        rig.prompter.setNextAnswer(true);
        rig.prompter.setNextAnswer(exit);
        w.menuItem("mdel")->trigger();
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // comma inside the braces.
        QCOMPARE(rig.prompter.questions, (QStringList{"Delete Al?", "No data in system, exit?"}));
        QCOMPARE(rig.prompter.questionTitles.value(1), QString("No data"));
        QCOMPARE(rig.people.count(), 0);
        QCOMPARE(rig.app().endRequested, exit);
        if (!exit) {
            QVERIFY(isNewPerson(w));
            QCOMPARE(w.Text(2)->text(), QString());
            QCOMPARE(w.state().TotalCount, 0);
        }
    }

    // A new person that was never stored goes with what was typed into it,
    // and nothing stored changes; moving on afterwards stores nothing.
    void removingANewPersonKeepsTheStoredOnes_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("among stored people: a stored neighbour shows") << QStringList{"Abel", "Bell"};
        QTest::newRow("in an empty table: a fresh blank person") << QStringList{};
    }
    void removingANewPersonKeepsTheStoredOnes() {
        QFETCH(QStringList, stored);
        test::MainWindowRig rig;
        QList<qint64> ids;
        for (const QString& name : stored)
            ids << rig.people.add({{people::LAST_NAME, name}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        // With stored people the new one is started from Bell, the second person. An empty table
        // needs no such step, because it opens on a new person already.
        if (!stored.isEmpty()) {
            w.roster().GoNext();
            w.roster().AddPerson();
        }
        QVERIFY(isNewPerson(w));
        // Typed into the boxes only. The question further down must name Zed although no row holds
        // that name.
        w.Text(1)->setText("Zed");
        w.Text(2)->setText("Zulu");
        remove(rig, true);
        QCOMPARE(rig.prompter.questions, QStringList{"Delete Zed?"});
        QCOMPARE(rig.people.count(), stored.size());
        for (qint64 id : ids)
            QVERIFY(rig.people.exists(id));
        QCOMPARE(w.Text(1)->text(), QString());
        if (stored.isEmpty()) {
            QVERIFY(isNewPerson(w));
            QCOMPARE(w.Text(2)->text(), QString());
        } else {
            QVERIFY(!isNewPerson(w));
            QVERIFY(ids.contains(rig.currentId()));
            // Either neighbour is accepted, but the box must show the last name belonging to the
            // id that the window reports as current.
            QCOMPARE(w.Text(2)->text(), stored.at(int(ids.indexOf(rig.currentId()))));
        }
        // Moving on stores nothing either (an empty table asks; No keeps it so).
        rig.prompter.setNextAnswer(false);
        // One answer for each of the two moves below, in case both of them ask.
        rig.prompter.setNextAnswer(false);
        w.roster().GoPrev();
        w.roster().GoNext();
        QCOMPARE(rig.people.count(), stored.size());
    }

    // Adding inside a keyword group keeps the group and its count. The blank person belongs to no
    // position, so CurrentPosition becomes -1, and the table still holds its three rows because
    // nothing is stored yet.
    void addingStartsABlankPersonInTheGroup() {
        test::MainWindowRig rig;
        rig.people.add({{people::LAST_NAME, "Abel"}, {people::CITY, "Rome"}});
        const qint64 bell = rig.people.add({{people::LAST_NAME, "Bell"}, {people::CITY, "Rome"}});
        rig.people.add({{people::LAST_NAME, "Cole"}, {people::CITY, "Oslo"}, {people::REFERRED, bell}});
        QVERIFY(rig.open());
        FrmEdit& w = rig.w();
        w.reTOLVA("rome");
        w.roster().GoNext();
        w.menuItem("mnuadd")->trigger();
        QVERIFY(isNewPerson(w));
        // The window stood on a filled-in person before the command, so text left over from that
        // person would show up here.
        for (int n = 1; n <= 14; ++n)
            QVERIFY2(w.Text(n)->text().isEmpty(), qPrintable(QString("Text%1").arg(n)));
        QCOMPARE(w.DBCombo1()->currentText(), QString());
        QCOMPARE(w.state().CurrentGroup, QString("*ROME*"));
        QCOMPARE(w.state().CurrentPosition, -1);
        QCOMPARE(w.state().GroupCount, 2);
        QCOMPARE(rig.people.count(), 3);
        QCOMPARE(rig.prompter.waitDepth, 0);
    }
};

// QTEST_MAIN creates the application object that widgets need. The moc file has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAddRemove)
#include "test_addremove.moc"
