// The ways an import could lose people: a value too long for its field, a
// nameless first person, a commit that fails, a vCard without END or name,
// and files that hold no people or come from another contact program.

#include "base/scriptedprompter.h"
#include "exchange/csvexport.h"
#include "exchange/importfile.h"
#include "exchange/importrows.h"
#include "exchange/watchingprompter.h"
#include "support/failingsync.h"
#include "support/peoplefixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tolva;
using namespace tolva::exchange;

namespace {

// Builds one line of a comma-separated file with each value in quotes. Quotes inside a value are
// not doubled, so callers must pass values without them; commas and line breaks are fine.
QByteArray q(const QStringList& values) {
    QStringList quoted;
    for (const QString& v : values)
        quoted << QLatin1Char('"') + v + QLatin1Char('"');
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// The fifteen columns in the order that exported() follows. Changing one means changing the other,
// or values land in the wrong field.
const QByteArray kHeader = q({"PRE", "FNAME", "LNAME", "SUF", "ORG", "ADR", "CTY", "ST", "ZIP", "PH", "FAX",
                              "HM", "EMAIL", "TITLE", "NOTE"});

// Fills four of the fifteen places: first name in the second, last name in the third, company in
// the fifth and state in the eighth. The others stay as empty text.
QByteArray exported(const QString& first, const QString& last, const QString& state = {},
                    const QString& company = {}) {
    return q({"", first, last, "", company, "", "", state, "", "", "", "", "", "", ""});
}

// The place is filled with the last person stored before the trouble, not the person who caused
// it, or with "Import file header" while nobody is stored yet.
const QString kAsk = QStringLiteral("Error loading at %1\rAbort the import?");

} // namespace

// Most tests here import made-up bytes into a fresh database and compare three things: the rows
// the file ends up with, the questions asked, and the counts in ImportOutcome. A lost person shows
// as a missing row, a silent loss as a missing question, and a wrong count as a difference from
// the rows.
class TestImportLosesNobody : public QObject {
    Q_OBJECT

