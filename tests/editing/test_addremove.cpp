/*
 * Checks what deleting or adding a person does to the stored rows, to the referral links of other
 * people and to the window's counts and position. A test stores its people through rig.file, opens
 * the window, queues yes or no answers and triggers the menu item. It then compares the questions
 * asked, the file and the window's state, which have to agree with one another. The answers must
 * be queued before the trigger, because the questions come up while the command runs.
 */
#include "editing/ui/referralbox.h"
#include "search/mainwindowrig.h"

#include <QAction>

using namespace tolva;

// Adding and removing people through the main window's menu commands, on a
// real people file.
class TestAddRemove : public QObject {
    Q_OBJECT

    static void remove(test::MainWindowRig& rig, bool yes) {
        // The command asks its question inside trigger(), so the answer has to be waiting by then.
        rig.prompts.setNextAnswer(yes);
        rig.w().menuItem("mdel")->trigger();
    }

    // Moves the window to the person at position (0-based) of its group.
    static void goTo(FrmEdit& w, int position) {
        // The steps count from where the window stands, so this works from position 0, where a
        // freshly opened window or a newly chosen group begins. The comparison after the loop
        // catches any other start.
        for (int i = 0; i < position; ++i)
            w.GoNext();
        QCOMPARE(w.state().CurrentPosition, position);
    }

    // In AddNew mode the window shows a row that is being made up and is not yet in the file. The
    // tests use this to tell a blank new person from a stored one whose boxes happen to be empty.
    static bool isNewPerson(FrmEdit& w) { return w.Data1().recordset().editMode() == db::EditMode::AddNew; }

private slots:
    void removingDetachesThePeopleReferred() {
        test::MainWindowRig rig;
        const qint64 aaron = rig.file.add({{people::LAST_NAME, "Aaron"}, {people::FIRST_NAME, "Anna"}});
        const qint64 other = rig.file.add({{people::LAST_NAME, "Other"}});
        QList<qint64> referred;
        for (const char* name : {"Bell", "Cole", "Dunn"})
            referred << rig.file.add({{people::LAST_NAME, name}, {people::REFERRED, aaron}});
        // Eve was referred by somebody else. Her link must survive, which shows that the links are
        // cleared by referrer and not throughout the table.
        const qint64 byOther = rig.file.add({{people::LAST_NAME, "Eve"}, {people::REFERRED, other}});
        FrmEdit& w = rig.open();
        QCOMPARE(rig.currentId(), aaron);

        remove(rig, true);
        QCOMPARE(rig.prompts.questions, QStringList{"Delete Anna?"});
        QCOMPARE(rig.prompts.questionTitles, QStringList{"delete person"});
        QVERIFY(!rig.file.exists(aaron));
        // toLongLong() gives 0 for a stored 0 and for a null alike, so this asks only that the
        // link is gone, not how its absence is stored.
        for (qint64 id : referred)
            QCOMPARE(rig.file.field(id, people::REFERRED).toLongLong(), 0);
        QCOMPARE(rig.file.field(byOther, people::REFERRED).toLongLong(), other);
        // By last name Bell comes straight after Aaron, so the window stays at position 0 and Bell
        // moves up into it. Six people were stored, which leaves five.
        QCOMPARE(rig.currentId(), referred[0]);
        QCOMPARE(w.state().TotalCount, 5);
        QCOMPARE(w.state().GroupCount, 5);
        QCOMPARE(w.state().CurrentPosition, 0);
        QCOMPARE(rig.prompts.waitDepth, 0);
    }

    void answeringNoChangesNothing() {
        test::MainWindowRig rig;
        rig.file.add({{people::LAST_NAME, "Abel"}});
        const qint64 bell = rig.file.add({{people::LAST_NAME, "Bell"}, {people::FIRST_NAME, "Bo"}});
        const qint64 cole = rig.file.add({{people::LAST_NAME, "Cole"}, {people::REFERRED, bell}});
        FrmEdit& w = rig.open();
        goTo(w, 1);
        // The count is taken after the window has opened and moved, so that a difference later on
        // could come only from the removal. It must not change, because answering No has to end
        // the command before any waiting state begins.
        const int waits = rig.prompts.waitCount;
        remove(rig, false);
        QCOMPARE(rig.prompts.questions, QStringList{"Delete Bo?"});
        QVERIFY(rig.file.exists(bell));
        QCOMPARE(rig.file.field(cole, people::REFERRED).toLongLong(), bell);
        QCOMPARE(rig.currentId(), bell);
        QCOMPARE(w.state().CurrentPosition, 1);
        QCOMPARE(rig.prompts.waitCount, waits);
    }

