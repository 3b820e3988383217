/*
 * Runs the export and import commands from the Data menu on a real main window and compares CSV
 * bytes, stored people and prompts with what is expected. Each test fills the table, opens the
 * window, queues the file name and only then triggers the menu item, because the command asks for
 * the name while the trigger is still running. The same two builders make the expected export and
 * the import's input, so a change of the column layout touches both directions.
 */
#include "exchange/importrows.h"
#include "exchange/watchingprompter.h"
#include "support/mainwindowrig.h"

#include <QAction>
#include <QPushButton>

using namespace tolva;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    // The marker keeps a file that could not be opened apart from one that was written empty, so a
    // failed comparison tells which it was.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Gives 15 fields to match the header: an empty prefix, the two names, ten empty fields from SUF
// to EMAIL, the title and an empty note. Nothing is escaped, so a value holding a double quote
// would break the row.
QByteArray line(const QString& first, const QString& last, const QString& title = {}) {
    return "\"\",\"" + first.toUtf8() + "\",\"" + last.toUtf8() + "\"" + QByteArray(",\"\"").repeated(10) +
           ",\"" + title.toUtf8() + "\",\"\"\r\n";
}

const QByteArray kHeader =
    "\"PRE\",\"FNAME\",\"LNAME\",\"SUF\",\"ORG\",\"ADR\",\"CTY\",\"ST\",\"ZIP\",\"PH\",\"FAX\","
    "\"HM\",\"EMAIL\",\"TITLE\",\"NOTE\"\r\n";

} // namespace

// The Data menu's two commands on the real main window.
class TestExchangeCommands : public QObject {
    Q_OBJECT

private slots:
    // The expected rows are in last-name order, not in the order of adding, and "smith" finds
    // Smith and Smithers whatever the case.
    void exportWritesTheGroupTheKeywordBoxShows_data() {
        QTest::addColumn<QString>("typed"); // into the keyword box, not left
        QTest::addColumn<bool>("allButton");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("a word typed without leaving the box")
            << "smith" << false << line("Ann", "Smith") + line("Al", "Smithers");
        QTest::newRow("after <all>") << "smith" << true
                                     << line("Bo", "Jones") + line("Ann", "Smith") + line("Al", "Smithers");
    }
    void exportWritesTheGroupTheKeywordBoxShows() {
        QFETCH(QString, typed);
        QFETCH(bool, allButton);
        QFETCH(QByteArray, lines);
        test::MainWindowRig rig;
        rig.people.add("Smith", "Ann");
        rig.people.add("Jones", "Bo");
        rig.people.add("Smithers", "Al");
        QVERIFY(rig.open());
        rig.w().Picture5_Click(); // the keyword row shows at full height
        // The word is typed first and the button clicked after it, so the click has to win: all
        // three people are exported, Jones included.
        if (allButton) {
            rig.w().TolvaBox()->setText(typed);
            rig.w().findChild<QPushButton*>("Command1")->click();
        } else {
            test::focusOn(rig.w().TolvaBox());
            rig.w().TolvaBox()->setText(typed);
        }
        // Only the bare name is given; the command adds the .CSV ending and puts the file in the
        // data folder.
        rig.prompter.setNextInput(QStringLiteral("group"));
        rig.w().menuItem("mexport")->trigger();
        QCOMPARE(rig.prompter.inputPrompts, QStringList{"Enter filename for export file"});
        QCOMPARE(readFile(rig.people.folder() + "/group.CSV"), kHeader + lines);
        QCOMPARE(rig.prompter.messages, QStringList());
    }

