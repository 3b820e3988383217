/*
 * Prints labels with PrintLabels from a people database built by PeopleFixture and checks the
 * recorded texts against the geometry of an Avery 5160 sheet. Labels fill a sheet row by row,
 * three across and ten down, with up to four lines each. The device records positions from the
 * corner of its printable area, so the tests subtract its margin from sheet positions, or add it
 * to recorded ones, before comparing. A ScriptedPrompter stands ready before each print, because
 * PrintLabels asks for the labels to be loaded.
 */
#include "base/scriptedprompter.h"
#include "print/avery5160.h"
#include "print/printouts.h"
#include "printtesting.h"
#include "support/peoplefixture.h"

using namespace tolva;
using namespace tolva::print;

// Avery 5160 labels on the recording device, on a real people file.
class TestLabels : public QObject {
    Q_OBJECT

    // The grid's corner in the printable area of the recording device,
    // whose printable area begins `margin` in from the sheet's corner.
    static double gridX(const RecordingDevice& d) { return avery5160::kGridLeft - d.margin; }
    static double gridY(const RecordingDevice& d) { return avery5160::kGridTop - d.margin; }

    // Names run from L00 upwards. The two digits make text order the same as number order; without
    // them L10 would sort before L2. Company, name, street and city line are all filled, so each
    // label records exactly four texts.
    static void addNumbered(test::PeopleFixture& f, int n) {
        test::addNumbered(f, n, QStringLiteral("L"),
                          {{"FIRST_NAME", "F"},
                           {"COMPANY", "C"},
                           {"ADDR", "A"},
                           {"CITY", "Town"},
                           {"STATE", "ST"},
                           {"ZIP", "12345"}});
    }

private slots:
    void sheetsByNumberOfLabels_data() {
        QTest::addColumn<int>("people");
        QTest::addColumn<QList<int>>("labelsPerPage");
        QTest::newRow("nobody: one empty page") << 0 << QList<int>{0};
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("30: the break follows at once, an empty second page") << 30 << QList<int>{30, 0};
        QTest::newRow("31: the last at the top left of sheet 2") << 31 << QList<int>{30, 1};
    }
    void sheetsByNumberOfLabels() {
        QFETCH(int, people);
        QFETCH(QList<int>, labelsPerPage);
        test::PeopleFixture f;
        addNumbered(f, people);
        ScriptedPrompter answers;
        RecordingDevice d;
        PrintLabels(d, f.databasePath(), QStringLiteral("*"));
        QCOMPARE(answers.messages, QStringList{"Load Avery 5160 labels in printer"});
        QCOMPARE(d.documents.size(), 1);
        QVERIFY(d.documents[0].ended);
        const auto& pages = d.documents[0].pages;
        QCOMPARE(pages.size(), labelsPerPage.size());
        // Runs on across the sheets while i starts again on each. With 31 people, the label at i =
        // 0 of the second sheet must be L30.
        int label = 0;
        for (int p = 0; p < pages.size(); ++p) {
            QCOMPARE(pages[p].texts.size(), 4 * labelsPerPage[p]);
            for (int i = 0; i < labelsPerPage[p]; ++i, ++label) {
                // For i = 4 this gives column 1 and row 1, so the first line stands 7.0 right of
                // the grid's corner and 0.7 + 2.6 = 3.3 below it.
                const int column = i % 3, row = i / 3;
                const auto* t = &pages[p].texts[4 * i];
                QCOMPARE(t[1].text, QStringLiteral("F L%1").arg(label, 2, 10, QChar('0')));
                QCOMPARE(t[3].text, QStringLiteral("Town, ST 12345"));
                for (int l = 0; l < 4; ++l) {
                    QVERIFY(test::near(t[l].x, gridX(d) + 7.0 * column));
                    QVERIFY2(test::near(t[l].y, gridY(d) + 0.7 + 2.6 * row + 0.4 * l),
                             qPrintable(test::describe(pages[p])));
                    QCOMPARE(t[l].font, (PrintFont{"Arial", 8, false}));
                }
            }
        }
        QCOMPARE(answers.waitDepth, 0);
    }

