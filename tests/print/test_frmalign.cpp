/*
 * Drives the alignment window that PrintSession opens and checks which offsets reach the caller
 * and the paper. The first test changes the boxes, leaves by OK or Cancel, and counts the calls of
 * the function given to changeAlignment. The second clicks the test button while the session's
 * device writes a PDF into memory, then reads the words and their positions back from a temporary
 * file.
 */
#include "base/scriptedprompter.h"
#include "print/ui/printsession.h"
#include "support/pdfprobe.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

using namespace tolva;
using namespace tolva::print;

// The printer alignment window: the offsets it starts with, their range,
// the test sheet it prints with the offsets shown, and OK and Cancel.
class TestFrmAlign : public QObject {
    Q_OBJECT

private slots:
    void offsetsAreKeptOnlyOnOK_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void offsetsAreKeptOnlyOnOK() {
        QFETCH(bool, ok);
        ScriptedPrompter prompter;
        PrintSession commands;
        Settings settings;
        settings.alignX = 1.0;
        settings.alignY = -0.5;
        // A count rather than a flag, so that a second call on OK would be noticed too.
        int saved = 0;
        double savedX = 0, savedY = 0;
        commands.changeAlignment(settings, [&](double x, double y) {
            ++saved;
            savedX = x;
            savedY = y;
        });
        FrmAlign* w = commands.alignmentWindow();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->txtAcross()->value(), 1.0);
        QCOMPARE(w->txtDown()->value(), -0.5);
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // -10.0 to +10.0 in tenths.
        w->txtAcross()->setValue(12.34);
        QCOMPARE(w->txtAcross()->value(), 10.0);
        // The box keeps one decimal, so 2.04 becomes 2.0, and that rounded value is what the
        // callback must receive on OK.
        w->txtAcross()->setValue(2.04);
        QCOMPARE(w->txtAcross()->value(), 2.0);
        w->txtDown()->setValue(-1.5);
        QTest::mouseClick(ok ? w->cmdOK() : w->cmdCancel(), Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(saved, ok ? 1 : 0);
        if (ok) {
            QCOMPARE(savedX, 2.0);
            QCOMPARE(savedY, -1.5);
        }
    }

    // The test sheet prints on the current printer with the offsets in the
    // boxes, before they are kept.
    void theTestSheetUsesTheOffsetsShown() {
        ScriptedPrompter prompter;
        PrintSession commands;
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        // Sends the output to memory instead of a printer, so it has to come before the click on
        // the test button.
        commands.device().setPdfStream(&pdf);
        Settings settings;
        // The callback drops its values and the window is never confirmed, so the shift measured
        // below can only come from the boxes.
        commands.changeAlignment(settings, [](double, double) {});
        FrmAlign* w = commands.alignmentWindow();
        w->txtAcross()->setValue(2.0);
        w->txtDown()->setValue(-1.5);
        QTest::mouseClick(w->cmdTest(), Qt::LeftButton);
        QCOMPARE(prompter.messages, QStringList());
        test::TempFolder out;
        QFile file(out.file(QStringLiteral("sheet.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf.data());
        // readPdf opens the file by name, so the data must be flushed to disk first.
        file.close();
        const QList<test::PdfPage> pages = test::readPdf(file.fileName());
        QFile::remove(file.fileName());
        QCOMPARE(pages.size(), 1);
        // The 10 of the ruler is the mark to measure. An offset of 2.0 mm is 0.2 cm, so it should
        // start at 10.25 cm, about 290.6 points, give or take one point.
        const auto ten =
            std::find_if(pages[0].words.begin(), pages[0].words.end(),
                         [](const test::PdfWord& word) { return word.text == QStringLiteral("10"); });
        QVERIFY(ten != pages[0].words.end());
        // 10 cm from the sheet's edge, 2 mm further right.
        QVERIFY2(qAbs(ten->xMin - test::cmToPoints(10.05 + 0.2)) < 1, qPrintable(QString::number(ten->xMin)));
        // The window stays for the next try.
        QVERIFY(w->isVisible());
    }
};

QTEST_MAIN(TestFrmAlign)
#include "test_frmalign.moc"
