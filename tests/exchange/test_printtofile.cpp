/*
 * Runs PrintToFile on a data folder holding one person, with the replies to its file-name question
 * queued beforehand, and then checks the prompts, the messages and the bytes on disk. Each test
 * gets a new prompter from init(), so the recorded prompts start afresh, but the people fixture
 * and its folder last for the whole run. Files one test leaves there are therefore seen by later
 * ones, and some tests clean up or depend on their place in the order for that reason.
 */
#include "base/scriptedprompter.h"
#include "exchange/csvexport.h"
#include "exchange/filenames.h"
#include "store/ordinaryuser.h"
#include "support/peoplefixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>

#include <unistd.h>

using namespace tolva;
using namespace tolva::exchange;

namespace {

// Compared byte for byte, so quoting, column order and the CRLF ending all count. It has fifteen
// columns, and smithLine() must keep the same number of fields.
const QByteArray kHeader = "\"PRE\",\"FNAME\",\"LNAME\",\"SUF\",\"ORG\",\"ADR\",\"CTY\",\"ST\",\"ZIP\","
                           "\"PH\",\"FAX\",\"HM\",\"EMAIL\","
                           "\"TITLE\",\"NOTE\"\r\n";

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A marker instead of empty bytes, so that a missing file cannot pass for an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// A failed check here returns from this helper only; the test is marked as failed but its caller
// runs on. The file is closed on return, before the code under test opens it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace
// PrintToFile: the file-name question and the file it leaves.
class TestPrintToFile : public QObject {
    Q_OBJECT

    test::PeopleFixture f;
    std::optional<ScriptedPrompter> prompter;
    // Points into the optional above, so it is valid only until the next init() replaces the
    // prompter.
    ScriptedPrompter* answers = nullptr;

    static QByteArray smithLine() {
        return "\"\",\"Ann\",\"Smith\",\"\",\"Acme\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
    }

private slots:
    void initTestCase() { f.add(test::person("Smith", "Ann", "Acme")); }
    void init() {
        // Destroys the previous test's prompter before the next is built; two never exist at once.
        prompter.reset();
        answers = &prompter.emplace();
    }

    void namesTheFile_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file"); // relative to the data folder
        QTest::newRow("no full stop: .CSV is appended") << "list"
                                                        << "list.CSV";
        QTest::newRow("a full stop in the name: used as typed") << "list.txt"
                                                                << "list.txt";
        QTest::newRow("a full stop only in a folder name: used as typed") << "sub.d/list"
                                                                          << "sub.d/list";
        QTest::newRow("letter case kept") << "People"
                                          << "People.CSV";
        QTest::newRow("an absolute name") << "<abs>/elsewhere/out.csv"
                                          << "elsewhere/out.csv";
    }
    void namesTheFile() {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        QVERIFY(QDir(f.folder()).mkpath(QStringLiteral("sub.d")));
        QVERIFY(QDir(f.folder()).mkpath(QStringLiteral("elsewhere")));
        // Only the absolute row contains the mark; the other names pass through unchanged and are
        // taken relative to the data folder.
        typed.replace(QStringLiteral("<abs>"), f.folder());
        answers->setNextInput(typed);
        PrintToFile(QStringLiteral("*"), f.folder());
        QCOMPARE(answers->inputPrompts, QStringList{QStringLiteral("Enter filename for export file")});
        QCOMPARE(answers->inputTitles, QStringList{QStringLiteral("Tolva")});
        QCOMPARE(readFile(f.folder() + "/" + file), kHeader + smithLine());
        QCOMPARE(answers->messages, QStringList());
        // A written export counts one wait, and the depth must be back at zero afterwards.
        // Questions that end without an export leave the count at 0.
        QCOMPARE(answers->waitCount, 1);
        QCOMPARE(answers->waitDepth, 0);
        // QDir matches name filters without regard to case by default, so a leftover list.CSV
        // would show up in the "*.csv*" listing of the next test.
        QFile::remove(f.folder() + "/" + file);
    }

    void anExistingFileIsReplacedWithoutAQuestion() {
        const QString path = f.folder() + "/old.csv";
        // Far longer than the new export, so old bytes left behind the new text would make the
        // comparison fail.
        writeFile(path, QByteArray(200000, 'x'));
        answers->setNextInput(QStringLiteral("old.csv"));
        PrintToFile(QStringLiteral("*"), f.folder());
        QCOMPARE(readFile(path), kHeader + smithLine());
        QCOMPARE(answers->questions, QStringList());
        // Hidden files are listed too, so a temporary file left beside the target is noticed. This
        // must run before anUnusableNameAsksAgain, whose readonly.csv stays in the folder and
        // would match.
        QCOMPARE(QDir(f.folder()).entryList({"*.csv*", ".tolva*"}, QDir::Files | QDir::Hidden),
                 QStringList{"old.csv"});
    }

