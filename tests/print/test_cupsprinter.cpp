#include "base/scriptedprompter.h"
#include "print/ui/frmprintprogress.h"
#include "print/ui/printsession.h"
#include "printerwindowtesting.h"
#include "printtesting.h"
#include "support/pdfprobe.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"
#include "support/windowtesting.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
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

    static QString script() {
        return QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
               QStringLiteral("/../../tools/pdf-printer-queue.sh");
    }

    // The attributes CUPS keeps for a job, by name: "media" -> "Env10".
    static QMap<QString, QString> jobAttributes(int job) {
        QProcess p;
        p.start(QStringLiteral("ipptool"),
                {QStringLiteral("-tv"), QStringLiteral("ipp://localhost/jobs/%1").arg(job),
                 QStringLiteral("/usr/share/cups/ipptool/get-job-attributes.test")});
        QMap<QString, QString> out;
        if (!p.waitForFinished(30000))
            return out;
        static const QRegularExpression line(QStringLiteral("^\\s+([\\w-]+) \\([\\w-]+\\) = (.*)$"));
        for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const auto m = line.match(l);
            if (m.hasMatch())
                out[m.captured(1)] = m.captured(2).trimmed();
        }
        return out;
    }

    // The pages the CUPS PDF printer wrote for job, the file then removed.
    static QList<test::PdfPage> jobOutput(int job) {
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
        if (pdf.isEmpty())
            return {};
        QList<test::PdfPage> pages;
        (void)QTest::qWaitFor([&] { return !(pages = test::readPdf(pdf)).isEmpty(); }, 20000);
        QFile::remove(pdf);
        return pages;
    }

    // A queue of the CUPS PDF printer with paper as its own default, made
    // current on commands.
    bool useQueue(PrintSession& commands, const QString& queue, const QString& paper,
                  const QString& ppd = QString()) {
        QStringList args{script(), queue, paper};
        if (!ppd.isEmpty())
            args << ppd;
        if (QProcess::execute(QStringLiteral("bash"), args) != 0)
            return false;
        m_madeQueues << queue;
        const int index = int(commands.device().installedPrinters().indexOf(queue));
        return index >= 0 && commands.device().makeCurrent(index);
    }

    QStringList m_madeQueues;