    // The first name goes into the question exactly as stored. A null leaves nothing between the
    // blank and the question mark, and " Al " keeps both its blanks, which gives two in a row
    // after "Delete".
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
        rig.file.add({{people::LAST_NAME, "Abel"}, {people::FIRST_NAME, firstName}});
        rig.open();
        remove(rig, false);
        QCOMPARE(rig.prompts.questions, QStringList{question});
    }

    // The position stays as it is unless it would pass the end. Of Abel, Bell and Cole, removing
    // position 1 leaves 1, where Cole now stands; removing position 2 leaves two people, so the
    // window steps back to 1 and shows Bell.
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
            rig.file.add({{people::LAST_NAME, name}});
        FrmEdit& w = rig.open();
        goTo(w, position);
        remove(rig, true);
        QCOMPARE(w.Text(2)->text(), shownAfter);
        QCOMPARE(rig.file.count(), 2);
        QCOMPARE(w.state().GroupCount, 2);
        QCOMPARE(w.state().CurrentPosition, positionAfter);
    }

    // The keyword matches inside company, notes and title alike, whatever the case, so Abel, Cole
    // and Dunn form the group and Bell stays out. Position 1 is then Cole in the group but Bell in
    // the whole table, which would expose a removal that used the position in the wrong one.
    void removesThePersonNamedWithinAKeywordGroup() {
        test::MainWindowRig rig;
        rig.file.add({{people::LAST_NAME, "Abel"}, {people::COMPANY, "Smith Co"}});
        rig.file.add({{people::LAST_NAME, "Bell"}});
        const qint64 cole =
            rig.file.add({{people::LAST_NAME, "Cole"}, {people::FIRST_NAME, "Cy"}, {people::NOTES, "smith"}});
        rig.file.add({{people::LAST_NAME, "Dunn"}, {people::TITLE, "smithy"}});
        FrmEdit& w = rig.open();
        w.reTOLVA("smith");
        QCOMPARE(w.state().GroupCount, 3);
        goTo(w, 1);
        QCOMPARE(rig.currentId(), cole);
        remove(rig, true);
        QCOMPARE(rig.prompts.questions, QStringList{"Delete Cy?"});
        QVERIFY(!rig.file.exists(cole));
        QCOMPARE(rig.file.count(), 3);
        // The group outlives the removal. Dunn, who followed Cole in it, moves up to position 1,
        // while the total drops from four to three.
        QCOMPARE(w.state().CurrentGroup, QString("*SMITH*"));
        QCOMPARE(w.state().GroupCount, 2);
        QCOMPARE(w.state().TotalCount, 3);
        QCOMPARE(w.Text(2)->text(), QString("Dunn"));
    }

    // Once its only member is gone, the group gives way to the whole table and the window stands
    // on the first person there.
    void removingTheOnlyPersonOfAKeywordGroupShowsEveryone() {
        // The group is empty but the table is not: nothing to ask about.
        test::MainWindowRig rig;
        const qint64 abel = rig.file.add({{people::LAST_NAME, "Abel"}, {people::FIRST_NAME, "Al"}});
        const qint64 bell = rig.file.add({{people::LAST_NAME, "Bell"}, {people::CITY, "Rome"}});
        const qint64 cole = rig.file.add({{people::LAST_NAME, "Cole"}, {people::REFERRED, bell}});
        FrmEdit& w = rig.open();
        w.reTOLVA("rome");
        QCOMPARE(w.state().GroupCount, 1);
        rig.prompts.setNextAnswer(true);
        rig.prompts.setNextAnswer(true); // would end the program if asked
        w.menuItem("mdel")->trigger();
        // Bell has no first name, hence the gap. A single entry also shows that the second queued
        // answer was not used.
        QCOMPARE(rig.prompts.questions, QStringList{"Delete ?"});
        QVERIFY(!rig.app.endRequested);
        QVERIFY(!rig.file.exists(bell));
        // Cole lives outside the "rome" group and still loses the link, so the clearing works on
        // the whole table and not on the group shown.
        QCOMPARE(rig.file.field(cole, people::REFERRED).toLongLong(), 0);
        QCOMPARE(w.state().CurrentGroup, QString("*"));
        QCOMPARE(w.TolvaBox()->text(), QString("<all>"));
        QCOMPARE(w.state().GroupCount, 2);
        QCOMPARE(w.state().TotalCount, 2);
        QCOMPARE(rig.currentId(), abel);
        QCOMPARE(rig.prompts.waitDepth, 0);
    }

    // The question comes up even with nothing stored, but Yes then has no row to delete. The exit
    // question must not follow, since it belongs to the removal of the last stored person.
    void emptyTableAsksButDeletesNothing() {
        test::MainWindowRig rig;
        FrmEdit& w = rig.open();
        QVERIFY(isNewPerson(w));
        remove(rig, true);
        QCOMPARE(rig.prompts.questions, QStringList{"Delete ?"});
        QCOMPARE(rig.file.count(), 0);
        QVERIFY(isNewPerson(w));
        QCOMPARE(w.state().TotalCount, 0);
        QCOMPARE(w.state().GroupCount, 0);
        QVERIFY(!rig.app.endRequested);
    }

    void removingTheLastPersonAsksWhatNext_data() {
        QTest::addColumn<bool>("exit");
        QTest::newRow("Yes ends the program") << true;
        QTest::newRow("No starts a blank person") << false;
    }
    void removingTheLastPersonAsksWhatNext() {
        QFETCH(bool, exit);
        test::MainWindowRig rig;
        rig.file.add({{people::LAST_NAME, "Abel"}, {people::FIRST_NAME, "Al"}});
        FrmEdit& w = rig.open();
        rig.prompts.setNextAnswer(true);
        rig.prompts.setNextAnswer(exit);
        w.menuItem("mdel")->trigger();
        QCOMPARE(rig.prompts.questions, (QStringList{"Delete Al?", "No data in system, exit?"}));
        // value(1) gives an empty string if there was no second title, so the comparison fails
        // plainly instead of indexing past the end.
        QCOMPARE(rig.prompts.questionTitles.value(1), QString("No data"));
        // The person is gone whichever way the second question is answered. That answer decides
        // only whether the program ends or goes on with a blank person.
        QCOMPARE(rig.file.count(), 0);
        QCOMPARE(rig.app.endRequested, exit);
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
            ids << rig.file.add({{people::LAST_NAME, name}});
        FrmEdit& w = rig.open();
        // An empty table already opens on a new person, so AddPerson is needed only when there are
        // stored ones. GoNext first moves to Bell, so that the new person is started from a row
        // other than the first.
        if (!stored.isEmpty()) {
            w.GoNext();
            w.AddPerson();
        }
        QVERIFY(isNewPerson(w));
        w.Text(1)->setText("Zed");
        w.Text(2)->setText("Zulu");
        remove(rig, true);
        // "Zed" is in no stored row, so the question takes the name from the box and not from the
        // file.
        QCOMPARE(rig.prompts.questions, QStringList{"Delete Zed?"});
        QCOMPARE(rig.file.count(), stored.size());
        for (qint64 id : ids)
            QVERIFY(rig.file.exists(id));
        // The stored people were given no first name, so this box must be empty in both rows;
        // "Zed" left here would mean that the typed text outlived the removal.
        QCOMPARE(w.Text(1)->text(), QString());
        if (stored.isEmpty()) {
            QVERIFY(isNewPerson(w));
            QCOMPARE(w.Text(2)->text(), QString());
        } else {
            QVERIFY(!isNewPerson(w));
            // Either neighbour will do. The name shown is checked against whichever person the
            // window chose.
            QVERIFY(ids.contains(rig.currentId()));
            QCOMPARE(w.Text(2)->text(), stored.at(int(ids.indexOf(rig.currentId()))));
        }
        // Moving on stores nothing either (an empty table asks; No keeps it so).
        rig.prompts.setNextAnswer(false);
        // There are two moves below and each may ask, so a second No is queued.
        rig.prompts.setNextAnswer(false);
        w.GoPrev();
        w.GoNext();
        // Had the typed "Zulu" still been pending, moving away would have stored it and the count
        // would be one higher.
        QCOMPARE(rig.file.count(), stored.size());
    }

    void addingStartsABlankPersonInTheGroup() {
        test::MainWindowRig rig;
        rig.file.add({{people::LAST_NAME, "Abel"}, {people::CITY, "Rome"}});
        const qint64 bell = rig.file.add({{people::LAST_NAME, "Bell"}, {people::CITY, "Rome"}});
        rig.file.add({{people::LAST_NAME, "Cole"}, {people::CITY, "Oslo"}, {people::REFERRED, bell}});
        FrmEdit& w = rig.open();
        w.reTOLVA("rome");
        w.GoNext();
        w.menuItem("mnuadd")->trigger();
        QVERIFY(isNewPerson(w));
        for (int n = 1; n <= 14; ++n)
            QVERIFY2(w.Text(n)->text().isEmpty(), qPrintable(QString("Text%1").arg(n)));
        QCOMPARE(w.DBCombo1()->currentText(), QString());
        QCOMPARE(w.state().CurrentGroup, QString("*ROME*"));
        // A person not yet stored has no place in the group, so the position is -1. The group
        // keeps its name and its two members, and the file its three rows, until something is
        // stored.
        QCOMPARE(w.state().CurrentPosition, -1);
        QCOMPARE(w.state().GroupCount, 2);
        QCOMPARE(rig.file.count(), 3);
        QCOMPARE(rig.prompts.waitDepth, 0);
    }
};

QTEST_MAIN(TestAddRemove)
#include "test_addremove.moc"