    void anEmptyAnswerOrCancelWritesNothing_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        // An answer that is present but empty, unlike the next row, where there is no answer at
        // all.
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("cancelled") << std::optional<QString>();
    }
    void anEmptyAnswerOrCancelWritesNothing() {
        QFETCH(std::optional<QString>, answer);
        const QStringList before = QDir(f.folder()).entryList(QDir::Files);
        answers->setNextInput(answer);
        PrintToFile(QStringLiteral("*"), f.folder());
        QCOMPARE(QDir(f.folder()).entryList(QDir::Files), before);
        QCOMPARE(answers->inputPrompts.size(), 1);
        QCOMPARE(answers->waitCount, 0);
        QCOMPARE(answers->messages, QStringList());
    }

    void anUnusableNameAsksAgain_data() {
        QTest::addColumn<QString>("bad");
        QTest::newRow("a missing folder") << "nowhere/list.csv";
        QTest::newRow("a folder") << "afolder.csv";
        // 304 characters, beyond the 255 bytes that common Linux file systems allow for one name.
        QTest::newRow("a name too long for the file system") << QString(300, 'n') + ".csv";
        QTest::newRow("a read-only file") << "readonly.csv";
    }
    void anUnusableNameAsksAgain() {
        QFETCH(QString, bad);
        QVERIFY(QDir(f.folder()).mkpath(QStringLiteral("afolder.csv")));
        const QString readOnly = f.folder() + "/readonly.csv";
        // Made for the first row only and kept for the others; its permissions would stop an
        // ordinary user from writing it again.
        if (!QFile::exists(readOnly)) {
            writeFile(readOnly, "kept");
            QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadOther));
        }
        test::openToEverybody(f.folder());
        {
            // Root can write a file despite its permission bits, so the read-only row means
            // something only under an ordinary user.
            test::AsOrdinaryUser nobody;
            answers->setNextInput(bad);
            answers->setNextInput(bad);
            // Two bad names give two repeated questions; the cancel then ends the asking, which
            // makes three prompts in all.
            answers->setNextInput(std::nullopt);
            PrintToFile(QStringLiteral("*"), f.folder());
        }
        const QString again = QStringLiteral("Bad file name\rEnter a valid filename for export file");
        QCOMPARE(answers->inputPrompts, (QStringList{"Enter filename for export file", again, again}));
        QCOMPARE(readFile(readOnly), QByteArray("kept"));
        QCOMPARE(answers->waitCount, 0);
    }

    // However the name is written, the program's own files in the data
    // folder are refused like a name that cannot be made.
    void theProgramsOwnFilesAreBadNames_data() {
        QTest::addColumn<QString>("bad"); // %1: the data folder
        for (const char* name :
             {"roster.mdb", "ROSTER.MDB", "./roster.mdb", "sub/../roster.mdb", "%1/roster.mdb",
              "%1/sub/../roster.mdb", "link.csv", "alias/roster.mdb", "alias/hard.csv", "rostback.mdb",
              "rosttemp.mdb", "roster.ldb", "rostback.keep", "tolva.ini",
              "roster-damaged-20260101-120000.mdb", "roster-replaced-20260101-120000.mdb",
              "roster.mdb-journal", "rostback.mdb-wal"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void theProgramsOwnFilesAreBadNames() {
        QFETCH(QString, bad);
        bad = bad.arg(f.folder());
        const QString roster = f.path();
        QVERIFY(QDir(f.folder()).mkpath("sub"));
        QFile::link(roster, f.folder() + "/link.csv");
        QFile::link(f.folder(), f.folder() + "/alias");
        // A hard link is the same file under another name, so resolving the path does not reveal
        // it. The call fails if hard.csv already exists, so each row needs the previous one's link
        // gone.
        QCOMPARE(::link(QFile::encodeName(roster).constData(),
                        QFile::encodeName(f.folder() + "/hard.csv").constData()),
                 0);
        const QByteArray before = readFile(roster);
        answers->setNextInput(bad);
        answers->setNextInput(std::nullopt);
        PrintToFile(QStringLiteral("*"), f.folder());
        // Done before the checks, because a failing check returns at once and would leave the
        // links for the next row. Removing a symbolic link leaves its target alone.
        for (const char* made : {"/link.csv", "/alias", "/hard.csv"})
            QFile::remove(f.folder() + made);
        QDir(f.folder()).rmdir("sub");
        const QString again = QStringLiteral("Bad file name\rEnter a valid filename for export file");
        QCOMPARE(answers->inputPrompts, (QStringList{"Enter filename for export file", again}));
        QCOMPARE(readFile(roster), before);
        QCOMPARE(f.count(), 1);
        // These rows name files other than the people file, so a refusal must also leave nothing
        // created under the name, worked out with its default extension and folder.
        if (bad.contains("rostback") || bad.contains("rosttemp") || bad.contains("roster.ldb") ||
            bad.contains("tolva.ini") || bad.contains("roster-") || bad.contains("journal"))
            QVERIFY(!QFile::exists(inFolder(withDefaultExtension(bad), f.folder())));
    }

    void aFailureIsToldAndLeavesTheOldFile() {
        test::TempFolder elsewhere; // a data folder without a people file
        const QString path = elsewhere.file("keep.csv");
        writeFile(path, "old contents");
        answers->setNextInput(QStringLiteral("keep.csv"));
        // The name itself is usable, so the question is asked once and the failure comes from the
        // export.
        PrintToFile(QStringLiteral("*"), elsewhere.path());
        QCOMPARE(readFile(path), QByteArray("old contents"));
        QCOMPARE(answers->messages.size(), 1);
        QVERIFY2(answers->messages[0].startsWith("The export could not be written"),
                 qPrintable(answers->messages[0]));
        QVERIFY(answers->messages[0].endsWith(path + " was left as it was"));
        // Neither a partial export nor a newly made people file may remain, hidden or not.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.csv"});
        QCOMPARE(answers->waitDepth, 0);
    }
};

QTEST_GUILESS_MAIN(TestPrintToFile)

#include "test_printtofile.moc"
