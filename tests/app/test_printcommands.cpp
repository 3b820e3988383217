/*
 * Chooses "PDF file" in the printer window, runs each printing command of the main window and
 * reads the finished PDF back to check its words and page width. The printer has to be chosen
 * before a command is run, and the file name queued before it too, since the command asks for it
 * while it runs. The people, the keyword and an unsaved company are the same for each row, so the
 * rows differ only in the control used and what its page must show.
 */
#include "print/printerwindowtesting.h"
#include "print/ui/frmprinter.h"
#include "support/mainwindowrig.h"
#include "support/pdfprobe.h"

#include <QAction>
#include <QListWidget>

using namespace tolva;

// The printing menu items of the real main window, with "PDF file" chosen in
// the printer window as a user chooses it.
class TestPrintCommands : public QObject {
    Q_OBJECT

    static print::FrmPrinter* printerWindow() {
        // The printer window is found among the application's top-level windows by its type; null
        // means that none is loaded, which the caller checks.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<print::FrmPrinter*>(w))
                return p;
        return nullptr;
    }

    // Options > Change Default printer, then a click on `entry`.
    static void choose(test::MainWindowRig& rig, const QString& entry) {
        // The main window is disabled while the printer window shows and usable again once an
        // entry is clicked. The last wait matters because the test goes on to type and click in
        // the main window.
        rig.w().menuItem("mchdef")->trigger();
        print::FrmPrinter* window = printerWindow();
        QVERIFY(window);
        QVERIFY(test::waitForFocusWindow(window));
        QVERIFY(!rig.w().isEnabled());
        QVERIFY(test::clickEntry(*window, entry));
        QVERIFY(window->isHidden());
        QVERIFY(rig.w().isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(rig.application.mainWindow()));
    }

private slots:
    void eachMenuItemPrints_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("present"); // words on the first page
        QTest::addColumn<QStringList>("absent");
        // At 72 points to the inch, 612 is a page 8.5 inches wide and 684 an envelope 9.5 inches
        // wide.
        QTest::addColumn<double>("width"); // points
        QTest::newRow("summary") << "prninfo" << QStringList{"Ann", "Smith", "Typed"} << QStringList{}
                                 << 612.0;
        QTest::newRow("envelope from the menu")
            << "mprnenv" << QStringList{"Ann", "Typed"} << QStringList{} << 684.0;
        QTest::newRow("envelope from Picture1")
            << "Picture1" << QStringList{"Ann", "Smith"} << QStringList{} << 684.0;
        QTest::newRow("labels: the word typed without Enter")
            << "mlabs" << QStringList{"Smith", "Smithson"} << QStringList{"Young"} << 612.0;
        QTest::newRow("telephone list: the word typed without Enter")
            << "mprntele" << QStringList{"Name:", "Smith"} << QStringList{"Young"} << 612.0;
        // The 1 is Ann Smith's count: Smithson is stored with her id in REFERRED.
        QTest::newRow("best referrals")
            << "mprefs" << QStringList{"#Referrals", "Smith", "1"} << QStringList{} << 612.0;
        // Words are compared singly, so a heading of several words is listed as separate entries.
        // Young referred nobody and must not appear.
        QTest::newRow("best referrals in all")
            << "mprefsall" << QStringList{"Direct", "In", "all", "Smith", "1"} << QStringList{"Young"}
            << 612.0;
    }
    void eachMenuItemPrints() {
        QFETCH(QString, control);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QFETCH(double, width);
        test::MainWindowRig rig;
        // The id is kept so that the next person can name Ann as the one who referred them.
        const qint64 ann = rig.people.add("Smith", "Ann");
        rig.people.add({{people::LAST_NAME, "Smithson"}, {people::REFERRED, ann}});
        rig.people.add("Young", "Bo");
        QVERIFY(rig.open());
        choose(rig, QStringLiteral("PDF file"));
        QCOMPARE(rig.prompter.beeps, 1);
        rig.w().Picture5_Click(); // the keyword row shows
        // Set without Enter, so the commands that print a group must take up the word themselves:
        // Smith and Smithson stay, Young drops out.
        rig.w().TolvaBox()->setText("smith");
        rig.box(5)->setText("Typed"); // a company typed and not stored
        // The control's name doubles as the file name, so "mlabs" ends up as mlabs.pdf in the data
        // folder.
        rig.prompter.setNextInput(control);
        if (control == "Picture1")
            QTest::mouseClick(rig.w().Picture(1), Qt::LeftButton);
        else
            rig.w().menuItem(control)->trigger();
        // The reminder to load labels is the one message allowed; a command that says nothing
        // passes too.
        for (const QString& m : rig.prompter.messages)
            QCOMPARE(m, QStringLiteral("Load Avery 5160 labels in printer"));
        QCOMPARE(rig.prompter.inputPrompts, QStringList{"Enter filename for PDF file"});
        const QString pdf = rig.people.folder() + QLatin1Char('/') + control + QStringLiteral(".pdf");
        QString error;
        const auto pages = test::readPdf(pdf, &error);
        QVERIFY2(!pages.isEmpty(), qPrintable(error));
        // Less than one point of difference is accepted, which leaves room for rounding in the
        // PDF.
        QVERIFY(qAbs(pages[0].width - width) < 1);
        QStringList words;
        // Words are gathered from all pages, so an absent word has to be missing from the whole
        // document.
        for (const auto& page : pages)
            words += page.texts();
        for (const QString& w : present)
            QVERIFY2(words.contains(w), qPrintable(w + " missing from " + words.join('|')));
        for (const QString& w : absent)
            QVERIFY2(!words.contains(w), qPrintable(w));
        // Each wait cursor the command set must have been taken back by its end.
        QCOMPARE(rig.prompter.waitDepth, 0);
    }

    void theSummaryWithNobodyShown() {
        test::MainWindowRig rig;
        QVERIFY(rig.open()); // an empty table: a blank new person
        choose(rig, QStringLiteral("PDF file"));
        // An empty id is what makes the window count as showing nobody. The refusal comes before
        // the file name is asked for, so no answer is queued.
        rig.w().IDtxt()->clear();
        rig.w().menuItem("prninfo")->trigger();
        QCOMPARE(rig.prompter.messages, QStringList{"There is no person to print."});
        QCOMPARE(rig.prompter.inputPrompts, QStringList());
    }
};

QTEST_MAIN(TestPrintCommands)
#include "test_printcommands.moc"