    static ImportOutcome run(test::PeopleFixture& f, const QString& name, const QByteArray& bytes,
                             const ImportHooks& hooks = {}) {
        // The extension in the name matters, since the same bytes can be tried as .csv and as
        // .vcf. The file is written beside the database and removed after the import, while the
        // log stays in the folder for a test to read.
        const QString file = f.folder() + "/" + name;
        test::writeBytes(file, bytes);
        const ImportOutcome r = importFile(f.path(), file, hooks);
        QFile::remove(file);
        return r;
    }

private slots:
    void aValueTooLongLeavesOnlyThatField_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("questions");
        // "+11 empty" counts fields holding empty text. Of the fifteen columns Bob has three with
        // values and one refused, the state, which leaves eleven; the refused one is not among
        // them.
        QTest::newRow("a later person's state of three letters")
            << kHeader + exported("Ann", "Smith") + exported("Bob", "Jones", "NYC", "Acme")
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith",
                           "FIRST_NAME=Bob LAST_NAME=Jones COMPANY=Acme REFERRED=0 +11 empty"}
            << QStringList{kAsk.arg("Ann Smith")};
        // Nobody is stored when the state is refused, so there is no person to name. The row
        // expected for a first person also lists no REFERRED and no empty fields, unlike the row
        // of a later one.
        QTest::newRow("the first person's: the question names the file header")
            << kHeader + exported("Ann", "Smith", "NYC", "Acme")
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith COMPANY=Acme"}
            << QStringList{kAsk.arg("Import file header")};
        // Both questions name Ann Smith because Jones is not stored until his fields have been
        // gone through. His fifteen columns less one value and two refused ones give the twelve
        // empty.
        QTest::newRow("two fields too long: one question each")
            << kHeader + exported("Ann", "Smith") + exported(QString(26, 'F'), "Jones", "NYC")
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith", "LAST_NAME=Jones REFERRED=0 +12 empty"}
            << QStringList{kAsk.arg("Ann Smith"), kAsk.arg("Ann Smith")};
    }
    void aValueTooLongLeavesOnlyThatField() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, questions);
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        const ImportOutcome r = run(f, "in.csv", bytes);
        QCOMPARE(test::describeAll(f.path()), stored);
        QCOMPARE(prompter.questions, questions);
        // The list of expected rows gives the count as well. Likewise each question, left without
        // a queued answer, is answered No and adds one to goneOn.
        QCOMPARE(r.stored, stored.size());
        QCOMPARE(r.goneOn, questions.size());
    }

    // The question keeps its text; why it was asked goes to the log with
    // the person's place in the file, and the end says where that is.
    void theReasonsAreLoggedAndTheEndSaysWhere() {
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        // Four people with two faults of different weight: Bob loses his state and is stored,
        // while Cy, whose last name is refused, is not stored at all. That makes three stored for
        // two questions gone on from.
        const ImportOutcome r = run(f, "in.csv",
                                    kHeader + exported("Ann", "Smith") + exported("Bob", "Jones", "NYC") +
                                        exported("Cy", QString(26, 'x')) + exported("Di", "Brown"));
        QCOMPARE(r.stored, 3);
        QCOMPARE(r.goneOn, 2);
        QCOMPARE(r.logPath, f.folder() + "/tolva-import.log");
        QFile log(r.logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        // One heading line for the import and one line for each reason. Blank parts were skipped
        // above, so the line break at the end of the log does not count.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("Import of "));
        QCOMPARE(lines[1],
                 QStringLiteral("person 2 of the file (after Ann Smith): STATE is 3 characters long, 2 at "
                                "most: \"NYC\" was left out."));
        // The place is counted in the file, while the name is that of the last person stored. Bob
        // Jones being named here confirms that he was kept without his state.
        QVERIFY2(lines[2].startsWith("person 3 of the file (after Bob Jones): ") &&
                     lines[2].contains("LAST_NAME"),
                 qPrintable(lines[2]));
        QCOMPARE(closingMessage(r), "3 people were stored.\r2 error questions were answered No.\r"
                                    "Why each question was asked is written in " +
                                        r.logPath);
    }

    // The rows cover singular and plural for people, the singular for questions, and the shorter
    // text when no question was gone on from and there is no log path.
    void theClosingMessage_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("goneOn");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("message");
        QTest::newRow("one person, no question") << 1 << 0 << ""
                                                 << "1 person was stored.";
        QTest::newRow("nobody") << 0 << 0 << ""
                                << "0 people were stored.";
        QTest::newRow("one question") << 5 << 1 << "/d/tolva-import.log"
                                      << "5 people were stored.\r1 error question was answered No.\r"
                                         "Why each question was asked is written in /d/tolva-import.log";
    }
    void theClosingMessage() {
        QFETCH(int, stored);
        QFETCH(int, goneOn);
        QFETCH(QString, log);
        QFETCH(QString, message);
        // The outcome is filled by hand, as closingMessage works from its fields alone and needs
        // no import.
        ImportOutcome r;
        r.stored = stored;
        r.goneOn = goneOn;
        r.logPath = log;
        QCOMPARE(closingMessage(r), message);
    }

    // Tolva's own export lists people without a last name first.
    void theExportOfNamelessPeopleComesBackWhole() {
        test::PeopleFixture from;
        // Two people have empty text as last name, one with a company and one with a first name.
        // Coming first in the export, one of them stands right after the header, where a reader
        // could take the row for something other than a person.
        from.addAll(QList<test::Person>{{{people::COMPANY, "Acme"}, {people::LAST_NAME, ""}},
                                        {{people::FIRST_NAME, "Ann"}, {people::LAST_NAME, ""}},
                                        test::person("Smith", "Bob")});
        const QString file = from.folder() + "/all.csv";
        exportToFile(from.path(), "*", file);
        test::PeopleFixture to;
        ScriptedPrompter prompter;
        const ImportOutcome r = importFile(to.path(), file);
        QCOMPARE(prompter.questions, QStringList());
        QCOMPARE(r.stored, 3);
        QCOMPARE(to.count(), 3);
        QFile::remove(file);
    }

    // A commit that fails (the journal's or the file's sync) rolls its batch
    // back; the batch is stored again, and the question names the last
    // person that is in the file.
    void aFailedCommitStoresItsBatchAgain_data() {
        QTest::addColumn<int>("failAt");  // the sync that fails
        QTest::addColumn<bool>("every");  // and every one after it
        QTest::addColumn<int>("batchMs"); // 0: a commit per person
        // A batch time of 1000000 ms is far longer than the test runs, so the forty people go into
        // one commit. With 0 each person is a commit, and the fifth or seventh sync fails after
        // some people are already in the file.
        QTest::newRow("the first sync, one batch for all") << 1 << false << 1000000;
        QTest::newRow("the second sync, one batch for all") << 2 << false << 1000000;
        QTest::newRow("the fifth sync, a commit per person") << 5 << false << 0;
        QTest::newRow("every sync from the seventh on, a commit per person") << 7 << true << 0;
    }
    void aFailedCommitStoresItsBatchAgain() {
        QFETCH(int, failAt);
        QFETCH(bool, every);
        QFETCH(int, batchMs);
        constexpr int n = 40;
        QByteArray bytes = kHeader;
        for (int i = 0; i < n; ++i)
            bytes += exported(QStringLiteral("F%1").arg(i), QStringLiteral("L%1").arg(i));
        test::PeopleFixture f;
        test::WatchingPrompter prompter;
        if (every)
            prompter.answers = {true}; // the disk is gone: abandon
        // What the file holds when the question comes: its last person is
        // the one the question names.
        QString lastInFile;
        // Runs while the import waits for its answer. It reads the database by its path, so
        // lastInFile comes from what is in the file at that moment and not from what the import
        // believes it stored.
        prompter.onQuestion = [&](const QString&) {
            const QStringList rows = test::describeAll(f.path());
            // A row such as "FIRST_NAME=F4 LAST_NAME=L4" is cut to its first two parts and loses
            // the field names, giving "F4 L4", the form the question uses. With no rows the
            // question has to name the file header.
            lastInFile =
                rows.isEmpty()
                    ? QStringLiteral("Import file header")
                    : rows.last().section(' ', 0, 1).replace("FIRST_NAME=", "").replace("LAST_NAME=", "");
        };
        const QString file = f.folder() + "/in.csv";
        test::writeBytes(file, bytes);
        ImportHooks hooks;
        hooks.batchMs = batchMs;
        ImportOutcome r;
        {
            // The block limits the failing syncs to the import. The fixture was made before it and
            // the rows are read after it, so neither is disturbed or counted.
            test::FailingSync failing(failAt, every);
            r = importFile(f.path(), file, hooks);
        }
        QFile::remove(file);
        const QStringList rows = test::describeAll(f.path());
        // Every person the import counts is in the file, each once.
        QCOMPARE(rows.size(), r.stored);
        // The people differ in name, F0 L0 to F39 L39, so a batch stored twice would give equal
        // rows and a set smaller than the list.
        QCOMPARE(QSet<QString>(rows.begin(), rows.end()).size(), rows.size());
        QCOMPARE(prompter.questions.size(), 1);
        QCOMPARE(prompter.questions[0], kAsk.arg(lastInFile));
        // When one sync fails, the import goes on and ends with all forty. When the syncs keep
        // failing, the answer Yes abandons it, and fewer than forty are stored, each of them still
        // counted correctly by the check above.
        if (every)
            QVERIFY(r.stored < n);
        else
            QCOMPARE(r.stored, n);
    }

    void aVCardWithoutEndOrName_data() {
        QTest::addColumn<QByteArray>("cards");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("questions");
        // The first card has no END. Its fields up to the next BEGIN must still make a person,
        // telephone included, and must not run over into Bob's card.
        QTest::newRow("BEGIN without END in the middle: the next BEGIN ends the card")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Alpha;Ann;;;\r\nTEL:1\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Beta;Bob;;;\r\nEND:VCARD\r\n")
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Alpha PHONE=1", "FIRST_NAME=Bob LAST_NAME=Beta"} << 0;
        // The one empty field is the last name, stored as empty text. The telephone alone is
        // enough to make the card a person, so no question is asked.
        QTest::newRow("no name but a phone: stored, last name the empty text")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:\r\nTEL:555\r\nEND:VCARD\r\n")
            << QStringList{"PHONE=555 +1 empty"} << 0;
        // Export writes the company or the e-mail address as FN for people without a name, so an
        // FN equal to one of them must not come back as a name. The backslash before the comma is
        // vCard escaping and is gone from the stored company.
        QTest::newRow("an FN that is the company or the e-mail names nobody")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme\\, Inc\r\nORG:Acme\\, Inc\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:a@b.example\r\nEMAIL:a@b.example\r\n"
                          "END:VCARD\r\n")
            << QStringList{"COMPANY=Acme, Inc +1 empty", "E_MAIL=a@b.example +1 empty"} << 0;
        // Without any value there is nothing to store, but the card is not passed over in silence:
        // the user gets the question.
        QTest::newRow("a card with nothing in it meets the question")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n") << QStringList{} << 1;
    }
    void aVCardWithoutEndOrName() {
        QFETCH(QByteArray, cards);
        QFETCH(QStringList, stored);
        QFETCH(int, questions);
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        run(f, "in.vcf", cards);
        QCOMPARE(test::describeAll(f.path()), stored);
        QCOMPARE(prompter.questions.size(), questions);
    }

    void namelessPeopleSurviveAVCardTrip() {
        test::PeopleFixture from;
        // Three people without a name, each with something different that could serve as the FN
        // text, and one ordinary person to show that real names still pass through.
        from.addAll(QList<test::Person>{
            {{people::LAST_NAME, ""}, {people::ADDR, "1 Main St"}},
            {{people::LAST_NAME, ""}, {people::COMPANY, "Acme"}},
            {{people::LAST_NAME, ""}, {people::E_MAIL, "x@y.example"}, {people::CITY, "Oslo"}},
            test::person("Smith", "Ann")});
        const QString file = from.folder() + "/all.vcf";
        exportToFile(from.path(), "*", file);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray cards = in.readAll();
        // A vCard 3.0 must have an FN, so export has to find some text even for a person with just
        // an address. The test fixes that text for the company and the e-mail address, and for the
        // address asks no more than that it is not empty.
        QVERIFY2(!cards.contains("\r\nFN:\r\n"), "every FN has text");
        QVERIFY(cards.contains("\r\nFN:Acme\r\n"));
        QVERIFY(cards.contains("\r\nFN:x@y.example\r\n"));
        test::PeopleFixture to;
        ScriptedPrompter prompter;
        QCOMPARE(importFile(to.path(), file).stored, 4);
        QCOMPARE(prompter.questions, QStringList());
        // The rows equal the people put in: the FN texts made up by export have not turned into
        // first or last names. Fields are listed in the table's order, so CITY comes before E_MAIL
        // although it was given after it.
        QCOMPARE(test::describeAll(to.path()),
                 (QStringList{"ADDR=1 Main St +1 empty", "COMPANY=Acme +1 empty",
                              "CITY=Oslo E_MAIL=x@y.example +1 empty", "FIRST_NAME=Ann LAST_NAME=Smith"}));
        QFile::remove(file);
    }

    void aFileWithoutPeopleIsToldOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(22);
        QByteArray noise(1 << 20, Qt::Uninitialized);
        // fillRange counts in 32-bit words, hence the division: 1048576 bytes are 262144 words.
        // The size must stay a multiple of four, or the last bytes would remain uninitialized.
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QTest::newRow("0 bytes") << "empty.csv" << QByteArray() << "The file is empty.";
        QTest::newRow("blank lines") << "blank.csv" << QByteArray(" \r\n\n\t\r\n") << "The file is empty.";
        // The length is given because the bytes contain NULs, at which a plain string would end.
        // It is 6 for the first value and its comma, 3 NULs, 3 for the quoted x and 2 for the line
        // end: 14.
        QTest::newRow("NUL bytes") << "nul.csv" << QByteArray("\"PRE\",\0\0\0\"x\"\r\n", 14)
                                   << "It is not a text file.";
        QTest::newRow("random bytes") << "noise.csv" << noise << "It is not a text file.";
        // The same bytes under the other extension: the check for text comes out the same for both
        // formats, and the reason is not that a vCard is missing.
        QTest::newRow("random bytes as vCard") << "noise.vcf" << noise << "It is not a text file.";
        // This is readable text, so the reason must be the missing card and not the kind of file.
        QTest::newRow("a vCard file without a card")
            << "none.vcf" << QByteArray("hello\r\nthere\r\n") << "It holds no vCard.";
    }
    void aFileWithoutPeopleIsToldOnce() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        const ImportOutcome r = run(f, name, bytes);
        QCOMPARE(prompter.questions, QStringList());
        // One message and no question: there is no person to go on from, so asking whether to
        // abort would make no sense. The message starts with the bare file name, without its
        // folder.
        QCOMPARE(prompter.messages, QStringList{name + " holds no people Tolva can read.\r" + why});
        QCOMPARE(r.stored, 0);
        QVERIFY(r.unreadable);
        QCOMPARE(f.count(), 0);
    }

    // Shaped like each program's own export, a few lines each.
    void aFileOfAnotherProgramIsReadByColumnName_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("stored");
        // Columns without a field of their own are added to NOTES as "name: value" lines after the
        // person's own notes, so the second telephone is kept. The second row has nothing but a
        // group; it is still stored, with an empty last name and notes that start directly with
        // the added line.
        QTest::newRow("Google Contacts")
            << QByteArray(
                   "Name,Given Name,Additional Name,Family Name,Name Prefix,Name Suffix,Notes,"
                   "Group Membership,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,"
                   "Phone 2 - Type,Phone 2 - Value,Address 1 - Type,Address 1 - Street,Address 1 - City,"
                   "Address 1 - Region,Address 1 - Postal Code,Organization 1 - Name,"
                   "Organization 1 - Title\r\n"
                   "Grace Hopper,Grace,Brewster,Hopper,Rear Adm.,,Compiler pioneer,* myContacts,* Work,"
                   "grace@navy.example,Work,555-0100,Mobile,555-0199,Work,1 Navy Way,Arlington,VA,22202,"
                   "US Navy,Rear Admiral\r\n"
                   ",,,,,,,* myContacts,,,,,,,,,,,,,\r\n")
            << QStringList{
                   "PREFIX=Rear Adm. FIRST_NAME=Grace LAST_NAME=Hopper COMPANY=US Navy ADDR=1 Navy Way "
                   "CITY=Arlington STATE=VA ZIP=22202 PHONE=555-0100 E_MAIL=grace@navy.example "
                   "TITLE=Rear Admiral NOTES=Compiler pioneer\r\n"
                   "Additional Name: Brewster\r\nGroup Membership: * myContacts\r\nPhone 2 - Type: "
                   "Mobile\r\nPhone 2 - Value: 555-0199\r\nAddress 1 - Type: Work",
                   "NOTES=Group Membership: * myContacts +1 empty"};
        // "Title" here is the form of address and goes to PREFIX, while "Job Title" goes to TITLE.
        // Both addresses are filled: the business one takes the address fields and the home one
        // moves to the notes. The quoted values with a comma and a line break must not split the
        // row.
        QTest::newRow("Outlook")
            << QByteArray(
                   "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\","
                   "\"Department\",\"Job Title\",\"Business Street\",\"Business City\",\"Business State\","
                   "\"Business Postal Code\",\"Home Street\",\"Home City\",\"Business Fax\","
                   "\"Business Phone\",\"Home Phone\",\"Mobile Phone\",\"E-mail Address\",\"Notes\"\r\n"
                   "\"Dr.\",\"Ann\",\"\",\"Smith\",\"Jr.\",\"Acme, Inc\",\"Sales\",\"Manager\","
                   "\"1 Main St\",\"Boston\",\"MA\",\"02110\",\"9 Elm St\",\"Salem\",\"555-0001\","
                   "\"555-0002\",\"555-0003\",\"\",\"ann@acme.example\",\"two\r\nlines\"\r\n")
            << QStringList{
                   "PREFIX=Dr. FIRST_NAME=Ann LAST_NAME=Smith SUFFIX=Jr. COMPANY=Acme, Inc ADDR=1 Main St "
                   "CITY=Boston STATE=MA ZIP=02110 PHONE=555-0002 FAX_PHONE=555-0001 HOME_PHONE=555-0003 "
                   "E_MAIL=ann@acme.example TITLE=Manager NOTES=two\r\nlines\r\nDepartment: Sales\r\n"
                   "Home Street: 9 Elm St\r\nHome City: Salem"};
        // The work address is empty here, so the home address fills ADDR, CITY and ZIP instead of
        // going to the notes. The lines end in a bare line feed, which has to be accepted too.
        QTest::newRow("Thunderbird")
            << QByteArray("First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,"
                          "Work Phone,Home Phone,Fax Number,Home Address,Home City,Home State,Home ZipCode,"
                          "Work Address,Work City,Work State,Work ZipCode,Job Title,Organization,Notes\n"
                          "Bob,Jones,Bob Jones,,bob@x.example,,555-1,555-2,,7 Oak Rd,Leeds,,LS1,,,,,Chef,"
                          "Diner,\n")
            << QStringList{"FIRST_NAME=Bob LAST_NAME=Jones COMPANY=Diner ADDR=7 Oak Rd CITY=Leeds ZIP=LS1 "
                           "PHONE=555-1 HOME_PHONE=555-2 E_MAIL=bob@x.example TITLE=Chef"};
        // These thirteen names could also be taken for another program's columns. The layout has
        // no prefix or suffix column, so Ann stands in the first place and must not be read as a
        // prefix.
        QTest::newRow("a short-layout header with common names is read by place")
            << QByteArray("First Name,Last Name,Company,Address,City,State,Zip,Phone,Fax,Home Phone,Email,"
                          "Title,Notes\r\nAnn,Smith,Acme,,,,,,,,,,\r\n")
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith COMPANY=Acme"};
    }
    void aFileOfAnotherProgramIsReadByColumnName() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, stored);
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        // The neutral file name gives no hint of the program, so the header line alone has to
        // decide how the columns are read.
        const ImportOutcome r = run(f, "contacts.csv", bytes);
        QCOMPARE(prompter.questions, QStringList());
        QCOMPARE(test::describeAll(f.path()), stored);
        QCOMPARE(r.stored, stored.size());
    }
};

// The prompters stand in for the dialogs, so no windows are needed and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestImportLosesNobody)

#include "test_importlosesnobody.moc"
