/*
 * Prints the best referrals report from a real database into a RecordingDevice and checks the
 * recorded texts, their places and their fonts. A referral is a person whose REFERRED field holds
 * another person's ID, so the tests store the referrers first and the people who name them second.
 * One test covers page breaks and layout, the other the counting, grouping and order of the rows.
 */
#include "base/scriptedprompter.h"
#include "print/fontmetrics.h"
#include "print/printouts.h"
#include "printtesting.h"
#include "support/peoplefixture.h"

using namespace tolva;
using namespace tolva::print;

// The best referrals report on the recording device, on a real people file.
class TestBestReferrals : public QObject {
    Q_OBJECT

    using Fields = test::PeopleFixture::Fields;

    // n referrers "R nn" with one referral each.
    static void addReferrers(test::PeopleFixture& f, int n) {
        // The IDs exist only once the referrers are stored, so the clients that point to them need
        // a second call. No row names a client as its referrer, so clients are not listed
        // themselves.
        const QList<qlonglong> ids =
            test::addNumbered(f, n, QStringLiteral("R"), {{"FIRST_NAME", "F"}, {"COMPANY", "Co"}});
        QList<Fields> referred;
        for (qlonglong id : ids)
            referred << Fields{{"LAST_NAME", "Client"}, {"REFERRED", id}};
        f.addAll(referred);
    }

    struct Row {
        QString name, company, count;
        double y;
    };
    // Pages of rows: the texts below the heading by their line; an empty
    // company prints nothing, so its place stays empty.
    static QList<QList<Row>> rowsOf(const RecordedDocument& doc) {
        QList<QList<Row>> pages;
        for (const auto& page : doc.pages) {
            QList<Row> rows;
            for (const auto& t : page.texts) {
                if (t.y == 0.5)
                    continue; // the heading
                // Texts arrive line by line, and those of one row share exactly the same y, so a
                // new y begins a row. The x then picks the member: 1 is the name, 8.5 the company,
                // anything else the count.
                if (rows.isEmpty() || rows.last().y != t.y)
                    rows << Row{{}, {}, {}, t.y};
                (t.x == 1 ? rows.last().name : t.x == 8.5 ? rows.last().company : rows.last().count) = t.text;
            }
            pages << rows;
        }
        return pages;
    }

private slots:
    void pagesByNumberOfReferrers_data() {
        QTest::addColumn<int>("referrers");
        QTest::addColumn<QList<int>>("rowsPerPage");
        QTest::newRow("nobody refers anybody: the heading alone") << 0 << QList<int>{0};
        // A page takes rows at y = 1.0 + 0.5 * r for r = 0 to 51, the last at 26.5. The break
        // follows the 52nd row whether or not a 53rd comes, which leaves a second page without
        // rows.
        QTest::newRow("52 fill page 1, page 2 has the heading alone") << 52 << QList<int>{52, 0};
        QTest::newRow("53: the last row at the top of page 2") << 53 << QList<int>{52, 1};
    }
    void pagesByNumberOfReferrers() {
        QFETCH(int, referrers);
        QFETCH(QList<int>, rowsPerPage);
        test::PeopleFixture f;
        addReferrers(f, referrers);
        f.add(QStringLiteral("Nobody")); // referred nobody: not listed
        ScriptedPrompter answers;
        RecordingDevice d;
        PrnBestReferal(d, f.databasePath());
        QCOMPARE(d.documents.size(), 1);
        const auto& doc = d.documents[0];
        QVERIFY(doc.ended);
        QCOMPARE(doc.pages.size(), rowsPerPage.size());
        ResolutionMetrics metrics(1200);
        const PrintFont bold{"Arial", 12, true};
        const double zone = 14 * metrics.metrics(bold).averageCharWidth;
        const auto pages = rowsOf(doc);
        int next = 0;
        for (int p = 0; p < doc.pages.size(); ++p) {
            const auto& t = doc.pages[p].texts;
            // Three heading texts plus three per row. This holds because each referrer here has a
            // company; an empty one would print no text and shift the indexes used below.
            QVERIFY2(t.size() == 3 + 3 * rowsPerPage[p], qPrintable(test::describe(doc.pages[p]).left(300)));
            QCOMPARE(pages[p].size(), rowsPerPage[p]);
            QCOMPARE(t[0].text, QStringLiteral("Name"));
            QCOMPARE(t[0].x, 1.0);
            QCOMPARE(t[0].y, 0.5);
            QCOMPARE(t[0].font, bold);
            // By print zones from where "Name" ends, not over the columns.
            const double nameEnd = 1 + metrics.textWidth(bold, "Name");
            // The next heading starts three zones past the start of the zone in which the last one
            // ended. With zones 2 wide and an end at 1.5 that is (0 + 3) * 2 = 6.
            const double company = (std::floor(nameEnd / zone) + 3) * zone;
            QVERIFY(test::near(t[1].x, company));
            QCOMPARE(t[1].text, QStringLiteral("Company"));
            const double companyEnd = company + metrics.textWidth(bold, "Company");
            QVERIFY(test::near(t[2].x, (std::floor(companyEnd / zone) + 3) * zone));
            QCOMPARE(t[2].text, QStringLiteral("#Referrals"));
            // r starts again on each page while next runs on: with 53 referrers page 2 has r = 0
            // and next = 52, so "F R52" stands at y = 1.0.
            for (int r = 0; r < pages[p].size(); ++r, ++next) {
                const Row& row = pages[p][r];
                QCOMPARE(row.name, QStringLiteral("F R%1").arg(next, 2, 10, QChar('0')));
                QCOMPARE(row.count, QStringLiteral("1"));
                QVERIFY(test::near(row.y, 1.0 + 0.5 * r));
                // Row r begins at index 3 + 3 * r, after the headings, so for r = 1 the name is
                // t[6] and the count t[8].
                QCOMPARE(t[3 + 3 * r].x, 1.0);
                QCOMPARE(t[3 + 3 * r + 2].x, 18.0);
                QCOMPARE(t[3 + 3 * r].font, (PrintFont{"Arial", 12, false}));
            }
        }
        QCOMPARE(next, referrers);
        QCOMPARE(answers.waitDepth, 0);
    }