private slots:
    void cleanupTestCase() {
        for (const QString& q : m_madeQueues)
            QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), q});
    }

    void initTestCase() {
        QProcess p;
        p.start(QStringLiteral("bash"), {script()});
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
        PrintSession commands;
        QWidget main;
        QVERIFY(test::showActive(&main));
        commands.changePrinter(&main);
        FrmPrinter& w = commands.printerWindow();
        QVERIFY(test::waitForFocusWindow(&w));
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

    // The envelope's job asks for a No. 10 envelope in landscape whatever the
    // printer's own paper, and comes out on one; the labels after it ask for
    // the Letter paper then in force and come out on it unscaled.
    void everyJobCarriesTheDocumentsPaper_data() {
        QTest::addColumn<QString>("printerPaper");
        QTest::newRow("an A4 printer") << "A4";
        QTest::newRow("a Letter printer") << "Letter";
    }
    void everyJobCarriesTheDocumentsPaper() {
        QFETCH(QString, printerPaper);
        test::PeopleFixture f;
        f.add(test::PeopleFixture::Fields{
            {"LAST_NAME", "Lee"}, {"FIRST_NAME", "Ann"}, {"ADDR", "3927 Main St."}});
        ScriptedPrompter prompter;
        PrintSession commands;
        QVERIFY(useQueue(commands, QStringLiteral("Tolva_PDF_") + printerPaper, printerPaper));
        Settings settings;
        settings.dataFolder = f.folder();
        settings.ownerName = QStringLiteral("Owner");

        commands.printEnvelope(settings, test::shownPerson({{people::Field::FIRST_NAME, "Ann"},
                                                            {people::Field::LAST_NAME, "Lee"},
                                                            {people::Field::ADDR, "3927 Main St."}}));
        QCOMPARE(prompter.messages, QStringList());
        const int envelope = commands.device().lastJobId();
        QVERIFY(envelope > 0);
        // The printer's file is read (and removed) before anything is checked.
        QList<test::PdfPage> pages = jobOutput(envelope);
        QMap<QString, QString> a = jobAttributes(envelope);
        QCOMPARE(a.value("media"), QStringLiteral("Env10"));
        QCOMPARE(a.value("PageSize"), QStringLiteral("Env10"));
        QCOMPARE(a.value("orientation-requested"), QStringLiteral("landscape"));
        QCOMPARE(pages.size(), 1);
        // The printer lays the landscape page onto the envelope as it feeds
        // it: a No. 10 sheet, in whichever direction, never A4 or Letter.
        const double shorter = std::min(pages[0].width, pages[0].height);
        const double longer = std::max(pages[0].width, pages[0].height);
        QVERIFY2(qAbs(shorter - 297) < 1 && qAbs(longer - 684) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(pages[0].width).arg(pages[0].height)));

        commands.printLabels(settings, QStringLiteral("*"));
        const int labels = commands.device().lastJobId();
        QVERIFY(labels > envelope);
        pages = jobOutput(labels);
        a = jobAttributes(labels);
        QCOMPARE(a.value("media"), QStringLiteral("Letter"));
        QCOMPARE(a.value("orientation-requested"), QStringLiteral("portrait"));
        // Letter paper even on an A4 printer, so nothing is scaled to fit.
        QCOMPARE(pages.size(), 1);
        QVERIFY(qAbs(pages[0].width - 612) < 1 && qAbs(pages[0].height - 792) < 1);
    }

    // A printer without No. 10 envelopes: the envelope is a message, and no
    // job is sent to be scaled onto some other paper.
    void aPaperThePrinterLacksIsAMessage() {
        QFile ppd(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"));
        QVERIFY(ppd.open(QIODevice::ReadOnly));
        QByteArray lacking;
        for (const QByteArray& line : ppd.readAll().split('\n'))
            if (!line.contains("Env10"))
                lacking += line + '\n';
        test::TempFolder folder;
        QFile copy(folder.file(QStringLiteral("noenvelope.ppd")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(lacking);
        copy.close();
        ScriptedPrompter prompter;
        PrintSession commands;
        const QString queue = QStringLiteral("Tolva_PDF_NoEnvelope");
        QVERIFY(useQueue(commands, queue, QStringLiteral("Letter"), copy.fileName()));
        Settings settings;
        commands.printEnvelope(settings, test::shownPerson({{people::Field::LAST_NAME, "Lee"}}));
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY2(prompter.messages[0].startsWith(QStringLiteral("The printout could not be printed\r") +
                                                 queue + QStringLiteral(": the printer has no ")),
                 qPrintable(prompter.messages[0]));
        QVERIFY(prompter.messages[0].endsWith(QStringLiteral(" paper")));
        QCOMPARE(commands.device().lastJobId(), 0);
        QCOMPARE(prompter.waitDepth, 0);
    }

    // Cancel in the progress window: the job is never handed to the printer.
    void aCancelledPrintoutSendsNoJob() {
        test::PeopleFixture f;
        test::addNumbered(f, 40, QStringLiteral("P"));
        ScriptedPrompter prompter;
        PrintSession commands;
        const int index = int(commands.device().installedPrinters().indexOf(m_queue));
        QVERIFY(commands.device().makeCurrent(index));
        PrintProgress::showAfterMs = 0;
        PrintProgress::refreshMs = 0;
        PrintProgress::onShown = [](FrmPrintProgress& w) {
            QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        };
        const auto restore = qScopeGuard([] {
            PrintProgress::showAfterMs = 500;
            PrintProgress::refreshMs = 33;
            PrintProgress::onShown = nullptr;
        });
        QProcess lpstat;
        lpstat.start(QStringLiteral("lpstat"),
                     {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), m_queue});
        QVERIFY(lpstat.waitForFinished());
        const QByteArray before = lpstat.readAllStandardOutput();
        Settings settings;
        settings.dataFolder = f.folder();
        commands.printTelephoneList(settings, QStringLiteral("*"));
        QCOMPARE(prompter.messages, QStringList());
        QCOMPARE(commands.device().lastJobId(), 0);
        lpstat.start(QStringLiteral("lpstat"),
                     {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), m_queue});
        QVERIFY(lpstat.waitForFinished());
        QCOMPARE(lpstat.readAllStandardOutput(), before);
    }

    void aPrinterRemovedAfterItWasChosenGetsNothing() {
        // A queue of its own, chosen and then removed before the printout.
        const QString queue = QStringLiteral("Tolva_PDF_removed");
        QCOMPARE(QProcess::execute(QStringLiteral("bash"), {script(), queue}), 0);
        test::PeopleFixture f;
        f.add(QStringLiteral("Caller"));
        ScriptedPrompter prompter;
        PrintSession commands;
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
