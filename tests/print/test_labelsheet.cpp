#include "base/scriptedprompter.h"
#include "print/avery5160.h"
#include "print/printouts.h"
#include "print/ui/qtprintdevice.h"
#include "printtesting.h"
#include "support/pdfprobe.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QProcess>

using namespace tolva;
using namespace tolva::print;

// The labels as a real PDF, read back with pdftotext -bbox and laid over the
// geometry of a real sheet of Avery 5160 labels; and the alignment test
// sheet, whose outlines are that geometry.
class TestLabelSheet : public QObject {
    Q_OBJECT

    test::TempFolder m_out;

    static double pt(double cm) { return test::cmToPoints(cm); }

    // The PDF that device wrote into buffer, read back.
    QList<test::PdfPage> readBack(const QBuffer& pdf, const QString& name) {
        const QString path = m_out.file(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(pdf.data());
        file.close();
        if (qEnvironmentVariableIsSet("TOLVA_KEEP_PDF"))
            QFile::copy(path, qEnvironmentVariable("TOLVA_KEEP_PDF") + QLatin1Char('/') + name);
        QList<test::PdfPage> pages = test::readPdf(path);
        QFile::remove(path);
        return pages;
    }

private slots:
    // Every word of every label of a full sheet, with lines long and wide
    // enough to run into the next label, stays 1.5 mm inside its own label;
    // an alignment moves every word by just its offsets.
    void everyLineStaysInsideItsLabel_data() {
        QTest::addColumn<double>("alignX"); // mm
        QTest::addColumn<double>("alignY");
        QTest::newRow("no alignment") << 0.0 << 0.0;
        QTest::newRow("+2.0 / -1.5 mm") << 2.0 << -1.5;
    }
    void everyLineStaysInsideItsLabel() {
        QFETCH(double, alignX);
        QFETCH(double, alignY);
        test::PeopleFixture f;
        QList<test::PeopleFixture::Fields> people;
        for (int i = 0; i < 30; ++i)
            people << test::PeopleFixture::Fields{
                {"COMPANY", QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW%1").arg(i)},
                {"FIRST_NAME", QStringLiteral("Label%1").arg(i)},
                {"LAST_NAME", "Gilbertson-Worthington"},
                {"ADDR", "3927 Main St. Extraordinarily Long Boulevard Apt 5678 Rear"},
                {"CITY", "Springfield"},
                {"STATE", "IL"},
                {"ZIP", "62701"}};
        f.addAll(people);
        ScriptedPrompter answers;
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QtPrintDevice device;
        device.setPdfStream(&pdf);
        device.setAlignment(alignX, alignY);
        PrintLabels(device, f.databasePath(), QStringLiteral("*"));
        const QList<test::PdfPage> pages = readBack(pdf, QStringLiteral("labels.pdf"));
        QCOMPARE(pages.size(), 2); // the break right after the 30th label
        QVERIFY(qAbs(pages[0].width - 612) < 1 && qAbs(pages[0].height - 792) < 1);
        const double inset = pt(avery5160::kInset) - 0.01;
        const double dx = pt(alignX / 10), dy = pt(alignY / 10);
        int checked = 0;
        for (const test::PdfWord& w : pages[0].words) {
            const test::PdfWord* word = &w;
            // The label the word is nearest to; any part of it outside that
            // label's insets is a fault.
            const double cx = (w.xMin + w.xMax) / 2 - dx, cy = (w.yMin + w.yMax) / 2 - dy;
            int column = 0, row = 0;
            for (int c = 1; c < 3; ++c)
                if (cx >= pt(avery5160::labelLeft(c)) - pt(0.15))
                    column = c;
            for (int r = 1; r < 10; ++r)
                if (cy >= pt(avery5160::labelTop(r)))
                    row = r;
            const int at = 3 * row + column;
            const double left = pt(avery5160::labelLeft(column)) + dx;
            const double top = pt(avery5160::labelTop(row)) + dy;
            const double right = left + pt(avery5160::kLabelWidth);
            const double bottom = top + pt(avery5160::kLabelHeight);
            const QString where = QStringLiteral("\"%1\" (%2..%3, %4..%5 pt) on label %6 (%7..%8, %9..%10)")
                                      .arg(word->text)
                                      .arg(word->xMin)
                                      .arg(word->xMax)
                                      .arg(word->yMin)
                                      .arg(word->yMax)
                                      .arg(at)
                                      .arg(left)
                                      .arg(right)
                                      .arg(top)
                                      .arg(bottom);
            QVERIFY2(word->xMin >= left + inset && word->xMax <= right - inset, qPrintable(where));
            QVERIFY2(word->yMin >= top + inset && word->yMax <= bottom - inset, qPrintable(where));
            ++checked;
        }
        QVERIFY(checked > 30 * 8);
        // The long lines were cut, not dropped: the street's first words print.
        QVERIFY(pages[0].texts().count(QStringLiteral("3927")) == 30);
        QVERIFY(pages[0].texts().count(QStringLiteral("Rear")) == 0);
    }

    // A name in Chinese prints in a font that has it (found through
    // fontconfig), not as empty boxes of the Latin one.
    void namesInAnyScriptPrint() {
        QProcess fc;
        fc.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=zh"), QStringLiteral("family")});
        QVERIFY(fc.waitForFinished());
        if (fc.readAllStandardOutput().trimmed().isEmpty())
            QSKIP("no font with Chinese is installed (Debian fonts-noto-cjk)");
        test::PeopleFixture f;
        f.add(test::PeopleFixture::Fields{{"LAST_NAME", QStringLiteral("王小明")}, {"FIRST_NAME", "Wang"}});
        ScriptedPrompter answers;
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QtPrintDevice device;
        device.setPdfStream(&pdf);
        PrintLabels(device, f.databasePath(), QStringLiteral("*"));
        const QString path = m_out.file(QStringLiteral("cjk.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf.data());
        file.close();
        const QList<test::PdfPage> pages = test::readPdf(path);
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {path});
        QVERIFY(fonts.waitForFinished());
        const QString used = QString::fromUtf8(fonts.readAllStandardOutput());
        QFile::remove(path);
        QCOMPARE(pages.size(), 1);
        // A glyph shared by a character and its radical may read back as
        // the radical, which is the same character once normalised.
        const QString read =
            pages[0].texts().join(QLatin1Char('|')).normalized(QString::NormalizationForm_KC);
        QVERIFY2(read.contains(QStringLiteral("王小明")), qPrintable(read));
        QVERIFY2(used.contains(QStringLiteral("CJK")), qPrintable(used));
    }

    // The test sheet draws the 30 outlines of the sheet from its corner, and
    // the alignment moves each by its offsets.
    void theTestSheetOutlinesTheLabels_data() {
        QTest::addColumn<double>("alignX");
        QTest::addColumn<double>("alignY");
        QTest::newRow("no alignment") << 0.0 << 0.0;
        QTest::newRow("+2.0 / -1.5 mm") << 2.0 << -1.5;
    }
    void theTestSheetOutlinesTheLabels() {
        QFETCH(double, alignX);
        QFETCH(double, alignY);
        ScriptedPrompter answers;
        RecordingDevice d(1200, paper::kA4); // whatever was in force, the sheet is Letter
        d.setAlignment(alignX, alignY);
        PrintAlignmentSheet(d);
        QCOMPARE(d.documents.size(), 1);
        QVERIFY(d.documents[0].ended);
        const RecordedPage& page = d.documents[0].pages.value(0);
        QCOMPARE(page.paperSize, paper::kLetter);
        QCOMPARE(page.orientation, paper::kPortrait);
        // The moves on the sheet, in cm.
        const double dx = alignX / 10, dy = alignY / 10;
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 3; ++column) {
                const double left = avery5160::labelLeft(column), top = avery5160::labelTop(row);
                const bool outlined =
                    std::any_of(page.lines.begin(), page.lines.end(), [&](const RecordedLine& l) {
                        return test::near(l.x1 + d.margin, left + dx) &&
                               test::near(l.y1 + d.margin, top + dy) &&
                               test::near(l.x2 + d.margin, left + avery5160::kLabelWidth + dx) &&
                               test::near(l.y2 + d.margin, top + dy);
                    });
                QVERIFY2(outlined, qPrintable(QStringLiteral("label %1, %2").arg(row).arg(column)));
            }
        }
        // The ruler: a tick each millimetre along the top, a long one each cm.
        int ticks = 0, cmTicks = 0;
        for (const RecordedLine& l : page.lines) {
            if (test::near(l.x1, l.x2) && test::near(l.y1, dy)) {
                ++ticks;
                cmTicks += test::near(l.y2 - l.y1, 0.5);
            }
        }
        QCOMPARE(ticks, 216 - 5); // 0 to 215 mm, less 0 to 4 under the margin
        QCOMPARE(cmTicks, 21);    // 1 to 21 cm
        QCOMPARE(page.lines.size(), 120 + ticks + (280 - 5));
    }

    // On paper: every mark of the test sheet moves by the offsets, +2.0 mm
    // right and 1.5 mm up here.
    void theTestSheetOnPaperMovesByTheOffsets() {
        ScriptedPrompter answers;
        QList<test::PdfPage> sheets;
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{2.0, -1.5}}) {
            QBuffer pdf;
            pdf.open(QIODevice::WriteOnly);
            QtPrintDevice device;
            device.setPdfStream(&pdf);
            device.setAlignment(x, y);
            PrintAlignmentSheet(device);
            const QList<test::PdfPage> pages = readBack(pdf, QStringLiteral("testsheet.pdf"));
            QCOMPARE(pages.size(), 1);
            sheets << pages[0];
        }
        QVERIFY(qAbs(sheets[0].width - 612) < 1 && qAbs(sheets[0].height - 792) < 1);
        QCOMPARE(sheets[0].words.size(), sheets[1].words.size());
        QVERIFY(sheets[0].words.size() > 21 + 27);
        for (qsizetype i = 0; i < sheets[0].words.size(); ++i) {
            const test::PdfWord& a = sheets[0].words[i];
            const test::PdfWord& b = sheets[1].words[i];
            QCOMPARE(b.text, a.text);
            QVERIFY2(qAbs(b.xMin - a.xMin - pt(0.2)) < 0.1 && qAbs(b.yMin - a.yMin - pt(-0.15)) < 0.1,
                     qPrintable(a.text));
        }
        // The top ruler's 10 cm stands just right of its tick, 10 cm from the
        // sheet's edge.
        const auto ten = std::find_if(sheets[0].words.begin(), sheets[0].words.end(),
                                      [](const test::PdfWord& w) { return w.text == QStringLiteral("10"); });
        QVERIFY(ten != sheets[0].words.end());
        QVERIFY2(qAbs(ten->xMin - pt(10.05)) < 1, qPrintable(QString::number(ten->xMin)));
    }
};

QTEST_MAIN(TestLabelSheet)
#include "test_labelsheet.moc"
