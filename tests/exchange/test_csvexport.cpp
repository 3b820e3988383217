/*
 * Compares the bytes of an export with what the people in a fresh database should give. Each table
 * row supplies people, a search pattern and the expected lines; the test stores the people, opens
 * the database, runs writeExport into a memory buffer and checks bytes, count and character set
 * together. A second table covers the choice between Windows-1252 and UTF-8 with a byte order
 * mark, which holds for the whole file. The last test exports to a device that runs out of room
 * and expects an Io error.
 */
#include "exchange/csvexport.h"
#include "store/engine/database.h"
#include "support/peoplefixture.h"

#include <QBuffer>
#include <QTest>

using namespace tolva;
using namespace tolva::exchange;
using test::Person;

// The test tables keep their cells as QVariant, so the list type must be known to Qt's meta-type
// system before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(QList<test::Person>)

namespace {

// Fifteen names, in the order the values of a person are written. Neither ID nor REFERRED has a
// column, so the expected lines have fifteen values too.
const QByteArray kHeader = "\"PRE\",\"FNAME\",\"LNAME\",\"SUF\",\"ORG\",\"ADR\",\"CTY\",\"ST\",\"ZIP\","
                           "\"PH\",\"FAX\",\"HM\",\"EMAIL\","
                           "\"TITLE\",\"NOTE\"\r\n";

// Works on its own copy of the person, so a shared one such as ann can serve several rows, each
// with one field changed.
Person with(Person p, people::Field f, const QVariant& v) {
    p[f] = v;
    return p;
}

// A device that takes a few bytes and then refuses, like a full disk.
class FullDevice : public QBuffer {
public:
    explicit FullDevice(qint64 room) : m_room(room) {}

protected:
    // A piece that would end past the room is refused whole, with nothing of it stored. With room
    // for 100,000 bytes and the position at 99,990, a piece of 10 still goes in and one of 11
    // gives -1, which the caller sees as a failed write.
    qint64 writeData(const char* data, qint64 len) override {
        if (pos() + len > m_room)
            return -1;
        return QBuffer::writeData(data, len);
    }

private:
    qint64 m_room;
};

} // namespace

// The export file as the people of a group give it, byte for byte.
class TestCsvExport : public QObject {
    Q_OBJECT

private slots:
    void writesTheGroup_data() {
        QTest::addColumn<QList<Person>>("people");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArray>("lines"); // after the header
        QTest::addColumn<int>("count");

        const Person ann = test::person("Smith", "Ann", "Acme");
        QTest::newRow("every field in its column, ID and REFERRED left out")
            << QList<Person>{{{people::PREFIX, "Dr"},
                              {people::FIRST_NAME, "Ann"},
                              {people::LAST_NAME, "Smith"},
                              {people::SUFFIX, "Jr"},
                              {people::COMPANY, "Acme"},
                              {people::ADDR, "1 Main St"},
                              {people::CITY, "Boston"},
                              {people::STATE, "MA"},
                              {people::ZIP, "02110"},
                              {people::PHONE, "555-1234"},
                              {people::FAX_PHONE, "555-1235"},
                              {people::HOME_PHONE, "555-1236"},
                              {people::E_MAIL, "ann@acme.com"},
                              {people::TITLE, "Boss"},
                              {people::REFERRED, 7},
                              {people::NOTES, "n"}}}
            << "*"
            << QByteArray(
                   "\"Dr\",\"Ann\",\"Smith\",\"Jr\",\"Acme\",\"1 Main St\",\"Boston\",\"MA\",\"02110\","
                   "\"555-1234\",\"555-1235\",\"555-1236\",\"ann@acme.com\",\"Boss\",\"n\"\r\n")
            << 1;
        QTest::newRow("commas stay inside the quotes")
            << QList<Person>{with(ann, people::ADDR, "1 Main St, Suite 4, Floor 2")} << "*"
            << QByteArray("\"\",\"Ann\",\"Smith\",\"\",\"Acme\",\"1 Main St, Suite 4, Floor "
                          "2\",\"\",\"\",\"\",\"\",\"\",\"\","
                          "\"\",\"\",\"\"\r\n")
            << 1;
        // The value ends in a quote, so the line shows three in a row: two for the quote itself
        // and one that closes the value.
        QTest::newRow("a double quote is written twice")
            << QList<Person>{with(ann, people::TITLE, "the \"boss\"")} << "*"
            << QByteArray("\"\",\"Ann\",\"Smith\",\"\",\"Acme\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                          "\"the \"\"boss\"\"\",\"\"\r\n")
            << 1;
        // Both kinds of line break inside the value stay as they are; only the CR LF after the
        // closing quote ends the person.
        QTest::newRow("notes of three lines keep their line breaks")
            << QList<Person>{with(ann, people::NOTES, "one\r\ntwo\nthree")} << "*"
            << QByteArray("\"\",\"Ann\",\"Smith\",\"\",\"Acme\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                          "\"one\r\ntwo\nthree\"\r\n")
            << 1;
        QTest::newRow("no company gives two quotes; an empty text the same as no value")
            << QList<Person>{test::person("Jones", "Bob"), with(test::person("Lee"), people::COMPANY, "")}
            << "*"
            << QByteArray(
                   "\"\",\"Bob\",\"Jones\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
                   "\"\",\"\",\"Lee\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n")
            << 2;
        // The last name cannot be Null, and an empty text matches "*": a
        // person with nothing else but an address and a mail address is still
        // one of everybody.
        QTest::newRow("the whole table holds a person whose nine searched fields are empty")
            << QList<Person>{{{people::LAST_NAME, ""}, {people::ADDR, "1 Main St"}, {people::E_MAIL, "x@y"}},
                             test::person("Lee")}
            << "*"
            << QByteArray("\"\",\"\",\"\",\"\",\"\",\"1 Main "
                          "St\",\"\",\"\",\"\",\"\",\"\",\"\",\"x@y\",\"\",\"\"\r\n"
                          "\"\",\"\",\"Lee\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n")
            << 2;
        // Jones does not match. The expected order also shows that sorting ignores letter case: by
        // character code the capital S of Smith would come before the b of blacksmith.
        QTest::newRow("a keyword group, in any letter case, in the query's order")
            << QList<Person>{test::person("Smith"), test::person("Jones"), test::person("blacksmith")}
            << "*SMITH*"
            << QByteArray(
                   "\"\",\"\",\"blacksmith\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
                   "\"\",\"\",\"Smith\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n")
            << 2;
        QTest::newRow("an empty group gives the header alone")
            << QList<Person>{test::person("Smith")} << "*NOBODY*" << QByteArray() << 0;
        QTest::newRow("values are not trimmed")
            << QList<Person>{test::person("  Lee ", " Al")} << "*"
            << QByteArray(
                   "\"\",\" Al\",\"  Lee \",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n")
            << 1;
    }
    void writesTheGroup() {
        QFETCH(QList<Person>, people);
        QFETCH(QString, pattern);
        QFETCH(QByteArray, lines);
        QFETCH(int, count);
        test::PeopleFixture f;
        f.addAll(people);
        auto db = db::Database::open(f.path(), false, true);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const ExportResult r = writeExport(*db, pattern, out);
        // The header is expected in front of every row's lines, including the group without
        // people, where lines is empty.
        QCOMPARE(out.data(), kHeader + lines);
        QCOMPARE(r.people, count);
        // All the values in this table are plain ASCII, so no row gives a reason to leave
        // Windows-1252.
        QCOMPARE(r.charset, Charset::Windows1252);
    }

