/*
 * Checks the look of the printer window, then opens it over an owner window, makes a choice by
 * mouse or keyboard, and checks the effect on the device, the prompter and the owner. The list
 * shows the device's printers first and then the extra entries, each a label with a function to
 * run. All tests but the last use a RecordingDevice, whose printers can be changed while the
 * window is open; the last goes through PrintSession and its own device. Windows become active
 * asynchronously, so the tests wait for focus before they click or type.
 */
#include "base/scriptedprompter.h"
#include "print/recordingdevice.h"
#include "print/ui/frmprinter.h"
#include "print/ui/printsession.h"
#include "printerwindowtesting.h"
#include "support/windowtesting.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>

using namespace tolva;
using namespace tolva::print;

// The printer window, shown offscreen and clicked as a user clicks it.
class TestFrmPrinter : public QObject {
    Q_OBJECT

private slots:
    void looksAsDesigned() {
        RecordingDevice d;
        FrmPrinter w(d);
        QCOMPARE(w.objectName(), QStringLiteral("frmPrinter"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Select Tolva Printer"));
        QCOMPARE(w.size(), QSize(210, 206));
        QCOMPARE(w.minimumSize(), w.maximumSize()); // not resizable
        const Qt::WindowFlags f = w.windowFlags();
        QVERIFY(!(f & Qt::WindowCloseButtonHint));
        QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.palette().color(QPalette::Window), QColor(128, 255, 255));
        QCOMPARE(w.Label1()->text(), QStringLiteral("Select Default Printer"));
        QVERIFY(w.Label1()->font().bold());
        QCOMPARE(w.Label1()->font().pointSizeF(), 9.75);
        QCOMPARE(w.List1()->font().pointSizeF(), 8.25);
        QCOMPARE(w.List1()->palette().color(QPalette::Base), QColor(Qt::white));
        // The list needs its object name as well as its accessor, since findChild searches by that
        // name.
        QVERIFY(w.findChild<QListWidget*>(QStringLiteral("List1")));
    }

    void theListIsRebuiltOnEveryActivate() {
        ScriptedPrompter answers;
        RecordingDevice d;
        d.printers = {QStringLiteral("Laser")};
        QWidget owner;
        // The owner is active before the window opens, so that the test can tell whether
        // activation comes back to it.
        QVERIFY(test::showActive(&owner));
        FrmPrinter w(d, {{QStringLiteral("PDF file"), [] {}}});
        w.openOver(&owner);
        QVERIFY(test::waitForFocusWindow(&w));
        QCOMPARE(w.List1()->count(), 2);
        QCOMPARE(w.List1()->item(0)->text(), QStringLiteral("Laser"));
        QCOMPARE(w.List1()->item(1)->text(), QStringLiteral("PDF file"));
        // The owner is locked while the window is open. It must be enabled again after the choice,
        // or the user could not go on.
        QVERIFY(!owner.isEnabled());
        // Closing is refused: only a name leaves the window.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        test::clickRow(w, 0);
        QVERIFY(w.isHidden());
        QVERIFY(owner.isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        // A printer installed meanwhile shows the next time.
        d.printers << QStringLiteral("Ink");
        w.openOver(&owner);
        // The list is refilled when the window becomes active, which may happen after openOver
        // returns, hence the retrying comparison. Three rows are two printers and the PDF entry.
        QTRY_COMPARE(w.List1()->count(), 3);
        // The table counts printers without the extra entries, so 2 and not 3. Its names are
        // numbered from 1, which puts the second printer at index 2 although its row is 1.
        QCOMPARE(w.table().PrinterCount, qint16(2));
        QCOMPARE(w.table().PrinterNames[2], QStringLiteral("Ink"));
    }

    void clickingANameChoosesIt_data() {
        QTest::addColumn<QStringList>("atClick"); // printers installed at the click
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("extraRan");
        const QStringList both{"Laser", "Ink"};
        QTest::newRow("second printer") << both << 1 << 1 << 1 << QStringList() << false;
        // Row 1 still shows Ink, but only Laser is left at the click. The current printer stays 0
        // and a message takes the place of the beep.
        QTest::newRow("removed after the list was filled")
            << QStringList{"Laser"} << 1 << 0 << 0 << QStringList{"PRINTER SELECTION ERROR:2"} << false;
        // With two printers in rows 0 and 1, row 2 is the extra entry. Its function runs and the
        // current printer stays as it was.
        QTest::newRow("an entry after the printers") << both << 2 << 0 << 1 << QStringList() << true;
    }
    void clickingANameChoosesIt() {
        QFETCH(QStringList, atClick);
        QFETCH(int, row);
        QFETCH(int, current);
        QFETCH(int, beeps);
        QFETCH(QStringList, messages);
        QFETCH(bool, extraRan);
        ScriptedPrompter answers;
        RecordingDevice d;
        d.printers = {QStringLiteral("Laser"), QStringLiteral("Ink")};
        bool ran = false;
        QWidget owner;
        QVERIFY(test::showActive(&owner));
        FrmPrinter w(d, {{QStringLiteral("Preview on screen"), [&] { ran = true; }}});
        QSignalSpy chosen(&w, &FrmPrinter::chosen);
        w.openOver(&owner);
        QVERIFY(test::waitForFocusWindow(&w));
        // Set after the list was filled and before the click, so that the rows shown and the
        // installed printers can differ.
        d.printers = atClick;
        test::clickRow(w, row);
        QCOMPARE(d.current, current);
        QCOMPARE(answers.beeps, beeps);
        QCOMPARE(answers.messages, messages);
        QCOMPARE(ran, extraRan);
        // The signal comes once in every row of the table, even for the removed printer, and the
        // window hides then too.
        QCOMPARE(chosen.count(), 1);
        QVERIFY(w.isHidden());
        QVERIFY(owner.isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(&owner));
    }

    void theKeyboardChoosesToo() {
        ScriptedPrompter answers;
        RecordingDevice d;
        d.printers = {QStringLiteral("Laser"), QStringLiteral("Ink")};
        QWidget owner;
        QVERIFY(test::showActive(&owner));
        FrmPrinter w(d);
        w.openOver(&owner);
        QVERIFY(test::waitForFocusWindow(&w));
        // One step down has to end on row 1, so the first row must already be the current one when
        // the window opens.
        QTest::keyClick(w.List1(), Qt::Key_Down);
        QTest::keyClick(w.List1(), Qt::Key_Return);
        QCOMPARE(d.current, 1);
        QVERIFY(w.isHidden());
        QVERIFY(owner.isEnabled());
    }

    void theProgramsWindowOffersPdfAndPreview() {
        ScriptedPrompter answers;
        PrintSession commands;
        QWidget main;
        QVERIFY(test::showActive(&main));
        commands.changePrinter(&main);
        FrmPrinter& w = commands.printerWindow();
        QVERIFY(test::waitForFocusWindow(&w));
        // The installed printers depend on the machine, so the rows are worked out from their
        // number. With none installed, the PDF entry is row 0 and the preview row 1.
        const QStringList installed = commands.device().installedPrinters();
        QCOMPARE(w.List1()->count(), installed.size() + 2);
        QCOMPARE(w.List1()->item(installed.size())->text(), QStringLiteral("PDF file"));
        QCOMPARE(w.List1()->item(installed.size() + 1)->text(), QStringLiteral("Preview on screen"));
        test::clickRow(w, int(installed.size()));
        QCOMPARE(commands.device().destination(), QtPrintDevice::Destination::PdfFile);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // The reference w from the first opening is used again below, so the session must show the
        // same window object each time.
        commands.changePrinter(&main);
        QVERIFY(test::waitForFocusWindow(&w));
        test::clickRow(w, int(installed.size()) + 1);
        QCOMPARE(commands.device().destination(), QtPrintDevice::Destination::Preview);
        QVERIFY(main.isEnabled());
    }
};

QTEST_MAIN(TestFrmPrinter)
#include "test_frmprinter.moc"
