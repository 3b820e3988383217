/*
 * Takes a PrintSession from the choice of output to a finished or failed printout, and checks both
 * the files left on disk and what the user was asked and told. A test queues its answers in a
 * ScriptedPrompter, picks the PDF file, the preview or a stream on commands.device(), and then
 * calls one print command. Afterwards the prompter holds the prompts, messages and wait cursor
 * depth to compare. Answers and output must be set before the print command, because the file name
 * is asked for during that call.
 */
#include "base/scriptedprompter.h"
#include "print/ui/printsession.h"
#include "printtesting.h"
#include "store/filesizelimit.h"
#include "support/pdfprobe.h"
#include "support/peoplefixture.h"

#include <QBuffer>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

using namespace tolva;
using namespace tolva::print;

// The "PDF file" and "Preview on screen" entries of the printer window, and
// what the user is told when a printout cannot be finished.
class TestPdfFile : public QObject {
    Q_OBJECT

    static const inline QString kPrompt = QStringLiteral("Enter filename for PDF file");

    // Relative PDF names land in dataFolder too, so a fixture's folder given here holds both the
    // database and the printout.
    static Settings settingsFor(const QString& folder) {
        Settings s;
        s.ownerName = QStringLiteral("Owner");
        s.dataFolder = folder;
        return s;
    }
    static void addPeople(test::PeopleFixture& f, int n) {
        test::addNumbered(f, n, QStringLiteral("P"), {{"PHONE", "555-0100"}});
    }
    // Files in folder other than the people database.
    static QStringList otherFiles(const QString& folder) {
        // Hidden files count, so a temporary file left behind fails the comparison. Folders are
        // not listed, so sub.dir does not disturb it.
        QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        out.removeAll(QStringLiteral("roster.mdb"));
        return out;
    }

private slots:
    void fileNames_data() {
        QTest::addColumn<QList<std::optional<QString>>>("answers");
        QTest::addColumn<QString>("written"); // relative to the data folder; empty: nothing
        // One entry for each answer used up, so the list also fixes how often the user is asked.
        QTest::addColumn<QStringList>("prompts");
        using Answers = QList<std::optional<QString>>;
        // A refused name brings the same question back with the complaint in front, parted by a
        // carriage return.
        const QString bad = QStringLiteral("Bad file name\r") + kPrompt;
        QTest::newRow("no full stop: .pdf added, in the data folder")
            << Answers{"list"} << "list.pdf" << QStringList{kPrompt};
        QTest::newRow("a full stop: kept") << Answers{"list.v2"} << "list.v2" << QStringList{kPrompt};
        QTest::newRow("empty answer: nothing") << Answers{""} << "" << QStringList{kPrompt};
        QTest::newRow("cancel: nothing") << Answers{std::nullopt} << "" << QStringList{kPrompt};
        QTest::newRow("a folder that does not exist: asked again")
            << Answers{"no/such/folder/x", "ok"} << "ok.pdf" << QStringList{kPrompt, bad};
        // The second answer reaches the database through another folder and in other letter case,
        // so comparing the typed text with the file name would not be enough to refuse it.
        QTest::newRow("the data file: asked again")
            << Answers{"roster.mdb", "sub.dir/../ROSTER.MDB", "tolva.ini", "ok"} << "ok.pdf"
            << QStringList{kPrompt, bad, bad, bad};
        QTest::newRow("a folder's name: asked again, then cancelled")
            << Answers{"sub.dir", std::nullopt} << "" << QStringList{kPrompt, bad};
    }
    void fileNames() {
        QFETCH(QList<std::optional<QString>>, answers);
        QFETCH(QString, written);
        QFETCH(QStringList, prompts);
        test::PeopleFixture f;
        addPeople(f, 3);
        // Two rows need this folder. Its name has a full stop, so no .pdf is added and the answer
        // names the folder itself.
        QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("sub.dir")));
        ScriptedPrompter prompter;
        for (const auto& a : answers)
            prompter.setNextInput(a);
        PrintSession commands;
        commands.device().choosePdfFile();
        commands.printTelephoneList(settingsFor(f.folder()), QStringLiteral("*"));
        QCOMPARE(prompter.inputPrompts, prompts);
        QCOMPARE(prompter.inputTitles.first(), QStringLiteral("Tolva"));
        QCOMPARE(prompter.messages, QStringList());
        QCOMPARE(prompter.waitDepth, 0);
        if (written.isEmpty()) {
            QCOMPARE(otherFiles(f.folder()), QStringList());
            return;
        }
        QCOMPARE(otherFiles(f.folder()), QStringList{written});
        const auto pages = test::readPdf(f.folder() + QLatin1Char('/') + written);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].texts().contains(QStringLiteral("P02")));
    }

    void aFileThatCannotBeFinishedLeavesTheOldOne_data() {
        QTest::addColumn<bool>("removeFolder"); // else the disk is full
        QTest::newRow("disk full") << false;
        QTest::newRow("folder removed between pages") << true;
    }
    void aFileThatCannotBeFinishedLeavesTheOldOne() {
        QFETCH(bool, removeFolder);
        test::PeopleFixture f;
        addPeople(f, 120); // three pages
        test::TempFolder out;
        // The folder to be removed is a subfolder, so that out itself survives for the listing in
        // the failure text below.
        const QString target = removeFolder ? out.path() + QStringLiteral("/gone/list.pdf")
                                            : out.path() + QStringLiteral("/list.pdf");
        QVERIFY(QDir(out.path()).mkpath(QStringLiteral("gone")));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        ScriptedPrompter prompter;
        prompter.setNextInput(target);
        PrintSession commands;
        commands.device().choosePdfFile();
        // Held in an optional so that the limit starts only after the old file is written and can
        // be lifted before the results are checked.
        std::optional<test::FileSizeLimit> full;
        // The timer fires only when the event loop runs, which has to happen inside the print
        // call. If printing stopped handling events between pages, the folder would still be there
        // and no message would come.
        if (removeFolder)
            QTimer::singleShot(0, [&] { QDir(out.path() + QStringLiteral("/gone")).removeRecursively(); });
        else
            full.emplace(1024);
        commands.printTelephoneList(settingsFor(f.folder()), QStringLiteral("*"));
        full.reset();
        QVERIFY2(prompter.messages.size() == 1,
                 qPrintable(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).join(',') + " " +
                            QString::number(QFileInfo(target).size())));
        // The message gives the heading, a carriage return, the full path and the reason. Only the
        // start is compared, so more detail may follow.
        QVERIFY2(prompter.messages[0].startsWith(QStringLiteral("The printout could not be printed\r") +
                                                 target + QStringLiteral(": the file could not be written")),
                 qPrintable(prompter.messages[0]));
        QCOMPARE(prompter.waitDepth, 0);
        if (!removeFolder) {
            // The three old bytes must still be there, and list.pdf must be the only file, so the
            // failed attempt may leave no partial file beside it.
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
            QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.pdf"});
        } else {
            // The printout must not bring the removed folder back just to have somewhere to write.
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    void thePreviewShowsThePages() {
        test::PeopleFixture f;
        addPeople(f, 53);
        ScriptedPrompter prompter;
        PrintSession commands;
        commands.device().choosePreview();
        int shownPages = -1;
        bool waitCursorGone = false;
        // The wait cursor has to be gone by the time the dialog is handed over, or the user would
        // face a preview under a busy pointer.
        commands.device().onPreview = [&](QPrintPreviewDialog& dialog) {
            waitCursorGone = prompter.waitDepth == 0;
            // The zero timer runs once the dialog handles events. It waits for the preview to lay
            // out its pages, then closes the dialog, without which the print call would not
            // return. If no pages appear, shownPages stays -1 and the comparison fails.
            QTimer::singleShot(0, &dialog, [&] {
                auto* widget = dialog.findChild<QPrintPreviewWidget*>();
                if (widget && QTest::qWaitFor([&] { return widget->pageCount() > 0; }))
                    shownPages = widget->pageCount();
                dialog.reject();
            });
        };
        commands.printTelephoneList(settingsFor(f.folder()), QStringLiteral("*"));
        QCOMPARE(shownPages, 2);
        QVERIFY(waitCursorGone);
        QCOMPARE(prompter.messages, QStringList());
        QCOMPARE(otherFiles(f.folder()), QStringList());
    }

    void aMissingDatabaseIsAMessageNotACrash() {
        test::TempFolder empty;
        ScriptedPrompter prompter;
        PrintSession commands;
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        commands.device().setPdfStream(&pdf);
        // The folder holds no database, so the failure has to come before a single byte reaches
        // the stream.
        commands.printBestReferrals(settingsFor(empty.path()));
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.messages[0].startsWith(QStringLiteral("The printout could not be printed\r")));
        QCOMPARE(prompter.waitDepth, 0);
        QVERIFY(pdf.data().isEmpty());
    }

    void noPersonShownAsksForNoFile() {
        ScriptedPrompter prompter;
        PrintSession commands;
        commands.device().choosePdfFile();
        // No file name is queued because the check for a person must come before the question; the
        // folder does not matter either.
        commands.printSummary(settingsFor(QStringLiteral("/nowhere")), test::shownPerson({}));
        QCOMPARE(prompter.messages, QStringList{"There is no person to print."});
        QCOMPARE(prompter.inputPrompts, QStringList());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included at the end.
QTEST_MAIN(TestPdfFile)
#include "test_pdffile.moc"