    void choosesTheCharacterSet_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QByteArray>("written"); // the last-name value as bytes
        QTest::addColumn<bool>("utf8");
        // The euro sign, the dash and the curly quotes have the bytes 0x80, 0x96, 0x91 and 0x92
        // here, a range where Latin-1 has only control characters. The expected literal is split
        // after \x80 because a hex escape takes in every hex digit that follows, and the 5 would
        // become part of it.
        QTest::newRow("Latin letters and the euro sign fit Windows-1252")
            << QStringLiteral("Zoë Müller €5 – ‘ok’")
            << QByteArray("Zo\xEB M\xFCller \x80"
                          "5 \x96 \x91ok\x92")
            << false;
        QTest::newRow("a character outside Windows-1252 makes the whole file UTF-8")
            << QStringLiteral("Łukasz 山田") << QStringLiteral("Łukasz 山田").toUtf8() << true;
        QTest::newRow("a character beyond the basic plane")
            << QStringLiteral("Smile 😀") << QStringLiteral("Smile 😀").toUtf8() << true;
    }
    void choosesTheCharacterSet() {
        QFETCH(QString, last);
        QFETCH(QByteArray, written);
        QFETCH(bool, utf8);
        test::PeopleFixture f;
        // People before and after the odd one, so the second pass must cover
        // the first one's bytes.
        f.addAll(QList<Person>{test::person("A Éclair", "Anaïs"), test::person("B " + last),
                               test::person("C Zed", "Ève")});
        auto db = db::Database::open(f.path(), false, true);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const ExportResult r = writeExport(*db, QStringLiteral("*"), out);
        QCOMPARE(r.people, 3);
        QCOMPARE(r.charset, utf8 ? Charset::Utf8WithBom : Charset::Windows1252);
        // Twelve empty values and the line end. The prefix, first name and last name are spelled
        // out below, and 3 + 12 makes the fifteen columns.
        const QByteArray empty13 = QByteArray(",\"\"").repeated(12) + "\r\n";
        // Latin-1 is enough for the names of the first and third person: their accented letters
        // have the same bytes in Windows-1252. The middle name may hold a euro sign, which Latin-1
        // lacks, so its bytes come ready from the table.
        const auto encode = [&](const QString& s) { return utf8 ? s.toUtf8() : s.toLatin1(); };
        // When one name needs UTF-8, the mark comes before the header and the names of the people
        // around it are expected in UTF-8 as well. The leading A, B and C of the last names fix
        // the order of the three lines.
        const QByteArray expected =
            QByteArray(utf8 ? "\xEF\xBB\xBF" : "") + kHeader + "\"\",\"" + encode(QStringLiteral("Anaïs")) +
            "\",\"" + encode(QStringLiteral("A Éclair")) + "\"" + empty13 + "\"\",\"\",\"B " + written +
            "\"" + empty13 + "\"\",\"" + encode(QStringLiteral("Ève")) + "\",\"C Zed\"" + empty13;
        QCOMPARE(out.data(), expected);
    }

    void aDeviceThatFillsUpRaises() {
        test::PeopleFixture f;
        // Enough people to overrun the device whatever their values are: a line has at least 30
        // quotes, 14 commas and a CR LF, 46 bytes, and 3000 × 46 is 138,000, more than the 100,000
        // allowed.
        f.addAll(test::manyPeople(3000));
        auto db = db::Database::open(f.path(), false, true);
        FullDevice out(100000);
        out.open(QIODevice::WriteOnly);
        try {
            writeExport(*db, QStringLiteral("*"), out);
            // Reached only if the export returns normally. QFAIL records the failure and leaves
            // the test, so the check of the error code below runs only for a thrown Error.
            QFAIL("a full device was reported as written");
        } catch (const Error& e) {
            QCOMPARE(e.code(), Error::Code::Io);
        }
    }
};

QTEST_GUILESS_MAIN(TestCsvExport)

#include "test_csvexport.moc"
