/*
 * Prints from a small people file to a PDF and catches the progress window through a hook called
 * when it shows. A static delay decides whether it shows at all: zero brings it up, a minute keeps
 * it away. Delay and hook are shared by all the tests, so they are set and put back around each
 * one. Each printing test first chooses the PDF file and queues the file name as the scripted
 * answer, then prints. Afterwards it looks at the folder, the prompter's wait cursor counts and
 * the pages of the PDF.
 */
#include "base/scriptedprompter.h"
#include "print/ui/frmprintprogress.h"
#include "print/ui/printsession.h"
#include "printtesting.h"
#include "support/pdfprobe.h"
#include "support/peoplefixture.h"
#include "support/windowtesting.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

using namespace tolva;
using namespace tolva::print;

// The progress window of a long printout: it shows with the count, the
// program's windows repaint under it while they take no input, and Cancel
// ends the document unsent.
class TestPrintProgress : public QObject {
    Q_OBJECT

    // A main window that counts its paints.
    class Painted : public QWidget {
    public:
        // Compared before and after a print call; a higher number shows that paint events got
        // through while the call was still running.
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };

    // The data folder is the fixture's own, and the finished PDF is looked for there as well.
    static Settings settingsFor(const QString& folder) {
        Settings s;
        s.ownerName = QStringLiteral("Owner");
        s.dataFolder = folder;
        return s;
    }
    // Hidden files are listed too, so a partial file under a hidden name would be noticed. The
    // people file itself is taken out, which leaves just what a printout wrote.
    static QStringList otherFiles(const QString& folder) {
        QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        out.removeAll(QStringLiteral("roster.mdb"));
        return out;
    }

private slots:
    void init() {
        // The window shows at the first person and refreshes at every one.
        PrintProgress::showAfterMs = 0;
        PrintProgress::refreshMs = 0;
    }
    // Runs even when a QVERIFY has left the test early. The hooks capture locals of the test by
    // reference, so none may stay set for the next one.
    void cleanup() {
        PrintProgress::showAfterMs = 500;
        PrintProgress::refreshMs = 33;
        PrintProgress::onShown = nullptr;
    }

    void cancelRemovesThePdfFile_data() {
        QTest::addColumn<QString>("printout");
        QTest::newRow("labels") << "labels";
        QTest::newRow("telephone list") << "telephone list";
        QTest::newRow("best referrals") << "best referrals";
    }
    void cancelRemovesThePdfFile() {
        QFETCH(QString, printout);
        test::PeopleFixture f;
        // Every printout gets enough people to be still running when Cancel is clicked.
        const QList<qlonglong> ids = test::addNumbered(f, 90, QStringLiteral("P"));
        QList<test::PeopleFixture::Fields> referred;
        // Each of the 90 refers one more person; without them the best referrals would have no
        // referrer to list. The file then holds 180 people.
        for (qlonglong id : ids)
            referred << test::PeopleFixture::Fields{{"LAST_NAME", "R"}, {"REFERRED", id}};
        f.addAll(referred);
        ScriptedPrompter prompter;
        prompter.setNextInput(QStringLiteral("out"));
        Painted main;
        QVERIFY(test::showActive(&main));
        // Read once the window is active, so the paints of showing it are not taken for paints
        // during the printout.
        const int paintsBefore = main.paints;
        PrintSession commands;
        commands.device().choosePdfFile();
        // The hook just records and the checks follow the print call: a QVERIFY inside the lambda
        // would leave only the lambda, not the test.
        bool shown = false, modal = false, keptWithMain = false;
        QString count;
        PrintProgress::onShown = [&](FrmPrintProgress& w) {
            shown = true;
            modal = QApplication::activeModalWidget() == &w;
            // Minimised and restored with the window it blocks.
            keptWithMain = w.windowHandle() && w.windowHandle()->transientParent() == main.windowHandle();
            count = w.countLabel()->text();
            main.update(); // repaints while the printout runs
            // The click happens inside the hook, while the print call is still on the stack, so it
            // cancels a printout that is under way.
            QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        };
        const Settings settings = settingsFor(f.folder());
        if (printout == "labels")
            commands.printLabels(settings, QStringLiteral("*"));
        else if (printout == "telephone list")
            commands.printTelephoneList(settings, QStringLiteral("*"));
        else
            commands.printBestReferrals(settings);
        QVERIFY(shown);
        QVERIFY(modal);
        QVERIFY(keptWithMain);
        QCOMPARE(count, QStringLiteral("1 printed"));
        QVERIFY(main.paints > paintsBefore);
        // Cancelled: no file, not even the partial one, and nothing to tell.
        QCOMPARE(otherFiles(f.folder()), QStringList());
        // Only the labels ask for paper. The other two may have no message at all, and then the
        // loop checks nothing.
        for (const QString& m : prompter.messages)
            QCOMPARE(m, QStringLiteral("Load Avery 5160 labels in printer"));
        // Every wait cursor shown was taken back, on the cancelled path too.
        QCOMPARE(prompter.waitDepth, 0);
        QVERIFY(!commands.device().documentOpen());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The next printout runs as usual.
        PrintProgress::onShown = nullptr;
        // The same session prints again without choosing the PDF file anew, so the choice has to
        // survive the cancel.
        prompter.setNextInput(QStringLiteral("again"));
        commands.printTelephoneList(settings, QStringLiteral("*"));
        QCOMPARE(otherFiles(f.folder()), QStringList{"again.pdf"});
        // 180 people at 52 a page fill three pages with 156 and leave 24 for the fourth.
        QCOMPARE(test::readPdf(f.folder() + QStringLiteral("/again.pdf")).size(), 4);
    }

