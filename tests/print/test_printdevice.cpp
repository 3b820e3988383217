/*
 * Pins down how text is placed, paged and cut, how a failed printout ends, and how printers are
 * listed and chosen, using a RecordingDevice in place of a printer. Tests call SetPrinterFont, the
 * device's own print calls or runPrintout, then read back the trace, the cursor and the recorded
 * documents. Expected places are in centimetres and mostly worked out from ResolutionMetrics
 * instead of being fixed numbers. Many tests lean on the empty line that SetPrinterFont prints
 * first: it opens the document and its first page, and uses up one line.
 */
#include "base/scriptedprompter.h"
#include "print/printservices.h"
#include "print/recordingdevice.h"

#include <QFontInfo>
#include <QTest>

using namespace tolva;
using namespace tolva::print;

// The print operations and the set-up step, on the recording device.
class TestPrintDevice : public QObject {
    Q_OBJECT

    static TextMetrics metricsOf(const PrintFont& f) {
        // Results are compared with the device's cursor exactly, without slack, so this must
        // measure just as the RecordingDevice does.
        ResolutionMetrics m(1200);
        return m.metrics(f);
    }

private slots:
    void arialComesFromAFaceWithItsWidths() {
        // QFontInfo tells which face was really found, not which was asked for, so the test fails
        // on a machine without Liberation Sans.
        const QFontInfo info(qtFont({QStringLiteral("Arial"), 12, false}));
        QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
        // Arial 12: a line is a little under half a centimetre.
        const TextMetrics m = metricsOf({QStringLiteral("Arial"), 12, false});
        QVERIFY2(m.lineHeight > 0.45 && m.lineHeight < 0.50, qPrintable(QString::number(m.lineHeight)));
        // Print zones as wide as Arial's: its average character is 904/2048 em.
        const double arialAverage = 904.0 / 2048 * 12 / 72 * 2.54;
        // At 12 points the average is about 0.187 cm. A print zone is 14 of these, about 2.62 cm,
        // so an error here is multiplied by 14 for every zone crossed.
        QVERIFY2(qAbs(m.averageCharWidth - arialAverage) < 0.01 * arialAverage,
                 qPrintable(QString::number(m.averageCharWidth / arialAverage)));
    }