    void countsGroupingAndOrder() {
        test::PeopleFixture f;
        const qlonglong one =
            f.add(Fields{{"LAST_NAME", "Zimmer"}, {"FIRST_NAME", "Al"}, {"COMPANY", "Acme"}});
        const qlonglong twinA =
            f.add(Fields{{"LAST_NAME", "Twin"}, {"FIRST_NAME", "Bo"}, {"COMPANY", "Same"}});
        const qlonglong twinB =
            f.add(Fields{{"LAST_NAME", "Twin"}, {"FIRST_NAME", "Bo"}, {"COMPANY", "Same"}});
        const qlonglong adams = f.add(Fields{{"LAST_NAME", "Adams"}, {"FIRST_NAME", "Cy"}});
        const qlonglong baker =
            f.add(Fields{{"LAST_NAME", "Baker"}, {"FIRST_NAME", "Di"}, {"COMPANY", "B Co"}});
        QList<Fields> referred;
        const auto refer = [&](qlonglong id, int times) {
            for (int i = 0; i < times; ++i)
                referred << Fields{{"LAST_NAME", "Client"}, {"REFERRED", id}};
        };
        refer(one, 1);
        // The twins get 2 and 1, together 3, which puts their row first. Baker and Adams tie at 2
        // and are queued against the order expected, so the tie has to be settled by name.
        refer(twinA, 2);
        refer(twinB, 1);
        refer(baker, 2);
        refer(adams, 2);
        // Neither ID belongs to a person stored here, so these two clients must not add a row.
        referred << Fields{{"LAST_NAME", "Orphan"}, {"REFERRED", 9999}}
                 << Fields{{"LAST_NAME", "Zero"}, {"REFERRED", 0}};
        f.addAll(referred);
        RecordingDevice d;
        PrnBestReferal(d, f.databasePath());
        QStringList lines;
        const auto pages = rowsOf(d.documents[0]);
        for (const Row& row : pages[0])
            lines << row.name + " | " + row.company + " | " + row.count;
        // Two people with equal names and company are one row with both
        // counts; equal counts go by last name; a missing company prints
        // nothing.
        QCOMPARE(lines, (QStringList{"Bo Twin | Same | 3", "Cy Adams |  | 2", "Di Baker | B Co | 2",
                                     "Al Zimmer | Acme | 1"}));
    }
};

QTEST_MAIN(TestBestReferrals)
#include "test_bestreferrals.moc"