    // A printout that ends within half a second never shows the window.
    void aShortPrintoutShowsNoWindow() {
        PrintProgress::showAfterMs = 60000;
        test::PeopleFixture f;
        test::addNumbered(f, 40, QStringLiteral("P"));
        ScriptedPrompter prompter;
        prompter.setNextInput(QStringLiteral("out"));
        PrintSession commands;
        commands.device().choosePdfFile();
        bool shown = false;
        PrintProgress::onShown = [&](FrmPrintProgress&) { shown = true; };
        commands.printTelephoneList(settingsFor(f.folder()), QStringLiteral("*"));
        QVERIFY(!shown);
        QCOMPARE(otherFiles(f.folder()), QStringList{"out.pdf"});
    }

    // Under the progress window the telephone list no longer flips the
    // pointer to normal and back at every page.
    void thePointerStaysPutBetweenPages_data() {
        QTest::addColumn<bool>("window");
        QTest::addColumn<int>("waits"); // times the wait cursor is shown
        // Four pages have three changes between them. The wait cursor is shown once at the start
        // and again after each change, 1 + 3 = 4; with the progress window up, the first showing
        // is the only one.
        QTest::newRow("short: a moment of the normal pointer per page") << false << 1 + 3;
        QTest::newRow("long: the progress window shows") << true << 1;
    }
    void thePointerStaysPutBetweenPages() {
        QFETCH(bool, window);
        QFETCH(int, waits);
        PrintProgress::showAfterMs = window ? 0 : 60000;
        test::PeopleFixture f;
        // 3 * 52 + 1 = 157 people fill three pages and put one row on the fourth.
        test::addNumbered(f, 3 * 52 + 1, QStringLiteral("P"));
        ScriptedPrompter prompter;
        prompter.setNextInput(QStringLiteral("out"));
        PrintSession commands;
        commands.device().choosePdfFile();
        bool shown = false;
        PrintProgress::onShown = [&](FrmPrintProgress&) { shown = true; };
        commands.printTelephoneList(settingsFor(f.folder()), QStringLiteral("*"));
        // Checked before the cursor count, which means something only if the window did what the
        // row of data asks for.
        QCOMPARE(shown, window);
        QCOMPARE(prompter.waitCount, waits);
        QCOMPARE(prompter.waitDepth, 0);
        QCOMPARE(test::readPdf(f.folder() + QStringLiteral("/out.pdf")).size(), 4);
    }

    void theWindowHasOnlyATitle() {
        FrmPrintProgress w;
        const Qt::WindowFlags flags = w.windowFlags();
        // This flag turns off the default title bar hints, so just the ones named explicitly
        // count.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
        QCOMPARE(w.windowModality(), Qt::ApplicationModal);
    }
};

// The windows need a QApplication, which this main creates. The .moc include is there because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPrintProgress)
#include "test_printprogress.moc"
