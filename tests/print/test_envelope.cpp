/*
 * Prints envelopes with PrnEnvel onto a RecordingDevice and checks what was recorded: the text,
 * position and font of the return address and recipient blocks, and the paper settings. A data
 * table feeds blocksAndLines with field values and the return address switch; settings() builds
 * the Settings, and test::shownPerson turns the fields into the boxes that PrnEnvel takes. The
 * other two tests look at the device after a normal and after a failed print, because the paper
 * and orientation left on it apply to the next printout. Each test makes its own device, so no
 * state passes between them.
 */
#include "base/scriptedprompter.h"
#include "print/printouts.h"
#include "printtesting.h"

using namespace tolva;
using namespace tolva::print;
using people::Field;

// The envelope on the recording device.
class TestEnvelope : public QObject {
    Q_OBJECT

    static Settings settings(int printReturnAddress) {
        Settings s;
        s.ownerName = QStringLiteral("Owner Name");
        s.printReturnAddress = printReturnAddress;
        s.returnAddressLine1 = QStringLiteral("2 Side St");
        // The empty line stands between two filled ones, so that a kept gap can be told from lines
        // that closed up.
        s.returnAddressLine2 = QString();
        s.returnAddressLine3 = QStringLiteral("Shelbyville");
        return s;
    }

private slots:
    // Street, state and ZIP are not columns. The test gives every row the same ones, which is why
    // they recur in the expected lines.
    void blocksAndLines_data() {
        QTest::addColumn<int>("printReturnAddress");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QStringList>("returnBlock");
        QTest::addColumn<QStringList>("recipient");
        const QStringList none;
        const QStringList block{"Owner Name", "2 Side St", "Shelbyville"}; // the empty line 2 prints nothing
        QTest::newRow("no return address")
            << 0 << "Ann"
            << "Lee"
            << "Acme"
            << "Springfield" << none << QStringList{"Ann Lee", "Acme", "1 Main St", "Springfield, IL 62701"};
        QTest::newRow("return address, empty line kept")
            << 1 << "Ann"
            << "Lee"
            << "Acme"
            << "Springfield" << block << QStringList{"Ann Lee", "Acme", "1 Main St", "Springfield, IL 62701"};
        QTest::newRow("any value but 0 means yes")
            << 7 << "Ann"
            << "Lee"
            << ""
            << "Springfield" << block << QStringList{"Ann Lee", "1 Main St", "Springfield, IL 62701"};
        // This row and the next pin the limit: a company prints from two characters on.
        QTest::newRow("one-character company left out")
            << 0 << "Ann"
            << "Lee"
            << "A"
            << "Springfield" << none << QStringList{"Ann Lee", "1 Main St", "Springfield, IL 62701"};
        QTest::newRow("two-character company printed")
            << 0 << "Ann"
            << "Lee"
            << "AB"
            << "Springfield" << none << QStringList{"Ann Lee", "AB", "1 Main St", "Springfield, IL 62701"};
        // The blanks after the first name and before the last name go, and one blank joins them: "
        // Ann  " and "  Lee " give " Ann Lee ". The city loses its trailing blanks too.
        QTest::newRow("inner blanks go, outer blanks stay")
            << 0 << " Ann  "
            << "  Lee "
            << ""
            << "Springfield  " << none << QStringList{" Ann Lee ", "1 Main St", "Springfield, IL 62701"};
        // The comma and blank before the state print even without a city.
        QTest::newRow("empty city") << 0 << "Ann"
                                    << "Lee"
                                    << ""
                                    << "" << none << QStringList{"Ann Lee", "1 Main St", ", IL 62701"};
    }
    void blocksAndLines() {
        QFETCH(int, printReturnAddress);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, company);
        QFETCH(QString, city);
        QFETCH(QStringList, returnBlock);
        QFETCH(QStringList, recipient);
        ScriptedPrompter answers;
        RecordingDevice d;
        // Prefix and title are filled but expected in no row, so printing either would break the
        // comparison of the recipient's lines.
        const QStringList boxes = test::shownPerson({{Field::FIRST_NAME, first},
                                                     {Field::LAST_NAME, last},
                                                     {Field::PREFIX, "Dr."},
                                                     {Field::TITLE, "Boss"},
                                                     {Field::COMPANY, company},
                                                     {Field::ADDR, "1 Main St"},
                                                     {Field::CITY, city},
                                                     {Field::STATE, "IL"},
                                                     {Field::ZIP, "62701"}});
        PrnEnvel(d, settings(printReturnAddress), boxes);
        QCOMPARE(d.documents.size(), 1);
        QCOMPARE(d.documents[0].pages.size(), 1);
        const RecordedPage& page = d.documents[0].pages[0];
        QCOMPARE(page.paperSize, paper::kEnvelope10);
        QCOMPARE(page.orientation, paper::kLandscape);
        QVERIFY(page.printable.width() > page.printable.height());
        QStringList returned, to;
        double line = 0;
        double lastY = -1;
        for (const auto& t : page.texts) {
            // The parentheses keep the commas of the braced value from splitting it into several
            // macro arguments.
            QCOMPARE(t.font, (PrintFont{"Arial", 12, false}));
            // The horizontal position alone sorts the texts into the two blocks. Whatever is not
            // at 0.5 must be at 10.
            if (t.x == 0.5) {
                returned << t.text;
                if (lastY >= 0 && line == 0)
                    line = t.y - lastY;
                lastY = t.y;
            } else {
                QCOMPARE(t.x, 10.0);
                to << t.text;
            }
        }
        QCOMPARE(returned, returnBlock);
        QCOMPARE(to, recipient);
        // The comparison above has shown that the recipient's block is not empty, so the search
        // has a line to find.
        const auto first10 =
            std::find_if(page.texts.begin(), page.texts.end(), [](auto& t) { return t.x == 10; });
        QCOMPARE(first10->y, 4.5);
        if (!returnBlock.isEmpty()) {
            // The return block must be recorded before the recipient. With a line spacing of s its
            // texts stand at 0.5, 0.5 + s and 0.5 + 3s.
            QCOMPARE(page.texts[0].y, 0.5);
            // The empty second line keeps its place: line 3 is three lines down.
            QVERIFY(test::near(page.texts[2].y - 0.5, 3 * (page.texts[1].y - 0.5)));
        }
        // The wait state was entered once and has been left again.
        QCOMPARE(answers.waitDepth, 0);
        QCOMPARE(answers.waitCount, 1);
    }

    void letterPortraitHoldsForTheNextPrintout() {
        // The device starts with neither Letter nor portrait, so both can only come from PrnEnvel.
        RecordingDevice d(1200, paper::kA4, paper::kLandscape);
        PrnEnvel(d, settings(0), test::shownPerson({{Field::LAST_NAME, "Lee"}}));
        QCOMPARE(d.paperSize(), paper::kLetter);
        QCOMPARE(d.orientation(), paper::kPortrait);
        // This output opens a second document, which takes the paper and orientation that PrnEnvel
        // left behind.
        d.printText(QStringLiteral("next printout"));
        d.EndDoc();
        QCOMPARE(d.documents[1].pages[0].paperSize, paper::kLetter);
        QCOMPARE(d.documents[1].pages[0].orientation, paper::kPortrait);
        // Paper and orientation were set before the first output.
        QCOMPARE(d.trace.mid(0, 3), (QStringList{"PaperSize 20", "Orientation 2", "Line"}));
    }

    // The settings have to be put back on the error path as well, or the next printout would go
    // out as a landscape envelope.
    void aFailedEnvelopeStillRestoresLetter() {
        RecordingDevice d;
        d.failNextPage = QStringLiteral("out of envelopes");
        QVERIFY_THROWS_EXCEPTION(Error, PrnEnvel(d, settings(1), test::shownPerson({})));
        QCOMPARE(d.paperSize(), paper::kLetter);
        QCOMPARE(d.orientation(), paper::kPortrait);
    }
};

// QTEST_MAIN supplies main(), which runs each private slot, once per row where a _data slot
// exists. The moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestEnvelope)
#include "test_envelope.moc"
