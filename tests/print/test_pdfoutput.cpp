/*
 * Prints the same data twice, once on a RecordingDevice and once through QtPrintDevice into a
 * memory buffer, and requires the PDF to show the recorded words on the same pages at the same
 * places. initTestCase fills one people database that the tests share, and run() sends a named
 * printout to whichever device it is given, so both sides get the same input. The PDF bytes are
 * saved under m_out because they are read back by path. A second test turns a page into pixels to
 * check the cut at the right edge.
 */
#include "base/scriptedprompter.h"
#include "print/printouts.h"
#include "print/printservices.h"
#include "print/ui/qtprintdevice.h"
#include "printtesting.h"
#include "support/pdfprobe.h"
#include "support/peoplefixture.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>

using namespace tolva;
using namespace tolva::print;
using people::Field;

// Each printout through the Qt device to a real PDF, read back with poppler
// and held against the same printout on the recording device.
class TestPdfOutput : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PeopleFixture> m_people;
    // Ann's key in the database, set by initTestCase; the summary needs it to find the people she
    // referred.
    qlonglong m_ann = 0;
    test::TempFolder m_out;

    // The address, phone and notes are given only here and not to the database, so a printout that
    // shows them took them from the boxes.
    QStringList annBoxes() const {
        return test::shownPerson({{Field::ID, QString::number(m_ann)},
                                  {Field::FIRST_NAME, "Ann"},
                                  {Field::LAST_NAME, "Lee"},
                                  {Field::COMPANY, "Acme Widgets"},
                                  {Field::ADDR, "1 Main St"},
                                  {Field::CITY, "Springfield"},
                                  {Field::STATE, "IL"},
                                  {Field::ZIP, "62701"},
                                  {Field::PHONE, "555-1234"},
                                  {Field::NOTES, "Prefers mornings"}});
    }

    // The names must match the rows of samePagesAndPlacesAsTheRecording_data; a new printout needs
    // a branch here and a row there. m_people has to be filled first.
    void run(const QString& printout, PrintDevice& device) {
        const QString db = m_people->databasePath();
        Settings settings;
        settings.ownerName = QStringLiteral("Owner Name");
        settings.printReturnAddress = 1;
        settings.returnAddressLine1 = QStringLiteral("2 Side St");
        if (printout == "summary")
            PrintMe(device, db, qint32(m_ann), annBoxes());
        else if (printout == "envelope")
            PrnEnvel(device, settings, annBoxes());
        else if (printout == "labels")
            PrintLabels(device, db, QStringLiteral("*"));
        else if (printout == "best referrals")
            PrnBestReferal(device, db);
        else if (printout == "telephone list")
            PrintList(device, db, QStringLiteral("*"));
        else
            QFAIL("no such printout");
    }

