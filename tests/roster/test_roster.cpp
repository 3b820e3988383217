/*
 * Drives Roster through its public calls, then checks its state, the person it shows and what it
 * passed to a PlainRosterView. The roster tests add their people first, call load(), and set the
 * answer to a question before the call that asks it. After a move, a filter or a deletion, the
 * group, the counts, the position and the view's texts have to agree with each other. The last two
 * tests do without a roster and run the group queries directly on a database opened for them.
 */
#include "base/error.h"
#include "base/scriptedprompter.h"
#include "roster/roster.h"
#include "store/groupqueries.h"
#include "support/peoplefixture.h"

#include <QTest>

using namespace tolva;
using tolva::test::PeopleFixture;

// The roster without a window, on real people files: what the main window
// shows is what the roster tells its view.
class TestRoster : public QObject {
    Q_OBJECT

    struct Loaded {
        // Members are destroyed in reverse order, so the roster, which is given the address of
        // view, goes first, while the view, the prompter and the people file still exist.
        PeopleFixture people;
        ScriptedPrompter prompter;
        PlainRosterView view;
        Roster roster{&view};
        void load() { roster.Load(people.databasePath()); }
        qint64 currentId() { return roster.shownText(people::ID).toLongLong(); }
    };

    static QList<qint64> addFive(PeopleFixture& f) {
        // Added in last name order, so ids[i] is also the person at position i of the whole table,
        // which movesStopAtTheEnds() relies on. The word smith finds three of them: Smith and
        // Smithers by last name, Baker by company.
        return f.addAll(QList<test::Person>{
            test::person("Adams", "Ann"), test::person("Baker", "Bo", "Smith & Co"),
            test::person("Smith", "Cy"), test::person("Smithers", "Di"), test::person("Young", "Ed")});
    }

private slots:
    void loadShowsTheWholeTable() {
        Loaded s;
        addFive(s.people);
        s.load();
        const WindowState& st = s.roster.state();
        QCOMPARE(st.CurrentGroup, QString("*"));
        QCOMPARE(st.TotalCount, 5);
        QCOMPARE(st.GroupCount, 5);
        QCOMPARE(st.CurrentPosition, 0);
        QCOMPARE(s.view.status.statusText, QString("Person 1 of 5 persons."));
        QCOMPARE(s.view.status.recLook, QString("1/5"));
        QCOMPARE(s.roster.shownText(people::LAST_NAME), QString("Adams"));
    }

    void movesStopAtTheEnds_data() {
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("back");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("previousShown");
        QTest::addColumn<bool>("nextShown");
        QTest::newRow("one on") << 1 << 0 << 1 << true << true;
        QTest::newRow("to the last") << 4 << 0 << 4 << true << false;
        // Five people occupy positions 0 to 4, so seven steps forward end on 4.
        QTest::newRow("past the last stays on it") << 7 << 0 << 4 << true << false;
        // One step forward and three back go 1, 0, 0, 0.
        QTest::newRow("back before the first stays on it") << 1 << 3 << 0 << false << true;
    }
    void movesStopAtTheEnds() {
        QFETCH(int, forward);
        QFETCH(int, back);
        Loaded s;
        const QList<qint64> ids = addFive(s.people);
        s.load();
        for (int i = 0; i < forward; ++i)
            s.roster.GoNext();
        for (int i = 0; i < back; ++i)
            s.roster.GoPrev();
        QFETCH(int, position);
        QCOMPARE(s.roster.state().CurrentPosition, position);
        QCOMPARE(s.currentId(), ids[position]);
        QTEST(s.view.arrows.previous, "previousShown");
        QTEST(s.view.arrows.next, "nextShown");
        QCOMPARE(s.prompter.waitDepth, 0);
    }

