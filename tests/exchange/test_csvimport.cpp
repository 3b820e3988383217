/*
 * Writes small comma-separated files into a test folder, imports them into a real people database
 * and compares what the table holds afterwards. The main table lists for each file the answers
 * given to error questions, the people expected in the form describeAll gives, and the questions
 * expected. Further tests cover character sets, commits during a long import, the ID that a data
 * pack hands to the people after it, and a file that does not exist. A prompter object has to be
 * alive while an import runs, because it answers and records the questions.
 */
#include "base/scriptedprompter.h"
#include "exchange/importfile.h"
#include "exchange/importrows.h"
#include "exchange/watchingprompter.h"
#include "store/engine/connection.h"
#include "support/peoplefixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <limits>

using namespace tolva;
using namespace tolva::exchange;

namespace {

// Values each between double quotes, joined by commas, ended with CR LF.
QByteArray q(const QStringList& values) {
    // Quotes inside a value are not doubled, so callers may pass only values without them; the row
    // that needs such a value writes its bytes by hand.
    QStringList quoted;
    for (const QString& v : values)
        quoted << QLatin1Char('"') + v + QLatin1Char('"');
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// The fifteen columns of the export layout. Its first value does not begin with "first", which is
// what tells it from the short layout.
const QByteArray kHeader = q({"PRE", "FNAME", "LNAME", "SUF", "ORG", "ADR", "CTY", "ST", "ZIP", "PH", "FAX",
                              "HM", "EMAIL", "TITLE", "NOTE"});
// Thirteen columns: the short layout has none for the prefix and the suffix, so every value stands
// at another position than in the export layout.
const QByteArray kShortHeader = q({"First Name", "Last", "Company", "Address", "City", "St", "Zip", "Phone",
                                   "Fax", "Home", "Email", "Title", "Notes"});

// An export-layout person with a first and last name and a title.
QByteArray exported(const QString& first, const QString& last, const QString& title = {}) {
    // Fifteen values: an empty prefix, the two names, ten empty values, the title in fourteenth
    // place and empty notes. A person made without a title therefore has 13 empty values, the "+13
    // empty" of the expected rows.
    return q({"", first, last, "", "", "", "", "", "", "", "", "", "", title, ""});
}

} // namespace

// The import of a comma-separated file into a real people file.
class TestCsvImport : public QObject {
    Q_OBJECT

    static ImportOutcome run(test::PeopleFixture& f, const QByteArray& bytes, const ImportHooks& hooks = {}) {
        // The file goes into the fixture's own folder under a fixed name, so a second run on the
        // same fixture would overwrite the first file.
        const QString file = f.folder() + "/in.csv";
        test::writeBytes(file, bytes);
        return importFile(f.path(), file, hooks);
    }

private slots:
    void storesThePeopleOfTheFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<bool>>("answers"); // to the error questions, in turn (true: abandon)
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("questions");

