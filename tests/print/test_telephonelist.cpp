/*
 * Prints the telephone list to a device that records each text with its font and position, then
 * checks the pages against a fixed grid of four columns. One test varies the number of people
 * around the 52 rows a page holds, the other looks at blanks in names and at choosing people by a
 * pattern. Since the device keeps the texts in the order they were printed, rows are found by
 * counting in fours after the headings.
 */
#include "base/scriptedprompter.h"
#include "print/printouts.h"
#include "printtesting.h"
#include "support/peoplefixture.h"

using namespace tolva;
using namespace tolva::print;

// The telephone list on the recording device, on a real people file.
class TestTelephoneList : public QObject {
    Q_OBJECT

    using Fields = test::PeopleFixture::Fields;

    // Fax and e-mail are filled in although the list has no column for them; the exact text counts
    // would show them if they were printed.
    static void addNumbered(test::PeopleFixture& f, int n) {
        test::addNumbered(f, n, QStringLiteral("L"),
                          {{"FIRST_NAME", "F"},
                           {"COMPANY", "Co"},
                           {"PHONE", "555-0001"},
                           {"FAX_PHONE", "555-0002"},
                           {"HOME_PHONE", "555-0003"},
                           {"E_MAIL", "a@b.c"}});
    }

private slots:
    void pagesByNumberOfPeople_data() {
        QTest::addColumn<int>("people");
        QTest::addColumn<QList<int>>("rowsPerPage");
        // One number per page. A page that is full is followed by a new heading at once, so 52
        // people give {52, 0} and 53 give {52, 1}.
        QTest::newRow("nobody: the heading alone") << 0 << QList<int>{0};
        QTest::newRow("52 fill page 1, page 2 has the heading alone") << 52 << QList<int>{52, 0};
        QTest::newRow("53: the last row at 1.0 on page 2") << 53 << QList<int>{52, 1};
    }
    void pagesByNumberOfPeople() {
        QFETCH(int, people);
        QFETCH(QList<int>, rowsPerPage);
        test::PeopleFixture f;
        addNumbered(f, people);
        ScriptedPrompter answers;
        RecordingDevice d;
        PrintList(d, f.databasePath(), QStringLiteral("*"));
        QCOMPARE(d.documents.size(), 1);
        QVERIFY(d.documents[0].ended);
        const auto& pages = d.documents[0].pages;
        QCOMPARE(pages.size(), rowsPerPage.size());
        // Headings and rows share these left edges.
        const double columns[] = {0.5, 4, 10, 13};
        int next = 0;
        for (int p = 0; p < pages.size(); ++p) {
            const auto& t = pages[p].texts;
            // Four headings and four texts per row: a full page has 4 * (1 + 52) = 212, a page
            // with one row 8.
            QCOMPARE(t.size(), 4 * (1 + rowsPerPage[p]));
            QCOMPARE(d.textsOf(0, p).mid(0, 4), (QStringList{"Name:", "Organization", "Work #", "Home #"}));
            for (int c = 0; c < 4; ++c) {
                QCOMPARE(t[c].x, columns[c]);
                QCOMPARE(t[c].y, 0.5);
                QCOMPARE(t[c].font, (PrintFont{"Arial", 8, true}));
            }
            for (int r = 0; r < rowsPerPage[p]; ++r, ++next) {
                // Skips the four headings; row 2, for instance, starts at text 12.
                const auto* row = &t[4 + 4 * r];
                // First name, blank, last name. The number runs on over the page break, so a row
                // lost or repeated there would show.
                QCOMPARE(row[0].text, QStringLiteral("F L%1").arg(next, 2, 10, QChar('0')));
                QCOMPARE(row[1].text, QStringLiteral("Co"));
                QCOMPARE(row[2].text, QStringLiteral("555-0001"));
                QCOMPARE(row[3].text, QStringLiteral("555-0003"));
                for (int c = 0; c < 4; ++c) {
                    QCOMPARE(row[c].x, columns[c]);
                    // Rows start at 1.0 and stand 0.5 apart, beginning again at 1.0 on each page;
                    // the last of 52 is at 26.5.
                    QVERIFY(test::near(row[c].y, 1.0 + 0.5 * r));
                    QCOMPARE(row[c].font, (PrintFont{"Arial", 8, false}));
                }
            }
        }
        QCOMPARE(next, people);
        // The normal cursor between pages, the wait cursor again after.
        QCOMPARE(answers.waitCount, pages.size());
        QCOMPARE(answers.waitDepth, 0);
    }

    void nameBlanksAndTheGroup() {
        test::PeopleFixture f;
        // Only the blanks between the two names are cut: "  John  " and "  Smith  " become "  John
        // Smith  ". A missing first name still leaves the blank, as in " Jones".
        f.add(Fields{{"LAST_NAME", "  Smith  "}, {"FIRST_NAME", "  John  "}, {"HOME_PHONE", "1"}});
        f.add(Fields{{"LAST_NAME", "Jones"}, {"COMPANY", "Smithy"}});
        f.add(Fields{{"LAST_NAME", "Brown"}, {"E_MAIL", "smith@x.y"}}); // e-mail is not searched
        ScriptedPrompter answers;
        RecordingDevice d;
        // The pattern finds Smith by last name and Jones by the company Smithy, whatever the case
        // of the letters. Brown would match by e-mail alone and stays out.
        PrintList(d, f.databasePath(), QStringLiteral("*SMITH*"));
        // Empty fields print no text at all, so John's home number follows his name directly.
        QCOMPARE(d.textsOf(0, 0).mid(4), (QStringList{"  John Smith  ", "1", " Jones", "Smithy"}));
    }
};

QTEST_MAIN(TestTelephoneList)
#include "test_telephonelist.moc"
