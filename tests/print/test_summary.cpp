/*
 * Prints the summary of one person to a device that records texts, fonts and positions instead of
 * drawing them. The first page comes from the texts of the boxes on screen, the list of referred
 * people from the database, and the ID ties the two together. So a test adds the person to a
 * people file, builds the boxes with the ID it got, prints, and reads the recorded pages back.
 * Page breaks, the order of the rows and the handling of empty fields are checked this way.
 */
#include "base/scriptedprompter.h"
#include "print/printouts.h"
#include "printtesting.h"
#include "support/peoplefixture.h"

using namespace tolva;
using namespace tolva::print;
using people::Field;

// The person summary on the recording device, on a real people file.
class TestSummary : public QObject {
    Q_OBJECT

    static QStringList ann(qlonglong id) {
        // The result is indexed by Field, so a test can overwrite a single box before printing.
        return test::shownPerson({{Field::ID, QString::number(id)},
                                  {Field::PREFIX, "Dr."},
                                  {Field::FIRST_NAME, "Ann"},
                                  {Field::LAST_NAME, "Lee"},
                                  {Field::SUFFIX, "Jr"},
                                  {Field::COMPANY, "Acme"},
                                  {Field::TITLE, "Owner"},
                                  {Field::ADDR, "1 Main St"},
                                  {Field::CITY, "Springfield"},
                                  {Field::STATE, "IL"},
                                  {Field::ZIP, "62701"},
                                  {Field::PHONE, "555-1234"},
                                  {Field::NOTES, "first line\nsecond line"}});
    }

    // Ann and `referred` people she referred, named "Ref nn" with company
    // "Co nn" so the company order is the number order.
    static qlonglong addAnnAndReferred(test::PeopleFixture& f, int referred) {
        // Ann goes in first because the others need her ID in REFERRED.
        const qlonglong id = f.add(QStringLiteral("Lee"), QStringLiteral("Ann"));
        QList<test::PeopleFixture::Fields> list;
        // Two digits keep the text order equal to the number order: "Co 09" sorts before "Co 10",
        // while "Co 9" would sort after it. This holds up to 99 people.
        for (int i = 0; i < referred; ++i)
            list << test::PeopleFixture::Fields{
                {"LAST_NAME", QStringLiteral("Ref %1").arg(i, 2, 10, QChar('0'))},
                {"COMPANY", QStringLiteral("Co %1").arg(i, 2, 10, QChar('0'))},
                {"REFERRED", id}};
        f.addAll(list);
        return id;
    }

private slots:
    // Each entry of rowsPerPage belongs to one heading, not to one sheet. A new heading starts as
    // soon as 61 rows are printed, even with nobody left, so 61 people give {61, 0} and 62 give
    // {61, 1}. The first heading has the first name alone, the following one the full name.
    void pagesByNumberReferred_data() {
        QTest::addColumn<int>("referred");
        QTest::addColumn<QList<int>>("rowsPerPage"); // from page 2 on, rows under the heading
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("nobody") << 0 << QList<int>{0} << QStringList{"No clients referred by Ann"};
        QTest::newRow("one") << 1 << QList<int>{1} << QStringList{"Clients referred by Ann"};
        QTest::newRow("61 fill page 2, page 3 has the heading alone")
            << 61 << QList<int>{61, 0}
            << QStringList{"Clients referred by Ann", "Clients referred by Ann Lee"};
        QTest::newRow("62: one row on page 3")
            << 62 << QList<int>{61, 1}
            << QStringList{"Clients referred by Ann", "Clients referred by Ann Lee"};
    }
    void pagesByNumberReferred() {
        QFETCH(int, referred);
        QFETCH(QList<int>, rowsPerPage);
        QFETCH(QStringList, headings);
        test::PeopleFixture f;
        const qlonglong id = addAnnAndReferred(f, referred);
        ScriptedPrompter answers;
        RecordingDevice d;
        PrintMe(d, f.databasePath(), qint32(id), ann(id));
        QCOMPARE(d.documents.size(), 1);
        const RecordedDocument& doc = d.documents[0];
        QVERIFY(doc.ended);
        // Every NewPage starts a heading; 61 rows of 12 points are more than
        // a Letter page holds, so a list page flows onto a sheet of its own.
        QList<int> rowsUnderHeading;
        QStringList seenHeadings;
        // Runs on across pages: the number the next row must carry, and at the end the count of
        // all rows.
        int next = 0;
        // Page 0 is the person's own page, so the list is looked for from page 1 on.
        for (int p = 1; p < doc.pages.size(); ++p) {
            const auto& texts = doc.pages[p].texts;
            for (int r = 0; r < texts.size(); ++r) {
                // Bold tells a heading from a row. A sheet that merely continues a list has no
                // bold text, so its rows are added to the heading before it.
                if (texts[r].font.bold) {
                    seenHeadings << texts[r].text;
                    rowsUnderHeading << 0;
                    // A heading is the first text of its page; none may turn up in the middle of a
                    // sheet.
                    QCOMPARE(r, 0);
                    // An empty line (Arial 12), then the heading.
                    QVERIFY(texts[r].y > 0.4 && texts[r].y < 0.5);
                    continue;
                }
                // A single arg fills both places of %1, so the row for number 5 reads "Ref 05 of
                // Co 05".
                QCOMPARE(texts[r].text, QStringLiteral("Ref %1 of Co %1").arg(next++, 2, 10, QChar('0')));
                QCOMPARE(texts[r].x, 0.0);
                // 0.47 is about one line of this font, so the bottom of the text is checked and
                // not just its top.
                QVERIFY(texts[r].y + 0.47 <= doc.pages[p].printable.height());
                ++rowsUnderHeading.last();
            }
        }
        QCOMPARE(rowsUnderHeading, rowsPerPage);
        QCOMPARE(seenHeadings, headings);
        QCOMPARE(next, referred);
        QCOMPARE(answers.waitDepth, 0);
        // The wait cursor is shown once for the whole summary, however many pages it has.
        QCOMPARE(answers.waitCount, 1);
    }