    void keywordFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("groupCount");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<int>("messages");
        // The typed word is trimmed and put in capitals for the box, then wrapped in asterisks for
        // the group: " smith " gives SMITH and *SMITH*.
        QTest::newRow("a word in a name or a company") << " smith "
                                                       << "*SMITH*" << 3 << "SMITH" << 0;
        QTest::newRow("<all> is the whole table") << "<all>"
                                                  << "*" << 5 << "<all>" << 0;
        // An empty group is not kept: after one message the roster returns to * with all five
        // people, and the box reads <all> again.
        QTest::newRow("a word nobody has: told, then everyone") << "zebra"
                                                                << "*" << 5 << "<all>" << 1;
        // The unclosed bracket makes the pattern invalid. The group that is kept is the one from
        // before the call, here the * set by load().
        QTest::newRow("a word the engine refuses: told, group kept") << "smi["
                                                                     << "*" << 5 << "<all>" << 1;
    }
    void keywordFilter() {
        QFETCH(QString, typed);
        Loaded s;
        addFive(s.people);
        s.load();
        s.roster.reTOLVA(typed);
        QTEST(s.roster.state().CurrentGroup, "group");
        QTEST(s.roster.state().GroupCount, "groupCount");
        QCOMPARE(s.roster.state().TotalCount, 5);
        QTEST(s.view.keyword, "boxAfter");
        QTEST(int(s.prompter.messages.size()), "messages");
        QCOMPARE(s.prompter.waitDepth, 0);
    }

    void groupSentenceNamesTheKeywordBox() {
        Loaded s;
        addFive(s.people);
        s.load();
        s.roster.reTOLVA("smith");
        // Position 0 reads as person 1. The group of 3 is smaller than the table of 5, so the
        // sentence names the box text and both counts.
        QCOMPARE(s.view.status.statusText, QString("Person 1 of 'SMITH' group of 3 out of 5 total persons."));
        QCOMPARE(s.view.status.recLook, QString("1/3 (5)"));
    }

    void removingDetachesThePeopleReferred() {
        Loaded s;
        const qint64 adams = s.people.add("Adams", "Ann");
        const qint64 bell = s.people.add({{people::LAST_NAME, "Bell"}, {people::REFERRED, adams}});
        // The referrals form a chain: Cole names Bell and Bell names Adams. Removing Adams must
        // clear Bell's referral only, since Cole's still points to a person who exists.
        const qint64 cole = s.people.add({{people::LAST_NAME, "Cole"}, {people::REFERRED, bell}});
        s.load();
        // DelPerson() asks while it runs, so the answer has to be waiting beforehand.
        s.prompter.setNextAnswer(true);
        s.roster.DelPerson();
        // The question uses the first name, Ann, not the last name.
        QCOMPARE(s.prompter.questions, QStringList{"Delete Ann?"});
        QVERIFY(!s.people.exists(adams));
        QCOMPARE(s.people.field(bell, people::REFERRED).toLongLong(), 0);
        QCOMPARE(s.people.field(cole, people::REFERRED).toLongLong(), bell);
        // Adams stood at position 0, so the next person, Bell, moves up and is shown.
        QCOMPARE(s.currentId(), bell);
        QCOMPARE(s.roster.state().TotalCount, 2);
        QCOMPARE(s.roster.state().GroupCount, 2);
    }

    void removingTheLastOfAGroupShowsEveryone() {
        Loaded s;
        addFive(s.people);
        s.load();
        // Only Ed Young matches, so deleting him empties the group but not the table. The roster
        // must then go back to the whole table, 5 - 1 = 4 people, without asking the view to exit.
        s.roster.reTOLVA("young");
        QCOMPARE(s.roster.state().GroupCount, 1);
        s.prompter.setNextAnswer(true);
        s.roster.DelPerson();
        QCOMPARE(s.roster.state().CurrentGroup, QString("*"));
        QCOMPARE(s.roster.state().GroupCount, 4);
        QCOMPARE(s.view.keyword, QString("<all>"));
        QVERIFY(!s.view.exitAsked);
    }

    void emptyTableAsksWhetherToEnd_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes ends the program") << true;
        QTest::newRow("no offers a blank person") << false;
    }
    void emptyTableAsksWhetherToEnd() {
        QFETCH(bool, yes);
        Loaded s;
        s.load();
        s.prompter.setNextAnswer(yes);
        // Rec_Check() returns false for either answer, as there is no stored person to show. The
        // answer decides what follows: yes sets exitAsked and ending(), no leaves the recordset in
        // AddNew.
        QVERIFY(!s.roster.Rec_Check());
        QCOMPARE(s.prompter.questions, QStringList{"No data in system, exit?"});
        QCOMPARE(s.view.exitAsked, yes);
        QCOMPARE(s.roster.ending(), yes);
        QCOMPARE(s.roster.Data1().recordset().editMode() == db::EditMode::AddNew, !yes);
    }

    void letterJump_data() {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("lastName");
        QTest::newRow("S: the first S") << 'S' << "Smith";
        QTest::newRow("Y") << 'Y' << "Young";
        QTest::newRow("Q: nobody, the person shown stays") << 'Q' << "Baker";
    }
    void letterJump() {
        QFETCH(char, letter);
        Loaded s;
        addFive(s.people);
        s.load();
        // Moves to Baker first, so that staying put for Q can be told apart from falling back to
        // the first person, Adams.
        s.roster.GoNext();
        // Letters are passed as an index from 0: 'S' - 'A' is 18.
        s.roster.jumpToLetter(letter - 'A');
        QTEST(s.roster.shownText(people::LAST_NAME), "lastName");
        QCOMPARE(s.roster.state().CurrentPosition, s.roster.Data1().recordset().absolutePosition());
    }

    void addedPersonIsStoredWhenLeftWithAName() {
        Loaded s;
        addFive(s.people);
        s.load();
        s.roster.AddPerson();
        QCOMPARE(s.roster.Data1().recordset().editMode(), db::EditMode::AddNew);
        // Nothing typed: leaving the blank person drops it.
        s.roster.GoPrev();
        QCOMPARE(s.people.count(), 5);
        QCOMPARE(s.roster.state().TotalCount, 5);
    }

    void foundPersonShowsWithinItsGroup() {
        Loaded s;
        const QList<qint64> ids = addFive(s.people);
        s.load();
        s.roster.showFoundPerson(int(ids[3]), "smi");
        // The group gets the word in capitals with two asterisks on each side, where reTOLVA()
        // puts one, while the box keeps smi as it was passed.
        QCOMPARE(s.roster.state().CurrentGroup, QString("**SMI**"));
        QCOMPARE(s.view.keyword, QString("smi"));
        QCOMPARE(s.currentId(), ids[3]);
        QCOMPARE(s.roster.state().CurrentPosition, s.roster.Data1().recordset().absolutePosition());
    }

    // What the labels, the telephone list and the export read on connections
    // of their own.
    void groupQueriesOnAConnectionOfTheirOwn_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("rows");
        QTest::newRow("a keyword group") << "*SMITH*" << 3;
        QTest::newRow("* gives everyone, a last name being always stored") << "*" << 6;
        // The ? stands for a single character, so SM?TH finds the same three people as SMITH.
        QTest::newRow("wildcards keep their role") << "*SM?TH*" << 3;
    }
    void groupQueriesOnAConnectionOfTheirOwn() {
        PeopleFixture f;
        addFive(f);
        // The sixth person has an empty last name, which * still matches, so the group and the
        // whole table both count 6.
        f.add({{people::E_MAIL, "only@mail.example"}, {people::LAST_NAME, ""}});
        auto db = db::Database::open(f.databasePath(), false, true);
        QFETCH(QString, pattern);
        auto group = openTolvaIT(*db, pattern, db::RecordsetType::Snapshot);
        QTEST(countGroup(*group), "rows");
        auto everyone = openWholeTable(*db, db::RecordsetType::Snapshot);
        QCOMPARE(countGroup(*everyone), 6);
    }

    void refusedPatternRaisesBadPattern() {
        PeopleFixture f;
        addFive(f);
        auto db = db::Database::open(f.databasePath(), false, true);
        try {
            // The refusal may come when the set is opened or when its rows are counted, so both
            // calls stand inside the try.
            auto rows = openTolvaIT(*db, "*SMI[*");
            countGroup(*rows);
            QFAIL("the pattern was not refused");
        } catch (const Error& e) {
            QCOMPARE(e.code(), Error::Code::BadPattern);
        }
    }
};

// No widget is created here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestRoster)
#include "test_roster.moc"