    void linesKeepTheirPlaceAndNothingIsTrimmed() {
        test::PeopleFixture f;
        f.add(test::PeopleFixture::Fields{{"LAST_NAME", "Lee "}, {"FIRST_NAME", " Ann"}, {"ZIP", "1"}});
        f.add(test::PeopleFixture::Fields{{"LAST_NAME", "Wu"}, {"COMPANY", "Acme"}, {"ADDR", "1 Main"}});
        ScriptedPrompter answers;
        RecordingDevice d;
        PrintLabels(d, f.databasePath(), QStringLiteral("*"));
        // The first label records only two texts, because its empty company and street print
        // nothing. So t[2] is already the company on the second label. The name at t[0] stands at
        // 0.7 + 0.4 = 1.1, the place of the second line.
        const auto& t = d.documents[0].pages[0].texts;
        // No company: the first line prints nothing and the name stays second.
        QCOMPARE(d.textsOf(0, 0), (QStringList{" Ann Lee ", ",  1", "Acme", " Wu", "1 Main", ",  "}));
        QVERIFY(test::near(t[0].y, gridY(d) + 1.1));
        QVERIFY(test::near(t[2].x, gridX(d) + 7.0));
        QVERIFY(test::near(t[2].y, gridY(d) + 0.7));
    }

    // Each line ends 1.5 mm inside the right edge of its own label, whatever
    // the printer's margin; a short line is not cut at all.
    void linesAreCutAtTheirOwnLabel_data() {
        QTest::addColumn<double>("margin");
        QTest::newRow("1/6 inch margin") << 0.4233;
        QTest::newRow("no margin") << 0.0;
        QTest::newRow("a printer's 5 mm") << 0.5;
    }
    void linesAreCutAtTheirOwnLabel() {
        QFETCH(double, margin);
        test::PeopleFixture f;
        const QString longAddress =
            QStringLiteral("1234 Extraordinarily Long Boulevard Name, Apartment 5678");
        // Three people fill the first row, one in each column, so every column's right edge is
        // tested.
        QList<test::PeopleFixture::Fields> people;
        for (int i = 0; i < 3; ++i)
            people << test::PeopleFixture::Fields{
                {"LAST_NAME", "Lee"}, {"COMPANY", "C"}, {"ADDR", longAddress}};
        f.addAll(people);
        ScriptedPrompter answers;
        RecordingDevice d;
        // Must be set before printing, as the recorded positions depend on it.
        d.margin = margin;
        PrintLabels(d, f.databasePath(), QStringLiteral("*"));
        const auto& t = d.documents[0].pages[0].texts;
        // Three labels of four texts: company, name, street, and a city line that prints its comma
        // and blanks even when its fields are empty.
        QCOMPARE(t.size(), 12);
        for (int column = 0; column < 3; ++column) {
            const RecordedText& address = t[4 * column + 2];
            // The device records the whole text even when it is cut; the cut shows only in room
            // and in the flag.
            QCOMPARE(address.text, longAddress);
            const double labelRight = avery5160::labelLeft(column) + avery5160::kLabelWidth;
            // On the sheet: starts 1.5 mm or more inside, is cut 1.5 mm inside.
            QVERIFY(address.x + margin >= avery5160::labelLeft(column) + avery5160::kInset);
            // room is the width the text may take from x on, so x + margin + room is where it ends
            // on the sheet.
            QVERIFY(test::near(address.x + margin + address.room, labelRight - avery5160::kInset));
            QVERIFY(address.cut);
            QVERIFY(!t[4 * column + 1].cut); // " Lee"
        }
    }

    void onlyTheGroup() {
        test::PeopleFixture f;
        f.add(QStringLiteral("Smith"), QStringLiteral("John"));
        f.add(QStringLiteral("Jones"), QStringLiteral("Mary"));
        ScriptedPrompter answers;
        RecordingDevice d;
        // The group's capitals match the stored "Smith", and Jones is left out. The other tests
        // pass "*", which takes everybody.
        PrintLabels(d, f.databasePath(), QStringLiteral("*SMITH*"));
        QCOMPARE(d.textsOf(0, 0), (QStringList{"John Smith", ",  "}));
    }
};

QTEST_MAIN(TestLabels)
#include "test_labels.moc"