private slots:
    void initTestCase() {
        m_people = std::make_unique<test::PeopleFixture>();
        m_ann = m_people->add(test::PeopleFixture::Fields{
            {"LAST_NAME", "Lee"}, {"FIRST_NAME", "Ann"}, {"COMPANY", "Acme Widgets"}});
        // 62 people Ann referred (three list pages), each a referrer of one
        // more (53 referrers with Ann: two report pages).
        QList<test::PeopleFixture::Fields> referred;
        // Padding to two digits gives Client00 to Client61, so each name is a distinct word that
        // can be looked for in the PDF.
        for (int i = 0; i < 62; ++i)
            referred << test::PeopleFixture::Fields{
                {"LAST_NAME", QStringLiteral("Client%1").arg(i, 2, 10, QChar('0'))},
                {"FIRST_NAME", "Bo"},
                {"COMPANY", QStringLiteral("Firm%1").arg(i, 2, 10, QChar('0'))},
                {"PHONE", "555-0101"},
                {"HOME_PHONE", "555-0202"},
                {"CITY", "Town"},
                {"REFERRED", m_ann}};
        const QList<qlonglong> ids = m_people->addAll(referred);
        QList<test::PeopleFixture::Fields> second;
        // Only the first 52 of the 62 get a referral of their own; with Ann that makes 53
        // referrers. The database then holds 1 + 62 + 52 = 115 people, and the page counts in the
        // rows below depend on these numbers.
        for (int i = 0; i < 52; ++i)
            second << test::PeopleFixture::Fields{{"LAST_NAME", "Zed"}, {"REFERRED", ids[i]}};
        m_people->addAll(second);
    }

    void samePagesAndPlacesAsTheRecording_data() {
        QTest::addColumn<QString>("printout");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QSizeF>("pageSize"); // points
        // 8.5 by 11 inches at 72 points an inch. The envelope is 9.5 by 4.125 inches, which gives
        // 684 by 297.
        const QSizeF letter(612, 792);
        QTest::newRow("summary: page 2 flows onto a sheet of its own") << "summary" << 4 << letter;
        QTest::newRow("envelope: No. 10 landscape") << "envelope" << 1 << QSizeF(684, 297);
        QTest::newRow("labels") << "labels" << 4 << letter;
        QTest::newRow("best referrals") << "best referrals" << 2 << letter;
        QTest::newRow("telephone list") << "telephone list" << 3 << letter;
    }
    void samePagesAndPlacesAsTheRecording() {
        QFETCH(QString, printout);
        QFETCH(int, pages);
        QFETCH(QSizeF, pageSize);
        ScriptedPrompter answers;
        RecordingDevice recording;
        // 12 points in centimetres, about 0.423. Both devices need the same printable area, or
        // lines and pages would break at different places.
        recording.margin = 12 / 72.0 * 2.54;
        run(printout, recording);
        QCOMPARE(recording.documents.size(), 1);
        const RecordedDocument& doc = recording.documents[0];
        QCOMPARE(doc.pages.size(), pages);

        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QtPrintDevice device;
        device.setPdfStream(&pdf);
        run(printout, device);
        pdf.close();
        const QString path = m_out.file(printout + QStringLiteral(".pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf.data());
        file.close();
        // Keeps a copy to look at by eye. QFile::copy does not overwrite, so a copy from an
        // earlier run stays as it was.
        if (qEnvironmentVariableIsSet("TOLVA_KEEP_PDF"))
            QFile::copy(path, qEnvironmentVariable("TOLVA_KEEP_PDF") + QLatin1Char('/') + printout + ".pdf");

        QString error;
        const QList<test::PdfPage> read = test::readPdf(path, &error);
        QVERIFY2(!read.isEmpty(), qPrintable(error));
        QCOMPARE(read.size(), pages);
        int checked = 0;
        for (int p = 0; p < pages; ++p) {
            QVERIFY(qAbs(read[p].width - pageSize.width()) < 1);
            QVERIFY(qAbs(read[p].height - pageSize.height()) < 1);
            for (const RecordedText& t : doc.pages[p].texts) {
                // Text that opens with a space starts its first word to the right of the recorded
                // x, and blank text has no word to find.
                if (t.text.startsWith(QLatin1Char(' ')) || t.text.trimmed().isEmpty())
                    continue;
                // The PDF is read back word by word while the recording holds whole strings, so
                // only the first word has a known position.
                const QString first = t.text.split(QLatin1Char(' '), Qt::SkipEmptyParts).first();
                // Recorded places count from the printable area and PDF places from the sheet,
                // hence the 12 points. Text at 2.54 cm is expected at 12 + 72 = 84 points.
                const double x = 12 + test::cmToPoints(t.x);
                const double y = 12 + test::cmToPoints(t.y);
                // One millimetre, about 2.83 points, is the slack allowed between a recorded place
                // and the word's box.
                const double mm = 72 / 25.4;
                const bool found =
                    std::any_of(read[p].words.begin(), read[p].words.end(), [&](const auto& w) {
                        return w.text == first && qAbs(w.xMin - x) <= mm && qAbs(w.yMin - y) <= mm;
                    });
                QVERIFY2(found, qPrintable(QStringLiteral("page %1: \"%2\" at %3, %4 pt; the page holds %5")
                                               .arg(p + 1)
                                               .arg(t.text)
                                               .arg(x)
                                               .arg(y)
                                               .arg(read[p].texts().mid(0, 12).join(QLatin1Char('|')))));
                ++checked;
            }
        }
        // Without this the test would pass if every recorded text had been skipped.
        QVERIFY(checked > 0);
        for (const QString& m : answers.messages) // nothing but the labels' request to load them
            QCOMPARE(m, QStringLiteral("Load Avery 5160 labels in printer"));
    }

    void aLongLineIsCutAtTheRightEdge() {
        QStringList boxes = annBoxes();
        // 200 wide letters in one word are far wider than the page and offer no space to break at.
        boxes[Field::NOTES] = QString(200, QLatin1Char('W'));
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QtPrintDevice device;
        device.setPdfStream(&pdf);
        PrintMe(device, m_people->databasePath(), qint32(m_ann), boxes);
        const QString path = m_out.file(QStringLiteral("cut.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf.data());
        file.close();
        // One pixel a point: the printable area ends 12 pixels from the right.
        QProcess render;
        // Needs pdftoppm on the path. With -singlefile the picture is named cut.png, without a
        // page number.
        render.start(QStringLiteral("pdftoppm"), {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile",
                                                  path, m_out.file(QStringLiteral("cut"))});
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
        const QImage page(m_out.file(QStringLiteral("cut.png")));
        // 612 pixels for 612 points confirms the scale that the columns below rely on.
        QCOMPARE(page.width(), 612);
        // Counts pixels darker than middle grey from x0 up to but not including x1, over the full
        // height, so faint smoothing at letter edges is left out.
        const auto darkIn = [&](int x0, int x1) {
            int dark = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = x0; x < x1; ++x)
                    dark += qGray(page.pixel(x, y)) < 128;
            return dark;
        };
        // The printable area ends at 612 - 12 = 600. Columns 598 to 600 are left unchecked, since
        // smoothing may fall on either side of the edge.
        QVERIFY(darkIn(580, 598) > 0); // the W's run up to the edge
        QCOMPARE(darkIn(601, 612), 0); // and no further
    }
};

QTEST_MAIN(TestPdfOutput)
#include "test_pdfoutput.moc"
