#include "base/scriptedprompter.h"
#include "print/ui/printcommands.h"
#include "printerwindowtesting.h"
#include "support/pdfprobe.h"
#include "support/peoplefixture.h"
#include "support/windowtesting.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <pwd.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::print;

// One real printer: the CUPS PDF printer, chosen in the printer window like
// any printer, gets the telephone list as a job and writes it as a PDF.
class TestCupsPrinter : public QObject {
    Q_OBJECT

    QString m_queue;

    // Where the CUPS PDF printer puts the jobs of this user: its Out folder,
    // ${HOME} being the user's home in the password database.
    static QString outputFolder() {
        const passwd* pw = getpwuid(getuid());
        const QString home = pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath();
        QString out = QStringLiteral("${HOME}/PDF");
        QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
        if (conf.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : conf.readAll().split('\n'))
                if (line.startsWith("Out "))
                    out = QString::fromLocal8Bit(line.mid(4).trimmed());
        }
        return out.replace(QStringLiteral("${HOME}"), home);
    }

private slots:
    void initTestCase() {
        const QString script = QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                               QStringLiteral("/../../tools/pdf-printer-queue.sh");
        QProcess p;
        p.start(QStringLiteral("bash"), {script});
        QVERIFY(p.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (p.exitCode() == 2)
            QSKIP(qPrintable(QStringLiteral("no CUPS scheduler can be started here: ") + said));
        QVERIFY2(p.exitCode() == 0, qPrintable(said));
        m_queue = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    void theTelephoneListComesOutOfTheQueue() {
        test::PeopleFixture f;
        QList<test::PeopleFixture::Fields> people;
        for (int i = 0; i < 53; ++i)
            people << test::PeopleFixture::Fields{{"LAST_NAME", QStringLiteral("Caller%1").arg(i)}};
        f.addAll(people);
        ScriptedPrompter prompter;
        PrintCommands commands;
        QWidget main;
        QVERIFY(test::showActive(&main));
        commands.changePrinter(&main);
        FrmPrinter& w = commands.printerWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY2(test::clickEntry(w, m_queue),
                 qPrintable(m_queue + QStringLiteral(" is not in the printer window")));
        QCOMPARE(prompter.beeps, 1);
        QCOMPARE(commands.device().currentPrinterName(), m_queue);

        Settings settings;
        settings.dataFolder = f.folder();
        commands.printTelephoneList(settings, QStringLiteral("*"));
        QCOMPARE(prompter.messages, QStringList());
        const int job = commands.device().lastJobId();
        QVERIFY(job > 0);

        // The PDF printer names its file after the job.
        const QDir out(outputFolder());
        const QString suffix = QStringLiteral("job_%1.pdf").arg(job);
        QString pdf;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString& name : out.entryList({QStringLiteral("*") + suffix}, QDir::Files))
                    pdf = out.filePath(name);
                return !pdf.isEmpty();
            },
            60000);
        QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no *%1 in %2").arg(suffix, out.path())));
        QString error;
        QList<test::PdfPage> pages;
        // The file may still be being written when it first shows.
        (void)QTest::qWaitFor([&] { return (pages = test::readPdf(pdf, &error)).size() == 2; }, 20000);
        QFile::remove(pdf);
        QCOMPARE(pages.size(), 2);
        // The PDF printer draws the text anew, in fonts of its own, so only
        // the sheets are compared: the list sets no paper, so it is on the
        // printer's own.
        const QSizeF sheet = QPrinterInfo::printerInfo(m_queue).defaultPageSize().size(QPageSize::Point);
        for (const auto& page : pages)
            QVERIFY2(qAbs(page.width - sheet.width()) < 1 && qAbs(page.height - sheet.height()) < 1,
                     qPrintable(QStringLiteral("%1 x %2").arg(page.width).arg(page.height)));
    }

    void aPrinterRemovedAfterItWasChosenGetsNothing() {
        // A queue of its own, chosen and then removed before the printout.
        const QString script = QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                               QStringLiteral("/../../tools/pdf-printer-queue.sh");
        const QString queue = QStringLiteral("Tolva_PDF_removed");
        QCOMPARE(QProcess::execute(QStringLiteral("bash"), {script, queue}), 0);
        test::PeopleFixture f;
        f.add(QStringLiteral("Caller"));
        ScriptedPrompter prompter;
        PrintCommands commands;
        const int index = int(commands.device().installedPrinters().indexOf(queue));
        QVERIFY(index >= 0);
        QVERIFY(commands.device().makeCurrent(index));
        QCOMPARE(QProcess::execute(QStringLiteral("lpadmin"), {"-x", queue}), 0);
        Settings settings;
        settings.dataFolder = f.folder();
        commands.printTelephoneList(settings, QStringLiteral("*"));
        QCOMPARE(prompter.messages,
                 QStringList{QStringLiteral("The printout could not be printed\r") + queue +
                             QStringLiteral(": the printer is no longer installed")});
        QCOMPARE(prompter.waitDepth, 0);
        QCOMPARE(commands.device().lastJobId(), 0);
    }
};

QTEST_MAIN(TestCupsPrinter)
#include "test_cupsprinter.moc"