    // The file holds only the last name, yet company, address and telephone are printed: the first
    // page is made from the boxes, not from the record.
    void firstPageFromTheBoxes() {
        test::PeopleFixture f;
        const qlonglong id = f.add(QStringLiteral("Lee"));
        RecordingDevice d;
        QStringList boxes = ann(id);
        boxes[Field::PREFIX] = QString(); // an empty prefix leaves its blank
        PrintMe(d, f.databasePath(), qint32(id), boxes);
        const RecordedPage& page = d.documents[0].pages[0];
        // The name line is three texts: the prefix with its blank, the first name with its blank,
        // then last name and suffix. Empty numbers still print their labels. The checks below go
        // by these positions: 3 is the company, 4 the title, 5 the address, 11 and 12 the notes.
        QCOMPARE(d.textsOf(0, 0), (QStringList{" ", "Ann ", "Lee Jr", "Acme", "Owner", "1 Main St",
                                               "Springfield, IL 62701", "Phone:  555-1234", "Fax:    ",
                                               "Home:   ", "E-mail: ", "first line", "second line"}));
        // The name line is bold and follows the empty line of the font before.
        QVERIFY(page.texts[0].font.bold && page.texts[2].font.bold);
        QCOMPARE(page.texts[0].x, 0.0);
        // Each part of the name starts further right than the one before, so they share a line
        // without overprinting.
        QVERIFY(page.texts[1].x > 0 && page.texts[2].x > page.texts[1].x);
        QVERIFY(!page.texts[3].font.bold);
        QCOMPARE(page.texts[3].font.size, 12.0);
        QCOMPARE(page.texts[3].font.name, QStringLiteral("Arial"));
        // Company and title are neighbouring lines, so their distance serves as the measure of one
        // line for the checks below.
        const double line = page.texts[4].y - page.texts[3].y;
        QVERIFY(line > 0.45 && line < 0.5);
        // Empty lines keep their place: title, empty, address.
        QVERIFY(test::near(page.texts[5].y - page.texts[4].y, 2 * line));
        // The two lines of the notes, one after the other.
        QVERIFY(test::near(page.texts[12].y - page.texts[11].y, line));
    }