    void setPrinterFontStepsInOrder_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QStringList>("steps");
        // Up to 8 points the size is set on both sides of the typeface; at 12 only after it.
        // "Line" comes first in all rows, so the empty line still uses the font that was set
        // before.
        QTest::newRow("8 points: size before and after the typeface")
            << 8.0 << false
            << QStringList{"Line", "ScaleMode 7", "FontSize 8", "FontName Arial", "FontSize 8", "FontBold 0"};
        QTest::newRow("less than 8 points too")
            << 6.0 << true
            << QStringList{"Line", "ScaleMode 7", "FontSize 6", "FontName Arial", "FontSize 6", "FontBold 1"};
        QTest::newRow("12 points: size only after the typeface")
            << 12.0 << true
            << QStringList{"Line", "ScaleMode 7", "FontName Arial", "FontSize 12", "FontBold 1"};
    }
    void setPrinterFontStepsInOrder() {
        QFETCH(double, size);
        QFETCH(bool, bold);
        QFETCH(QStringList, steps);
        RecordingDevice d;
        SetPrinterFont(d, 7, QStringLiteral("Arial"), size, bold);
        QCOMPARE(d.trace, steps);
        // The extra brackets keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(d.font(), (PrintFont{QStringLiteral("Arial"), size, bold}));
        QCOMPARE(d.scaleMode(), 7);
    }

    void setPrinterFontMovesDownInTheOldFont() {
        RecordingDevice d;
        SetPrinterFont(d, 7, QStringLiteral("Arial"), 8, false);
        d.setCurrentX(3);
        d.setCurrentY(2);
        SetPrinterFont(d, 7, QStringLiteral("Arial"), 12, true);
        QCOMPARE(d.currentX(), 0.0);
        // The move down is one line of the 8 point font from y = 2, although 12 points is set by
        // the same call. Changing the font before the empty line would move the cursor too far.
        QCOMPARE(d.currentY(), 2 + metricsOf({QStringLiteral("Arial"), 8, false}).lineHeight);
        // The empty line began the document and its page.
        QCOMPARE(d.documents.size(), 1);
        QCOMPARE(d.documents[0].pages.size(), 1);
        QVERIFY(d.documents[0].pages[0].texts.isEmpty());
    }

    void tightAndZoneSeparators() {
        RecordingDevice d;
        SetPrinterFont(d, 7, QStringLiteral("Arial"), 12, true);
        const PrintFont font = d.font();
        const double zone = 14 * metricsOf(font).averageCharWidth;
        ResolutionMetrics m(1200);
        d.setCurrentX(1);
        d.setCurrentY(0.5);
        // Texts without zones between them join with no gap, so "X" starts where "Company" ends.
        // zones(n) moves on to a zone edge counted from the zone the text ended in.
        d.printLine(PrintLine().text("Name").zones(3).text("Company").text("X").zones(1).text("Y"));
        const auto& t = d.documents[0].pages[0].texts;
        QCOMPARE(t.size(), 4);
        QCOMPARE(t[0].x, 1.0);
        const double nameEnd = 1 + m.textWidth(font, "Name");
        // Three zones on from the zone in which "Name" ends.
        QVERIFY(nameEnd < zone);
        // "Name" ends in zone 0, so zones(3) leads to the start of zone 3, wherever in zone 0 it
        // ended.
        QCOMPARE(t[1].x, 3 * zone);
        QCOMPARE(t[2].x, 3 * zone + m.textWidth(font, "Company"));
        const double xEnd = t[2].x + m.textWidth(font, "X");
        // The same rule from an unknown zone: an end at 3.4 zones would give floor 3, plus 1, so
        // the text starts at 4 zones. The slack covers rounding in the division.
        QVERIFY(qAbs(t[3].x - (std::floor(xEnd / zone) + 1) * zone) < 1e-9);
        for (const auto& item : t)
            QCOMPARE(item.y, 0.5);
        // Then the next line at the left edge.
        QCOMPARE(d.currentX(), 0.0);
        QCOMPARE(d.currentY(), 0.5 + metricsOf(font).lineHeight);
    }

    void aZoneSeparatorAtAZoneStartStillMoves() {
        RecordingDevice d;
        SetPrinterFont(d, 7, QStringLiteral("Arial"), 12, false);
        const double zone = 14 * metricsOf(d.font()).averageCharWidth;
        d.setCurrentX(0);
        // The cursor stands exactly on the edge of zone 0. The separator must still go on to zone
        // 1 and not take the edge it is on as reached.
        d.printLine(PrintLine().zones(1).text("a"));
        QCOMPARE(d.documents[0].pages[0].texts[0].x, zone);
    }

    void pagesBeginAtTheirFirstOutput() {
        RecordingDevice d(1200, paper::kA4);
        d.printText("one");
        d.NewPage();
        QCOMPARE(d.documents[0].pages.size(), 1); // the next page waits for output
        QCOMPARE(d.currentY(), 0.0);
        // NewPage has only closed the first page, so the new size applies to the page that the
        // empty line opens next; the first keeps A4.
        d.setPaperSize(paper::kLetter);
        d.printEmptyLine();
        d.EndDoc();
        // EndDoc closed the first document, so this text opens a second one without any explicit
        // start.
        d.printText("two");
        d.EndDoc();
        d.EndDoc(); // nothing open: nothing happens
        QCOMPARE(d.documents.size(), 2);
        QCOMPARE(d.documents[0].pages.size(), 2);
        QCOMPARE(d.documents[0].pages[0].paperSize, paper::kA4);
        QCOMPARE(d.documents[0].pages[1].paperSize, paper::kLetter);
        QVERIFY(d.documents[0].pages[1].texts.isEmpty());
        QVERIFY(d.documents[0].ended && d.documents[1].ended);
        QCOMPARE(d.documents[1].pages[0].paperSize, paper::kLetter); // settings last across documents
    }

    void textPastTheRightEdgeIsCut() {
        RecordingDevice d;
        SetPrinterFont(d, 7, QStringLiteral("Arial"), 12, false);
        const double width = d.documents[0].pages[0].printable.width();
        // One centimetre is left, so the text is recorded but marked as cut. Text that starts
        // beyond the edge is not recorded at all, which is why two texts remain out of three.
        d.setCurrentX(width - 1);
        d.printText(QStringLiteral("far too long to fit in one centimetre"));
        d.setCurrentX(width + 1);
        d.printText(QStringLiteral("wholly outside"));
        d.setCurrentX(1);
        d.printText(QStringLiteral("fits"));
        const auto& t = d.documents[0].pages[0].texts;
        QCOMPARE(t.size(), 2);
        QVERIFY(t[0].cut);
        QCOMPARE(t[1].text, QStringLiteral("fits"));
        QVERIFY(!t[1].cut);
    }

    void flowingLinesMoveOnAtTheBottomPlacedLinesDoNot() {
        RecordingDevice d;
        SetPrinterFont(d, 7, QStringLiteral("Arial"), 12, false);
        const double line = metricsOf(d.font()).lineHeight;
        const double height = d.documents[0].pages[0].printable.height();
        // Whole lines that fit on a page. If fit were 50, the loop would print 52 lines: 49 on the
        // first page after the empty line, and 3 on the second, starting at y = 0.
        const int fit = int(height / line);
        for (int i = 0; i < fit + 2; ++i)
            d.printText(QString::number(i));
        // The empty line of SetPrinterFont took the first line.
        QCOMPARE(d.documents[0].pages.size(), 2);
        QCOMPARE(d.documents[0].pages[0].texts.size(), fit - 1);
        QCOMPARE(d.documents[0].pages[1].texts[0].y, 0.0);
        // Only half a line is left below this point. Setting the place by hand switches off the
        // move to a new page, so the text stays on page two.
        d.setCurrentY(height - line / 2);
        d.printText(QStringLiteral("placed"));
        QCOMPARE(d.documents[0].pages.size(), 2);
        QCOMPARE(d.documents[0].pages[1].texts.last().text, QStringLiteral("placed"));
    }

    void aFailedPageIsAbortedNotHandedOn() {
        ScriptedPrompter answers;
        RecordingDevice d;
        d.printers = {QStringLiteral("Office")};
        // Holds for one page only: the second printout below succeeds without clearing it.
        d.failNextPage = QStringLiteral("the printer refused the job");
        const bool ran = runPrintout(d, QString(), [&] {
            // Raised inside the printout on purpose, so that the depth of 0 checked below shows
            // the failure path lowers it again.
            WaitCursor wait;
            d.printText("x");
            d.EndDoc();
        });
        QVERIFY(!ran);
        QCOMPARE(answers.messages,
                 QStringList{"The printout could not be printed\rOffice: the printer refused the job"});
        // The failed document stays in the list as aborted and not ended, and no document is left
        // open. The next printout therefore becomes documents[1].
        QVERIFY(d.documents[0].aborted);
        QVERIFY(!d.documents[0].ended);
        QVERIFY(!d.documentOpen());
        QCOMPARE(answers.waitDepth, 0);
        // The next printout goes through.
        QVERIFY(runPrintout(d, QString(), [&] {
            d.printText("y");
            d.EndDoc();
        }));
        QVERIFY(d.documents[1].ended);
    }

    void listAndChoosePrinters_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("atClick"); // installed when the name is clicked
        QTest::addColumn<int>("Y");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("message");
        const QStringList two{"Laser", "Ink"};
        // Y counts names from 1 and current counts printers from 0, so the second name gives 1.
        QTest::newRow("second name") << two << two << 2 << 1 << QString();
        QTest::newRow("two of the same name: the first")
            << QStringList{"Same", "Other", "Same"} << QStringList{"Same", "Other", "Same"} << 3 << 0
            << QString();
        // The number after the colon is the line that was clicked, not an error code.
        QTest::newRow("letter case counts")
            << two << QStringList{"laser", "Ink"} << 1 << 0 << "PRINTER SELECTION ERROR:1";
        QTest::newRow("removed after the list was filled")
            << two << QStringList{"Laser"} << 2 << 0 << "PRINTER SELECTION ERROR:2";
    }
    void listAndChoosePrinters() {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, atClick);
        QFETCH(int, Y);
        QFETCH(int, current);
        QFETCH(QString, message);
        ScriptedPrompter answers;
        RecordingDevice d;
        d.printers = installed;
        PrinterTable table;
        ListPrinters(table, d);
        QCOMPARE(table.PrinterCount, qint16(installed.size()));
        // Entry 0 stays empty, so that a clicked line can be used directly as the index.
        QVERIFY(table.PrinterNames[0].isEmpty());
        QCOMPARE(table.PrinterNames[1], installed[0]);
        // The printers change after the table was filled, as when one is removed while the window
        // is open. The choice must go by what is installed at the click.
        d.printers = atClick;
        d.current = 0;
        QCOMPARE(listCLICK(table, d, Y), message.isEmpty());
        QCOMPARE(d.current, current);
        // A beep confirms a choice; a failed one shows a message instead and leaves the current
        // printer at 0.
        QCOMPARE(answers.beeps, message.isEmpty() ? 1 : 0);
        QCOMPARE(answers.messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void theTableHoldsTenNames() {
        RecordingDevice d;
        for (int i = 1; i <= 12; ++i)
            d.printers << QStringLiteral("P%1").arg(i);
        PrinterTable table;
        ListPrinters(table, d);
        // Of twelve printers the last two are dropped without an error. With entry 0 unused, the
        // tenth name sits at index 10.
        QCOMPARE(table.PrinterCount, qint16(10));
        QCOMPARE(table.PrinterNames[10], QStringLiteral("P10"));
    }
};

QTEST_MAIN(TestPrintDevice)
#include "test_printdevice.moc"