    void importHidesTheMainWindowAndShowsTheWholeTableAfter() {
        test::MainWindowRig rig;
        rig.people.add("Adams", "Al");
        QVERIFY(rig.open());
        rig.w().Picture5_Click();
        rig.w().TolvaBox()->setText("adams");
        // The group is narrowed before the import, so the "*" expected afterwards proves that the
        // import widened it again.
        QCOMPARE(rig.application.shownGroup(), QString("*ADAMS*"));

        // The third person's last name of 26 letters is the one refused. The question names Bo
        // Jones, the last person stored before it, and the person after it is still loaded.
        test::writeBytes(rig.people.folder() + "/PACK.CSV",
                         kHeader + line("Pack", "Leader", "data pack") + line("Bo", "Jones") +
                             line("Cy", QString(26, 'x')) + line("Di", "Brown"));
        // The import's prompts are read from this prompter and not from the rig's own.
        test::WatchingPrompter prompter;
        prompter.inputs = {QStringLiteral("pack")};
        // Starts as true so that the check below also fails when no question was asked at all.
        bool mainVisible = true;
        prompter.onQuestion = [&](const QString&) { mainVisible = rig.w().isVisible(); };
        rig.w().menuItem("mimport")->trigger();

        QCOMPARE(prompter.questions, QStringList{"Error loading at Bo Jones\rAbort the import?"});
        QVERIFY(!mainVisible);
        QVERIFY(QTest::qWaitForWindowActive(&rig.w()));
        QCOMPARE(rig.application.CurrentGroup(), QString("*"));
        QCOMPARE(rig.w().TolvaBox()->text(), QString("<all>"));
        QCOMPARE(rig.w().state().TotalCount, 4);
        QCOMPARE(rig.w().state().GroupCount, 4);
        // Adams was stored first and Pack Leader second, so REFERRED=2 ties the people that follow
        // in the file to Pack Leader. The refused person is absent.
        QCOMPARE(
            test::describeAll(rig.people.path()),
            (QStringList{"FIRST_NAME=Al LAST_NAME=Adams", "FIRST_NAME=Pack LAST_NAME=Leader TITLE=data pack",
                         "FIRST_NAME=Bo LAST_NAME=Jones REFERRED=2 +13 empty",
                         "FIRST_NAME=Di LAST_NAME=Brown REFERRED=2 +13 empty"}));
        // The closing message: the people stored, the questions answered No, where the reasons are.
        QCOMPARE(prompter.messages, QStringList{"3 people were stored.\r1 error question was answered No.\r"
                                                "Why each question was asked is written in " +
                                                rig.people.folder() + "/tolva-import.log"});
    }

    // The import adds through a set of its own that keeps none of the people
    // it added; the main window's set, read again after it, shows each of
    // them and its moves walk through them all in name order.
    void theMainWindowWalksThroughEveryImportedPerson() {
        test::MainWindowRig rig;
        rig.people.add("Moss", "Kim");
        QVERIFY(rig.open());
        // Deliberately out of order, so that the walk can only match if the window sorts by name.
        const QStringList last{"Young", "Baker", "Quinn", "Adams", "Nash"};
        QByteArray lines;
        for (const QString& name : last)
            lines += line("Pat", name);
        test::writeBytes(rig.people.folder() + "/MANY.CSV", kHeader + lines);
        rig.prompter.setNextInput(QStringLiteral("many"));
        rig.w().menuItem("mimport")->trigger();
        QCOMPARE(rig.prompter.messages, QStringList{"5 people were stored."});
        QCOMPARE(rig.w().state().TotalCount, 6);
        QStringList expected = last + QStringList{"Moss"};
        expected.sort();
        // The first name is read before any move, so five moves cover the six people: Adams,
        // Baker, Moss, Nash, Quinn, Young.
        QStringList shown{rig.box(2)->text()};
        for (int i = 1; i < expected.size(); ++i) {
            rig.w().roster().GoNext();
            shown << rig.box(2)->text();
        }
        QCOMPARE(shown, expected);
        // Past the last one the window stays on it.
        rig.w().roster().GoNext();
        QCOMPARE(rig.box(2)->text(), expected.last());
    }
};

QTEST_MAIN(TestExchangeCommands)
#include "test_exchangecommands.moc"