    void rowsOrderedByCompanyWithOrWithoutOne() {
        test::PeopleFixture f;
        const qlonglong id = f.add(QStringLiteral("Lee"), QStringLiteral("Ann"));
        // Zoe has blanks before her name, Yul has no company, Xu has an empty one, and Other names
        // a different referrer and must not be listed. Yul and Xu are printed without "of"; then
        // Alpha comes before Beta although it was added later.
        f.addAll(QList<test::PeopleFixture::Fields>{
            {{"LAST_NAME", "Zed"}, {"FIRST_NAME", "  Zoe"}, {"COMPANY", "Beta"}, {"REFERRED", id}},
            {{"LAST_NAME", "Young"}, {"FIRST_NAME", "Yul"}, {"REFERRED", id}},
            {{"LAST_NAME", "Xu"}, {"COMPANY", ""}, {"REFERRED", id}},
            {{"LAST_NAME", "Wu"}, {"FIRST_NAME", "Wei"}, {"COMPANY", "Alpha"}, {"REFERRED", id}},
            {{"LAST_NAME", "Other"}, {"COMPANY", "Gamma"}, {"REFERRED", id + 100}},
        });
        RecordingDevice d;
        PrintMe(d, f.databasePath(), qint32(id), ann(id));
        // Null companies sort first; blanks around the name are removed.
        QCOMPARE(d.textsOf(0, 1), (QStringList{"Clients referred by Ann", "Yul Young", "Xu",
                                               "Wei Wu of Alpha", "Zoe Zed of Beta"}));
    }

    void noPersonShownPrintsNothing_data() {
        QTest::addColumn<QString>("idText");
        QTest::newRow("empty ID box") << QString();
        QTest::newRow("not a number") << QStringLiteral("new");
    }
    // The ID is read from the box text alone, so neither a people file nor a device is needed.
    void noPersonShownPrintsNothing() {
        QFETCH(QString, idText);
        ScriptedPrompter answers;
        QStringList boxes = ann(0);
        boxes[Field::ID] = idText;
        // No ID gives nullopt and one message to the user, so the caller has nothing to print. A
        // number, as below, comes back as the ID.
        QCOMPARE(personToPrint(boxes), std::nullopt);
        QCOMPARE(answers.messages, QStringList{"There is no person to print."});
        boxes[Field::ID] = QStringLiteral("12");
        QCOMPARE(personToPrint(boxes), std::optional<qint32>(12));
    }

    void longNotesFlowOntoAnotherPage() {
        test::PeopleFixture f;
        const qlonglong id = f.add(QStringLiteral("Lee"));
        QStringList boxes = ann(id);
        QStringList notes;
        // The notes alone take 80 lines, more than the 61 rows that already overflow a page.
        for (int i = 0; i < 80; ++i)
            notes << QStringLiteral("note %1").arg(i);
        boxes[Field::NOTES] = notes.join(QLatin1Char('\n'));
        RecordingDevice d;
        PrintMe(d, f.databasePath(), qint32(id), boxes);
        const RecordedDocument& doc = d.documents[0];
        // Page 1 flows onto a second page; the list follows on a third.
        QCOMPARE(doc.pages.size(), 3);
        // A continued page begins at the very top, without the empty line that stands above a
        // heading.
        QCOMPARE(doc.pages[1].texts[0].y, 0.0);
        QVERIFY(doc.pages[1].texts[0].text.startsWith(QStringLiteral("note ")));
        QCOMPARE(doc.pages[2].texts[0].text, QStringLiteral("No clients referred by Ann"));
        // Every text on all three pages has to fit whole, so no line may be cut at the bottom
        // where the notes break.
        for (const auto& page : doc.pages)
            for (const auto& t : page.texts)
                QVERIFY2(t.y + 0.47 <= page.printable.height(), qPrintable(t.text));
    }
};

QTEST_MAIN(TestSummary)
#include "test_summary.moc"