        // The placeholder takes the name of the last person stored before the trouble, not the one
        // that failed. Until someone has been stored it reads "Import file header".
        const QString after = QStringLiteral("Error loading at %1\rAbort the import?");
        // The first person gets no value at all for empty fields and no REFERRED. Later people get
        // empty texts and REFERRED 0: Bob has three values with text, so 15 - 3 = 12 are empty.
        QTest::newRow("a file written by the export: the first person stores only what has text")
            << kHeader + q({"Dr", "Ann", "Smith", "", "Acme", "", "", "", "", "", "", "", "", "", ""}) +
                   q({"", "Bob", "Jones", "", "", "", "", "", "", "", "", "", "", "", "met\r\nat the fair"})
            << QList<bool>{}
            << QStringList{"PREFIX=Dr FIRST_NAME=Ann LAST_NAME=Smith COMPANY=Acme",
                           "FIRST_NAME=Bob LAST_NAME=Jones REFERRED=0 NOTES=met\r\nat the fair +12 empty"}
            << QStringList{};
        // Bob has text in three of the thirteen values, yet 12 fields are counted as empty: the
        // ten others from the file, plus the prefix and suffix that this layout does not have.
        QTest::newRow("the short layout, known by a first value that begins with first in any case")
            << kShortHeader +
                   q({"Ann", "Smith", "Acme", "1 Main St", "Boston", "MA", "02110", "555-1234", "", "", "",
                      "Boss", "n"}) +
                   q({"Bob", "Jones", "", "", "", "", "", "", "", "", "bob@x", "", ""})
            << QList<bool>{}
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith COMPANY=Acme ADDR=1 Main St CITY=Boston STATE=MA "
                           "ZIP=02110 "
                           "PHONE=555-1234 TITLE=Boss NOTES=n",
                           "FIRST_NAME=Bob LAST_NAME=Jones E_MAIL=bob@x REFERRED=0 +12 empty"}
            << QStringList{};
        QTest::newRow("a header alone changes nothing")
            << kHeader << QList<bool>{} << QStringList{} << QStringList{};
        QTest::newRow("a short header alone changes nothing")
            << kShortHeader << QList<bool>{} << QStringList{} << QStringList{};
        // People are cut by counting fifteen values, not by line ends. Bob's 14 values take the
        // first "" of the next line as his notes, so the third person starts at "Cy", which lands
        // in PREFIX, and "extra" becomes the notes. 14 + 16 values make exactly two people, so the
        // file does not end inside a person and nothing is asked.
        QTest::newRow("one value too few shifts the later values, without a question while people end whole")
            << kHeader + exported("Ann", "Smith", "t1") +
                   q({"", "Bob", "Jones", "", "", "", "", "", "", "", "", "", "", "t2"}) + // 14 values
                   q({"", "Cy", "Brown", "", "", "", "", "", "", "", "", "", "", "t3", "", "extra"})
            << QList<bool>{}
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith TITLE=t1",
                           "FIRST_NAME=Bob LAST_NAME=Jones TITLE=t2 REFERRED=0 +12 empty", // NOTES took the
                                                                                           // next line's ""
                           "PREFIX=Cy FIRST_NAME=Brown E_MAIL=t3 REFERRED=0 NOTES=extra +11 empty"}
            // shifted by one
            << QStringList{};
        QTest::newRow("values without quotes, as other programs write them")
            << QByteArray("PRE,FNAME,LNAME,SUF,ORG,ADR,CTY,ST,ZIP,PH,FAX,HM,EMAIL,TITLE,NOTE\n"
                          ",Ann,Smith,,\"Acme, Inc\",,,,,,,,,,\"say \"\"hi\"\"\"\n")
            << QList<bool>{}
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith COMPANY=Acme, Inc NOTES=say \"hi\""}
            << QStringList{};
        // A blank line must not count as an empty value: since people are cut by counting, one
        // extra value would shift everything after it.
        QTest::newRow("blank lines between people give no values")
            << kHeader + "\r\n\r\n" + exported("Ann", "Smith") + "\n\n" + exported("Bob", "Jones") + "\r\n"
            << QList<bool>{}
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith",
                           "FIRST_NAME=Bob LAST_NAME=Jones REFERRED=0 +13 empty"}
            << QStringList{};
        QTest::newRow("a file ending in the middle of a person, Yes: nothing more is stored")
            << kHeader + exported("Ann", "Smith") + q({"", "Bob", "Jones"}) << QList<bool>{true}
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith"} << QStringList{after.arg("Ann Smith")};
        // Only three of Bob's values were read. His TITLE is t1, Ann's value, because the fields
        // the file did not reach still hold what the person before had; that leaves 15 - 3 = 12
        // empty.
        QTest::newRow("a file ending in the middle of a person, No: the values read so far are stored")
            << kHeader + exported("Ann", "Smith", "t1") + q({"", "Bob", "Jones"}) << QList<bool>{false}
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith TITLE=t1",
                           "FIRST_NAME=Bob LAST_NAME=Jones TITLE=t1 REFERRED=0 +12 empty"}
            << QStringList{after.arg("Ann Smith")};
        const QString last26 = QString(26, 'L');
        // Bob is refused and the question names Ann; No skips him and Cy is stored. Di is refused
        // and the question names Cy; Yes ends the import there, so Ed is never stored although his
        // line is in order.
        QTest::newRow("a last name of 26 characters: No goes on, Yes abandons")
            << kHeader + exported("Ann", "Smith") + exported("Bob", last26) + exported("Cy", "Brown") +
                   exported("Di", last26) + exported("Ed", "Green")
            << QList<bool>{false, true}
            << QStringList{"FIRST_NAME=Ann LAST_NAME=Smith",
                           "FIRST_NAME=Cy LAST_NAME=Brown REFERRED=0 +13 empty"}
            << QStringList{after.arg("Ann Smith"), after.arg("Cy Brown")};
        // Cy is the only person stored, yet he has REFERRED 0 and empty texts: the special
        // treatment of the first person goes by the place in the file, not by who is stored first.
        QTest::newRow("a 26-character last name first: the question names the file header")
            << kHeader + exported("Bob", last26) + exported("Cy", "Brown") << QList<bool>{false}
            << QStringList{"FIRST_NAME=Cy LAST_NAME=Brown REFERRED=0 +13 empty"}
            << QStringList{after.arg("Import file header")};
        // REFERRED is 1 because the pack's own person is the first in an empty table and gets ID
        // 1.
        QTest::newRow("data pack in lower case: every later person is referred by the first")
            << kHeader + exported("Pack", "Leader", "data pack") + exported("Bob", "Jones") +
                   exported("Cy", "Brown")
            << QList<bool>{}
            << QStringList{"FIRST_NAME=Pack LAST_NAME=Leader TITLE=data pack",
                           "FIRST_NAME=Bob LAST_NAME=Jones REFERRED=1 +13 empty",
                           "FIRST_NAME=Cy LAST_NAME=Brown REFERRED=1 +13 empty"}
            << QStringList{};
        // The title is compared whole, apart from letter case. The leading blank is enough to make
        // it an ordinary title, and the blank is stored too.
        QTest::newRow("a title that only holds data pack is no data pack")
            << kHeader + exported("Pack", "Leader", " DATA PACK") + exported("Bob", "Jones") << QList<bool>{}
            << QStringList{"FIRST_NAME=Pack LAST_NAME=Leader TITLE= DATA PACK",
                           "FIRST_NAME=Bob LAST_NAME=Jones REFERRED=0 +13 empty"}
            << QStringList{};
    }
    void storesThePeopleOfTheFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, questions);
        test::PeopleFixture f;
        // The prompter is not passed to run(), yet it collects the import's questions, so it must
        // be created before the call and outlive it.
        ScriptedPrompter prompter;
        for (bool a : answers)
            prompter.setNextAnswer(a);
        const ImportOutcome r = run(f, bytes);
        QCOMPARE(test::describeAll(f.path()), stored);
        QCOMPARE(prompter.questions, questions);
        for (const QString& t : prompter.questionTitles)
            QCOMPARE(t, QStringLiteral("IMPORT ERROR"));
        // The fixture starts empty, so the number of people in the table is the number this import
        // stored.
        QCOMPARE(r.stored, stored.size());
        QCOMPARE(r.abandoned, answers.contains(true));
        // An answer left over would mean that fewer questions were asked than the row prepared
        // for.
        QCOMPARE(prompter.pendingAnswers(), 0);
        QVERIFY(prompter.messages.isEmpty());
    }

    void readsTheCharacterSetOfTheFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        // Only the first three names are filled in; with the twelve empty ones the header still
        // has fifteen values, so the person after it starts at the right place.
        const QByteArray head = "\"PRE\",\"FNAME\",\"LNAME\"" + QByteArray(",\"\"").repeated(12) + "\r\n";
        const QByteArray tail = QByteArray(",\"\"").repeated(12) + "\r\n";
        QTest::newRow("Windows-1252 with an e acute")
            << head + "\"\",\"Ren\xE9\",\"Dupr\xE9\x80\"" + tail << QStringLiteral("René Dupré€");
        QTest::newRow("UTF-8 without a byte order mark")
            << head + "\"\",\"" + QStringLiteral("René\",\"Łukasz 山田").toUtf8() + "\"" + tail
            << QStringLiteral("René Łukasz 山田");
        QTest::newRow("UTF-8 behind a byte order mark")
            << "\xEF\xBB\xBF" + head + "\"\",\"" + QStringLiteral("Zoë\",\"Smile 😀").toUtf8() + "\"" + tail
            << QStringLiteral("Zoë Smile 😀");
    }
    void readsTheCharacterSetOfTheFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        QStringList shown;
        // Only the hook that receives names is set. The one for commits stays empty, and the
        // import has to manage without it.
        run(f, bytes, {[&](const QString& t) { shown << t; }, {}});
        // value() gives an empty text when no name was shown, so the comparison fails instead of
        // reading outside the list.
        QCOMPARE(shown.value(shown.size() - 1), name);
        // Splits at the first blank only: "René Łukasz 山田" gives the first name René and the last
        // name "Łukasz 山田".
        const auto first = name.section(' ', 0, 0), last = name.section(' ', 1);
        QCOMPARE(test::describeAll(f.path()),
                 QStringList{QStringLiteral("FIRST_NAME=%1 LAST_NAME=%2").arg(first, last)});
    }

    void commitsInBatches() {
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        QByteArray bytes = kHeader;
        constexpr int n = 20000;
        for (int i = 0; i < n; ++i)
            bytes += exported(QStringLiteral("F%1").arg(i), QStringLiteral("L%1").arg(i));
        QList<int> commits;
        QStringList shown;
        QElapsedTimer clock;
        clock.start();
        // The first hook collects the names shown, the second the number reported at each commit,
        // which the checks below treat as a running total.
        const ImportOutcome r =
            run(f, bytes, {[&](const QString& t) { shown << t; }, [&](int s) { commits << s; }});
        const qint64 ms = clock.elapsed();
        QCOMPARE(r.stored, n);
        QCOMPARE(commits.last(), n); // always at the end
        // Fewer than 200 commits for 20,000 people.
        QVERIFY2(commits.size() < n / 100, "not a commit per person");
        // Commits go by elapsed time, so a fast machine may finish with the closing one alone.
        // Only a run longer than four batch periods must show at least one more before the end.
        if (ms > 4 * ImportSession::kBatchMs)
            QVERIFY2(commits.size() >= 2, "committed while it ran, not only at the end");
        // Each commit must report more people than the one before, so an empty batch, or the same
        // total reported twice, fails here.
        for (int i = 1; i < commits.size(); ++i)
            QVERIFY(commits[i] > commits[i - 1]);
        QCOMPARE(shown.last(), QStringLiteral("F19999 L19999")); // the last name is shown at the end
        // At most one name per progress period, with room for two more: one at the start and the
        // last name, which is shown whatever the time.
        QVERIFY2(shown.size() <= ms / ImportSession::kProgressMs + 2,
                 qPrintable(QStringLiteral("%1 names shown in %2 ms").arg(shown.size()).arg(ms)));
        QCOMPARE(f.count(), n);
    }

    void theBatchIsCommittedBeforeTheQuestion() {
        test::PeopleFixture f;
        test::WatchingPrompter prompter;
        QList<int> seen;
        // Counts the people in the file while the question is still open. Ann and Bob must be
        // there by then; a batch held back until after the answer would give 0.
        prompter.onQuestion = [&](const QString&) { seen << CountPeople(f.path()); };
        prompter.answers = {true};
        run(f,
            kHeader + exported("Ann", "Smith") + exported("Bob", "Jones") + exported("Cy", QString(30, 'x')));
        QCOMPARE(seen, QList<int>{2});
        // The answer was Yes. Abandoning stops the import but does not take back the two people
        // already committed.
        QCOMPARE(f.count(), 2);
    }

    // The data pack's ID lives in 32 bits: a pack whose ID is past 32,767
    // refers its people as well as any other.
    void aDataPackIdPastSixteenBits_data() {
        QTest::addColumn<qint64>("lastId");
        QTest::addColumn<QStringList>("questions");
        // The pack's person gets ID 40,001, which a signed 16-bit number cannot hold.
        QTest::newRow("past 32,767") << qint64(40000) << QStringList{};
        // The next ID is 2,147,483,648, one more than a signed 32-bit number can hold. The pack's
        // person is still stored under it, but a question follows, and the people after it are
        // stored with REFERRED 0.
        QTest::newRow("past 32 bits is refused")
            << qint64(std::numeric_limits<qint32>::max())
            << QStringList{"Error loading at Import file header\rAbort the import?"};
    }
    void aDataPackIdPastSixteenBits() {
        QFETCH(qint64, lastId);
        QFETCH(QStringList, questions);
        test::PeopleFixture f;
        {
            auto db = db::Database::open(f.path());
            // SQLite gives the next person the ID after the one recorded here, so a high ID is
            // reached without storing thousands of people. The block closes this database before
            // the import opens the file.
            db->connection().exec(
                QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES('Data', %1)").arg(lastId));
        }
        ScriptedPrompter prompter;
        run(f, kHeader + exported("Pack", "Leader", "DATA PACK") + exported("Bob", "Jones"));
        QCOMPARE(prompter.questions, questions);
        // Kept in 64 bits: in the second row the sum is past the 32-bit range.
        const qint64 packId = lastId + 1;
        QCOMPARE(f.field(packId, people::TITLE).toString(), QStringLiteral("DATA PACK"));
        QCOMPARE(f.field(packId + 1, people::REFERRED).toLongLong(), questions.isEmpty() ? packId : 0);
    }

    void aDataPackCountsInTheBestReferrals() {
        test::PeopleFixture f;
        // Takes ID 1, so the pack's person gets another ID and the members must refer to that one,
        // not simply to the first person in the table.
        f.add(test::person("Earlier", "Someone"));
        ScriptedPrompter prompter;
        QByteArray bytes = kHeader + exported("Pack", "Leader", "Data Pack");
        for (int i = 0; i < 5; ++i)
            bytes += exported(QStringLiteral("P%1").arg(i), QStringLiteral("Member"));
        run(f, bytes);
        auto db = db::Database::open(f.path(), false, true);
        // Joins each person to the one named in REFERRED and counts per referrer. A REFERRED of
        // Null or 0 finds no partner in the join, so Someone and the pack's own person add
        // nothing.
        auto rs = db->openRecordset(
            QStringLiteral(
                "SELECT DISTINCTROW Count(Data.REFERRED) AS CountOfREFERRED, Data_1.FIRST_NAME, "
                "Data_1.LAST_NAME, Data_1.COMPANY FROM Data INNER JOIN Data AS Data_1 ON Data.REFERRED = "
                "Data_1.ID GROUP BY Data_1.FIRST_NAME, Data_1.LAST_NAME, Data_1.COMPANY Having "
                "(((Count(Data.REFERRED)) > 0)) ORDER BY Count(Data.REFERRED) DESC , Data_1.LAST_NAME;"),
            db::RecordsetType::Snapshot);
        QVERIFY(!rs->eof());
        // The five members form a single group under Leader, so the first row has the count 5 and
        // there is no second row.
        QCOMPARE(rs->value(0).toInt(), 5);
        QCOMPARE(rs->value(2).toString(), QStringLiteral("Leader"));
        rs->moveNext();
        QVERIFY(rs->eof());
    }

    void aFileThatCannotBeReadIsMetByTheQuestion() {
        test::PeopleFixture f;
        ScriptedPrompter prompter;
        // Calls importFile directly, because run() would create the file first.
        const ImportOutcome r = importFile(f.path(), f.folder() + "/vanished.csv");
        QCOMPARE(r.stored, 0);
        // No answer was prepared, and the prompter's default counts as No, so the import runs to
        // its end and is not reported as abandoned.
        QVERIFY(!r.abandoned);
        // The open and both reads of the header fail (each answered No);
        // then the file is at its end, and nothing was stored.
        QCOMPARE(prompter.questions,
                 QStringList(3, "Error loading at Import file header\rAbort the import?"));
    }
};

QTEST_GUILESS_MAIN(TestCsvImport)

#include "test_csvimport.moc"
