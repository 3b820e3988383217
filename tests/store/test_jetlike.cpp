/*
 * Checks Jet-style LIKE matching at two levels: patterns compiled and matched directly, and the
 * SQL functions jet_like and jet_concat run on in-memory SQLite databases. Case folding and the
 * index range derived from a pattern are tested on their own, because matching and range have to
 * agree on which letters are equal. In the SQL tests, values go from QVariant through bindValue
 * into a statement and come back through columnValue. The functions belong to a connection, so
 * openMemory registers them before a statement that calls them is prepared. A failure in these
 * set-up helpers ends the whole run.
 */
#include "store/engine/jetlike.h"

#include <QtTest>
#include <sqlite3.h>

#include <memory>

using namespace tolva::db;

namespace {

// sqlite3_close refuses a connection that still has unfinalized statements. The tests therefore
// declare the connection before its statements, so that the statements are destroyed first.
struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Each call opens a separate, empty database, so no table or function carries over from one test
// to the next.
Connection openMemory() {
    sqlite3* raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK)
        qFatal("cannot open an in-memory database");
    Connection db(raw);
    // SQLite looks up function names while preparing a statement; without this call, preparing a
    // query with jet_like would already fail.
    registerJetFunctions(db.get());
    return db;
}

// Compiles only the first statement in the text. Scripts of several statements go through exec.
Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        qFatal("prepare failed: %s", sqlite3_errmsg(db));
    return Statement(raw);
}

void exec(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        // The message is memory from SQLite and has to be given back with sqlite3_free. It is
        // copied first because qFatal does not return.
        const QByteArray text = msg ? QByteArray(msg) : QByteArray("?");
        sqlite3_free(msg);
        qFatal("exec failed: %s", text.constData());
    }
}

// A QVariant that is invalid for SQL NULL, else the text or integer value.
void bindValue(sqlite3_stmt* s, int i, const QVariant& v) {
    // Only an invalid QVariant becomes NULL. QVariant("") is valid and goes on to the text branch,
    // which keeps zero-length text and NULL apart.
    if (!v.isValid()) {
        sqlite3_bind_null(s, i);
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        sqlite3_bind_int64(s, i, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
        sqlite3_bind_double(s, i, v.toDouble());
    } else {
        const QByteArray utf8 = v.toString().toUtf8();
        // The bytes belong to a local array, so SQLite is told to make its own copy.
        sqlite3_bind_text(s, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
}

// Columns count from 0, while the parameters in bindValue count from 1. NULL comes back as an
// invalid QVariant, the same form bindValue accepts, so expected values can be compared directly.
QVariant columnValue(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s, i)));
    // Whatever is neither NULL nor an integer is read as text; SQLite would convert a
    // floating-point result to its digits here.
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
    }
}

} // namespace

class TestJetLike : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a pattern, a text and whether the pattern covers the whole text. A match that
    // leaves characters over at either end counts as a failure.
    void matches_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");

        QTest::newRow("star matches any run") << "a*z"
                                              << "abcz" << true;
        QTest::newRow("star matches the empty run") << "a*z"
                                                    << "az" << true;
        // The z is found, but the c after it is covered by nothing.
        QTest::newRow("star needs the rest to match") << "a*z"
                                                      << "abzc" << false;
        // The first ab sits at offset 1 and the last must end the text at offset 6. Settling for
        // the ab at offset 4 as the last one would leave two characters over.
        QTest::newRow("star backtracks over repeats") << "*ab*ab"
                                                      << "xabyabab" << true;
        QTest::newRow("star alone matches empty text") << "*"
                                                       << "" << true;
        QTest::newRow("stars in a row") << "a**b"
                                        << "ab" << true;
        QTest::newRow("empty pattern matches empty text") << ""
                                                          << "" << true;
        QTest::newRow("empty pattern refuses text") << ""
                                                    << "a" << false;
        QTest::newRow("question mark takes one character") << "a?c"
                                                           << "abc" << true;
        QTest::newRow("question mark needs a character") << "a?c"
                                                         << "ac" << false;
        // The letter takes two bytes in UTF-8, so a question mark that took one byte would leave
        // half of it unmatched.
        QTest::newRow("question mark takes an accented letter whole") << "?"
                                                                      << "é" << true;
        QTest::newRow("question mark takes one character only") << "?"
                                                                << "ab" << false;
        QTest::newRow("number sign takes a digit") << "#-##"
                                                   << "5-12" << true;
        QTest::newRow("number sign refuses a letter") << "#"
                                                      << "x" << false;
        QTest::newRow("set holds the letter") << "[abc]x"
                                              << "bx" << true;
        QTest::newRow("set lacks the letter") << "[abc]x"
                                              << "dx" << false;
        QTest::newRow("set ignores case") << "[abc]"
                                          << "B" << true;
        QTest::newRow("range holds the letter") << "[a-f]1"
                                                << "d1" << true;
        QTest::newRow("range ignores case of text") << "[a-f]"
                                                    << "D" << true;
        QTest::newRow("upper-case range ignores case") << "[A-F]"
                                                       << "d" << true;
        QTest::newRow("range excludes a letter outside") << "[a-f]"
                                                         << "g" << false;
        QTest::newRow("range of digits") << "[0-4]#"
                                         << "39" << true;
        QTest::newRow("negated set refuses a member") << "[!abc]"
                                                      << "a" << false;
        QTest::newRow("negated set takes a non-member") << "[!abc]"
                                                        << "z" << true;
        QTest::newRow("negated range") << "[!0-9]*"
                                       << "x1" << true;
        // Case is folded before membership is tested. Otherwise A would count as a non-member and
        // the negated set would accept it.
        QTest::newRow("negated set ignores case") << "[!a]"
                                                  << "A" << false;
        // Brackets are the way to write a wildcard as itself; the rows below do the same for the
        // question mark, the number sign and the open bracket.
        QTest::newRow("bracketed star is a literal star") << "a[*]b"
                                                          << "a*b" << true;
        QTest::newRow("bracketed star is not a wildcard") << "a[*]b"
                                                          << "axb" << false;
        QTest::newRow("bracketed question mark is literal") << "[?]"
                                                            << "?" << true;
        QTest::newRow("bracketed number sign is literal") << "[#]"
                                                          << "#" << true;
        QTest::newRow("bracketed open bracket is literal") << "[[]x"
                                                           << "[x" << true;
        QTest::newRow("closing bracket outside a set is literal") << "a]"
                                                                  << "a]" << true;
        // A hyphen makes a range only between two characters. At either edge of the set it is a
        // member like the others.
        QTest::newRow("hyphen first in a set is literal") << "[-a]"
                                                          << "-" << true;
        QTest::newRow("hyphen last in a set is literal") << "[a-]"
                                                         << "-" << true;
        // The empty set takes up no character, so the pattern is equal to ab.
        QTest::newRow("empty set is the zero-length string") << "a[]b"
                                                             << "ab" << true;
        QTest::newRow("exclamation mark outside a set is literal") << "!a"
                                                                   << "!a" << true;
        // Percent and underscore are the wildcards of SQLite's own LIKE. Here they are ordinary
        // characters, and so the pattern does not match.
        QTest::newRow("percent is no wildcard") << "a%"
                                                << "abc" << false;
        QTest::newRow("underscore is no wildcard") << "a_c"
                                                   << "abc" << false;
        QTest::newRow("literal ignores case") << "SMITH"
                                              << "smith" << true;
        QTest::newRow("literal must match whole text") << "smith"
                                                       << "smithers" << false;
        QTest::newRow("prefix") << "SM*"
                                << "Smith" << true;
        QTest::newRow("prefix longer than text") << "SMITHS*"
                                                 << "Smith" << false;
        QTest::newRow("suffix") << "*ITH"
                                << "Smith" << true;
        QTest::newRow("suffix after accented text") << "*th"
                                                    << "Émith" << true;
        QTest::newRow("contains") << "*MIT*"
                                  << "Smith" << true;
        QTest::newRow("contains at the very end") << "*ITH*"
                                                  << "Smith" << true;
        QTest::newRow("contains misses") << "*MITT*"
                                         << "Smith" << false;
        QTest::newRow("contains a digit run") << "*555*"
                                              << "(212) 555-0100" << true;
        QTest::newRow("contains with blank inside") << "*JOHN SMITH*"
                                                    << "Mr John Smith" << true;
        // Begun at the first a, the segment fails at its third element, which wants b. Begun one
        // character later it fits, so a failed start must not skip past the next one.
        QTest::newRow("contains finds a word after a near miss") << "*a[a]b*"
                                                                 << "aaab" << true;
        QTest::newRow("accented upper matches lower") << "*É*"
                                                      << "café" << true;
        QTest::newRow("accented lower matches upper") << "ä*"
                                                      << "Äpfel" << true;
        QTest::newRow("accented letter is not its plain letter") << "e"
                                                                 << "é" << false;
        QTest::newRow("Cyrillic ignores case") << "*ИВАН*"
                                               << "иван" << true;
        // Capital sigma and final sigma both fold to the ordinary small sigma, so folding only the
        // capitals would not be enough.
        QTest::newRow("Greek final sigma folds to sigma") << "*Σ"
                                                          << "ς" << true;
        // Unicode folds the Kelvin sign to k, but the matcher must not. NOCASE ignores case for
        // ASCII letters only, so a text beginning with this sign lies outside the index range for
        // k, and a LIKE that matched it would lose it once the range is applied.
        QTest::newRow("Kelvin sign is not the letter k") << "k"
                                                         << "\u212A" << false;
        QTest::newRow("letter k is not the Kelvin sign") << "\u212A"
                                                         << "k" << false;
        QTest::newRow("long s is not the letter s") << "s"
                                                    << "\u017F" << false;
        QTest::newRow("dotted capital I is not the letter i") << "i"
                                                              << "\u0130" << false;
        // The capital, 0xC9, lies below the start of the range, 0xE0. Its lower case, 0xE9, lies
        // inside, so the folded character is the one to test.
        QTest::newRow("range finds an accented capital through its lower case") << "[à-ÿ]"
                                                                                << "É" << true;
        QTest::newRow("plain range leaves accented letters out") << "[a-z]"
                                                                 << "é" << false;
        QTest::newRow("wildcards with accents") << "?a*é"
                                                << "Ça va é" << true;
        QTest::newRow("letter after star with accent") << "*É?"
                                                       << "xxéy" << true;

        // Segments between stars, placed at their earliest place: tied to
        // the start, floating, tied to the end, and longer than 64 elements.
        QTest::newRow("ends overlap in a short text") << "abc*bcd"
                                                      << "abcd" << false;
        // The star may stand for nothing, so two and two characters fill a text of four. In the
        // row before, the ends need six characters and may not share the middle two.
        QTest::newRow("ends meet") << "ab*cd"
                                   << "abcd" << true;
        // The segment fits at offsets 0 and 3, but no star follows it, so it must cover the last
        // three characters, yab, and does not.
        QTest::newRow("last segment found only at the very end") << "*ab?"
                                                                 << "abxabyab" << false;
        QTest::newRow("last segment after a floating one") << "*ab*ab"
                                                           << "abab" << true;
        // The first segment takes Bcd at offset 1 and the second takes F1 at offset 5. The next
        // row swaps them: once F1 is taken, nothing is left for the other.
        QTest::newRow("floating segments in order") << "*b?d*f#*"
                                                    << "aBcdeF1" << true;
        QTest::newRow("floating segments out of order") << "*f#*b?d*"
                                                        << "aBcdeF1" << false;
        QTest::newRow("floating segment restarts inside a partial match") << "*a[a]b*"
                                                                          << "aaab" << true;
        QTest::newRow("floating set and accented letter") << "*[xé]É*"
                                                          << "zzÉé" << true;
        // The character before z is not an a, so the set accepts it, although it takes two bytes.
        QTest::newRow("floating negated set takes an accented letter") << "*[!a]z*"
                                                                       << "aaéz" << true;
        // This character takes three bytes in UTF-8 and must still count as one; the next row
        // checks that it does not pass as a digit.
        QTest::newRow("floating any-one takes a wide character") << "*a?b*"
                                                                 << "xa中b" << true;
        QTest::newRow("floating digit refuses a wide character") << "*a#b*"
                                                                 << "xa中b" << false;
        // Seventy letters push a segment beyond 64 elements, so its end falls into a second word.
        const QString seventy(70, QLatin1Char('a'));
        // The text holds 141 letters a in a row before the b. The segment has 71 elements and fits
        // only at the end of that run, over its last 70 letters and the b.
        QTest::newRow("segment over one word found") << "*" + seventy + "[b]*"
                                                     << "xx" + seventy + "a" + seventy + "bxx" << true;
        // Only 69 letters a stand before the b, one short of the 70 needed, and the x in front
        // cannot stand in for the missing one.
        QTest::newRow("segment over one word missed by one") << "*" + seventy + "[b]*"
                                                             << "x" + seventy.chopped(1) + "bx" << false;
        // The segment of 71 elements is tied to the end: the question mark takes the second
        // accented letter and the star is left with the first.
        QTest::newRow("segment over one word at the end") << "*?" + seventy << "éé" + seventy << true;
        // Needs 71 letters a at the start, but the text has 70 and then a b.
        QTest::newRow("segment over one word at the start")
            << "[a]" + seventy + "*" << seventy + "b" << false;
        QTest::newRow("long plain word found") << "*" + seventy + "b*"
                                               << "xx" + seventy + "a" + seventy + "Bxx" << true;
        QTest::newRow("long plain word missed") << "*" + seventy + "b*"
                                                << "xx" + seventy + "a" + seventy + "xx" << false;
        // The negated set is element 71. The star takes the first two letters, the next 70 fill
        // the plain part, and the accented letter is the non-member at the end.
        QTest::newRow("long segment with a set in its second word") << "*" + seventy + "[!a]"
                                                                    << "aa" + seventy + "é" << true;
    }
    void matches() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QString error;
        // On failure compile returns no pattern and puts the reason in error, which the check
        // below prints. The strings are handed over as UTF-8.
        const auto compiled = JetPattern::compile(pattern.toStdString(), &error);
        QVERIFY2(compiled.has_value(), qPrintable(error));
        QCOMPARE(compiled->matches(text.toStdString()), expected);
    }

    // A long segment against a long text of near misses once took seconds:
    // every place of the text was a new start that failed at the segment's
    // end. It is read once now, whatever the pattern.
    void longSegmentAgainstLongText_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("endsInB");
        // Each ending is tried as a set and as a plain letter. The segment has 1000 elements in
        // both forms, but only the second is plain text throughout.
        QTest::newRow("set: no match") << "[b]" << false;
        QTest::newRow("set: match at the very end") << "[b]" << true;
        QTest::newRow("plain word: no match") << "b" << false;
        QTest::newRow("plain word: match at the very end") << "b" << true;
    }
    void longSegmentAgainstLongText() {
        QFETCH(QString, last);
        QFETCH(bool, endsInB);
        const std::string pattern = "*" + std::string(999, 'a') + last.toStdString() + "*";
        // The text is 1048576 letters long. Trying the 999 letters afresh at each place would take
        // about a thousand million comparisons.
        std::string text(1 << 20, 'a');
        if (endsInB)
            text.back() = 'B';
        const auto compiled = JetPattern::compile(pattern);
        QVERIFY(compiled.has_value());
        QCOMPARE(compiled->matches(text), endsInB);
    }

    void malformedPatternsAreErrors_data() {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("open bracket never closed") << "[abc";
        QTest::newRow("lone open bracket") << "[";
        QTest::newRow("open bracket after text") << "*word[";
        QTest::newRow("negated set never closed") << "a[!b";
        // A range whose first character comes after its last is refused, not read as an empty set
        // or turned round.
        QTest::newRow("reversed range") << "[z-a]";
        QTest::newRow("reversed digit range") << "[9-0]";
    }
    void malformedPatternsAreErrors() {
        QFETCH(QString, pattern);
        QString error;
        QVERIFY(!JetPattern::compile(pattern.toStdString(), &error).has_value());
        QVERIFY2(error.startsWith(QLatin1String("Invalid pattern string")), qPrintable(error));

        // In SQL the statement fails with that message instead of matching.
        Connection db = openMemory();
        // Preparing succeeds even for these patterns, because the pattern is only a parameter at
        // this point. The error can appear no earlier than the step.
        Statement s = prepare(db.get(), "SELECT jet_like(?1, 'abc')");
        bindValue(s.get(), 1, pattern);
        QCOMPARE(sqlite3_step(s.get()), SQLITE_ERROR);
        QVERIFY2(
            QString::fromUtf8(sqlite3_errmsg(db.get())).startsWith(QLatin1String("Invalid pattern string")),
            sqlite3_errmsg(db.get()));
    }

    // The first character of each text is an incomplete UTF-8 sequence. The question mark must
    // take it as one character without swallowing the b that may follow.
    void brokenUtf8TextIsWalkedSafely() {
        const auto pattern = JetPattern::compile("?b*");
        QVERIFY(pattern.has_value());
        // A lone continuation byte and a cut-short sequence count as one character each.
        QVERIFY(pattern->matches(std::string_view("\x80"
                                                  "bc",
                                                  3)));
        // 0xC3 announces a second byte, but b cannot be one. It must remain a character of its own
        // for the pattern to match.
        QVERIFY(pattern->matches(std::string_view("\xC3"
                                                  "b",
                                                  2)));
        // The two bytes begin a three-byte sequence that the text breaks off. The question mark
        // has something to take, but no b follows.
        QVERIFY(!pattern->matches(std::string_view("\xE2\x82", 2)));
        // A pattern may hold a broken sequence too: it compiles and matches the same byte at the
        // end of the text.
        QVERIFY(JetPattern::compile("*\xC3")->matches(std::string_view("a\xC3", 2)));
    }

    void foldCaseNeverLandsOnAscii_data() {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<uint>("folded");
        QTest::newRow("ASCII capital") << uint('Q') << uint('q');
        // The open bracket, 0x5B, comes directly after Z, 0x5A, so this row checks the upper end
        // of the capitals that are folded.
        QTest::newRow("ASCII bracket stays") << uint('[') << uint('[');
        QTest::newRow("E acute") << 0xC9u << 0xE9u;
        QTest::newRow("A umlaut") << 0xC4u << 0xE4u;
        QTest::newRow("Cyrillic capital") << 0x416u << 0x436u;
        // The folded letter takes two bytes in UTF-8 where the capital takes three, so folding can
        // change the length of a text.
        QTest::newRow("capital with a three-byte form") << 0x1E9Eu << 0xDFu;
        // Full Unicode folding or lower-casing would turn this sign and the two letters below into
        // k, s and i. They stay as they are, so that an ASCII letter in a pattern matches only
        // ASCII letters, as NOCASE does.
        QTest::newRow("Kelvin sign stays") << 0x212Au << 0x212Au;
        QTest::newRow("long s stays") << 0x17Fu << 0x17Fu;
        QTest::newRow("dotted capital I stays") << 0x130u << 0x130u;
    }
    void foldCaseNeverLandsOnAscii() {
        QFETCH(uint, codePoint);
        QFETCH(uint, folded);
        QCOMPARE(uint(foldCase(char32_t(codePoint))), folded);
    }

    void likeInSql_data() {
        QTest::addColumn<QVariant>("pattern");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        const QVariant null;
        QTest::newRow("match") << QVariant("*MI*") << QVariant("smith") << QVariant(1LL);
        QTest::newRow("no match") << QVariant("*XY*") << QVariant("smith") << QVariant(0LL);
        // The result is NULL and not 0, so a WHERE drops the row both with the condition and with
        // its negation.
        QTest::newRow("null value never matches, not even star") << QVariant("*") << null << null;
        QTest::newRow("zero-length value matches star") << QVariant("*") << QVariant("") << QVariant(1LL);
        QTest::newRow("zero-length value misses a letter") << QVariant("?") << QVariant("") << QVariant(0LL);
        QTest::newRow("null pattern") << null << QVariant("smith") << null;
        // The number 12 becomes the text 12: the 1 matches itself and the number sign takes the 2.
        QTest::newRow("number is matched as its digits") << QVariant("1#") << QVariant(12LL) << QVariant(1LL);
    }
    void likeInSql() {
        QFETCH(QVariant, pattern);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        Connection db = openMemory();
        Statement s = prepare(db.get(), "SELECT jet_like(?1, ?2)");
        bindValue(s.get(), 1, pattern);
        bindValue(s.get(), 2, value);
        QCOMPARE(sqlite3_step(s.get()), SQLITE_ROW);
        QCOMPARE(columnValue(s.get(), 0), expected);
    }

    // The compiled pattern is kept per statement: a new value bound to the
    // same statement, and a pattern that changes from row to row, must both
    // be matched afresh.
    void cachedPatternFollowsTheBoundValue() {
        Connection db = openMemory();
        exec(db.get(), "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, pat TEXT);"
                       "INSERT INTO t(name, pat) VALUES ('Adams','a*'), ('Baker','*k*'), ('Clark','x*'), "
                       "('adam', NULL);");
        Statement s = prepare(
            db.get(), "SELECT group_concat(id) FROM (SELECT id FROM t WHERE jet_like(?1, name) ORDER BY id)");
        // A statement that has been stepped must be reset before it accepts a new value. An error
        // comes back as a word that cannot be mistaken for a list of ids.
        auto run = [&](const char* pattern) {
            sqlite3_reset(s.get());
            sqlite3_bind_text(s.get(), 1, pattern, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s.get()) != SQLITE_ROW)
                return QString(QStringLiteral("error"));
            return columnValue(s.get(), 0).toString();
        };
        QCOMPARE(run("A*"), QStringLiteral("1,4"));
        QCOMPARE(run("*R*"), QStringLiteral("2,3"));
        // Going back to the first pattern shows that the second has not stayed behind in the
        // statement.
        QCOMPARE(run("A*"), QStringLiteral("1,4"));

        Statement perRow =
            prepare(db.get(),
                    "SELECT group_concat(id) FROM (SELECT id FROM t WHERE jet_like(pat, name) ORDER BY id)");
        // Adams fits a* and Baker fits *k*, while Clark does not fit x*. The last row has a NULL
        // pattern, so its result is NULL and the WHERE leaves it out.
        QCOMPARE(sqlite3_step(perRow.get()), SQLITE_ROW);
        QCOMPARE(columnValue(perRow.get(), 0).toString(), QStringLiteral("1,2"));
    }

    // Patterns are remembered by their whole text, length included: one
    // holding a NUL is a pattern of its own, on the same statement and on
    // a new one alike.
    // The one analysis every index range comes from: the ASCII prefix of a
    // pattern and the NOCASE range of the texts that begin with it.
    void nocaseRangeOfAPattern_data() {
        // Low is the prefix in lower case, and high is the same text with its last character
        // raised to the next one that NOCASE tells apart. Smith* thus runs from smith up to smiti,
        // and high itself lies outside.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("a word and a star") << "Smith*"
                                           << "smith"
                                           << "smiti";
        // The range is the same as with a star and therefore too wide for this pattern, since
        // smithers lies in it. It only narrows the search; the LIKE decides.
        QTest::newRow("a word alone") << "smith"
                                      << "smith"
                                      << "smiti";
        QTest::newRow("a wildcard ends the prefix") << "Sm?th*"
                                                    << "sm"
                                                    << "sn";
        QTest::newRow("a digit sign ends the prefix") << "55#*"
                                                      << "55"
                                                      << "56";
        QTest::newRow("a set ends the prefix") << "ab[cd]*"
                                               << "ab"
                                               << "ac";
        // The prefix stops before the first character beyond ASCII, which leaves m alone and a
        // wider range.
        QTest::newRow("an accented letter ends the prefix") << "Müller*"
                                                            << "m"
                                                            << "n";
        QTest::newRow("a NUL ends the prefix") << QStringLiteral("ab") + QChar(0) + "c*"
                                               << "ab"
                                               << "ac";
        // The character after z in ASCII is the open brace, 0x7B.
        QTest::newRow("the last character z") << "Z*"
                                              << "z"
                                              << "{";
        // The code after @ is A, but NOCASE compares the capitals as small letters, so nothing
        // sorts in their place. The next character in that order is the open bracket, 0x5B.
        QTest::newRow("the last character @ skips the capitals") << "info@*"
                                                                 << "info@"
                                                                 << "info[";
        QTest::newRow("the last character ~") << "x~"
                                              << "x~" << QStringLiteral("x\x7f");
        // DEL is the last ASCII character, so the upper bound has to leave ASCII. U+0080 is the
        // next code point and sorts after it in UTF-8 as well.
        QTest::newRow("the last character DEL")
            << QStringLiteral("x\x7f*") << QStringLiteral("x\x7f") << QStringLiteral("x\u0080");
        // The set holds a single letter, but a bracket ends the prefix whatever stands inside, and
        // nothing comes before it here.
        QTest::newRow("a bracket first") << "[a]bc*" << none << none;
        QTest::newRow("a wildcard first") << "?bc*" << none << none;
        QTest::newRow("a star first") << "*bc" << none << none;
        QTest::newRow("an accented letter first") << "Émile*" << none << none;
        QTest::newRow("a non-Latin letter first") << "Ωμέγα*" << none << none;
        // Counted as a k, the sign would give a range that begins at k, while the texts it matches
        // sort beyond ASCII.
        QTest::newRow("the Kelvin sign, which folds to k elsewhere") << "\u212A*" << none << none;
        QTest::newRow("empty") << "" << none << none;
        // The plain letters ab stand before the bracket, yet a pattern that does not compile gives
        // no range at all.
        QTest::newRow("malformed") << "ab[c" << none << none;
    }
    void nocaseRangeOfAPattern() {
        QFETCH(QString, pattern);
        QFETCH(QString, low);
        QFETCH(QString, high);
        const std::optional<NocaseRange> range = nocaseRange(pattern);
        // The marker stands for a missing range, so that rows with and without one can share the
        // same two columns.
        QCOMPARE(range ? range->low : QStringLiteral("<none>"), low);
        QCOMPARE(range ? range->high : QStringLiteral("<none>"), high);
    }

    // Cut at the NUL, the second pattern would equal the first and find both names. Taken whole,
    // it asks for texts that end in a NUL and zz, and there are none.
    void patternHoldingANulIsNotItsStart() {
        Connection db = openMemory();
        exec(db.get(), "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                       "INSERT INTO t(name) VALUES ('John Smith'), ('Smithers');");
        const char* sql = "SELECT count(*) FROM t WHERE jet_like(?1, name)";
        auto count = [&](sqlite3_stmt* s, const QByteArray& pattern) {
            sqlite3_reset(s);
            // The length is passed explicitly, since -1 would make SQLite stop at the first NUL. A
            // failed step gives -1, which is distinct from a count of 0.
            sqlite3_bind_text(s, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
            return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        };
        const QByteArray plain("*SMITH*");
        // Ten bytes: seven for the plain pattern, the NUL and two letters.
        const QByteArray withNul("*SMITH*\0zz", 10);
        Statement s = prepare(db.get(), sql);
        QCOMPARE(count(s.get(), plain), 2);
        QCOMPARE(count(s.get(), withNul), 0);
        // Switching back checks the other direction: the longer pattern must not be used for the
        // shorter one either.
        QCOMPARE(count(s.get(), plain), 2);
        Statement fresh = prepare(db.get(), sql);
        QCOMPARE(count(fresh.get(), withNul), 0);
    }

    // NULL joins as empty text as long as one value is not NULL; only when all of them are NULL is
    // the result NULL.
    void concat_data() {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QVariant>("expected");
        const QVariant null;
        const QString longText(600, QLatin1Char('x'));
        QTest::newRow("two texts") << QVariantList{"Smith", ", "} << QVariant("Smith, ");
        QTest::newRow("both null is null") << QVariantList{null, null} << null;
        QTest::newRow("null left joins as empty") << QVariantList{null, "x"} << QVariant("x");
        QTest::newRow("null right joins as empty") << QVariantList{"x", null} << QVariant("x");
        // Zero-length text is a value, so the result is zero-length text and not NULL.
        QTest::newRow("null and zero-length text") << QVariantList{null, ""} << QVariant("");
        QTest::newRow("integer as decimal") << QVariantList{42LL, "*"} << QVariant("42*");
        QTest::newRow("negative integer") << QVariantList{"n=", -7LL} << QVariant("n=-7");
        // SQLite's own conversion to text would give 2.0 here.
        QTest::newRow("whole double has no decimals") << QVariantList{2.0, ""} << QVariant("2");
        QTest::newRow("fractional double") << QVariantList{2.5, "x"} << QVariant("2.5x");
        QTest::newRow("accented text stays whole") << QVariantList{"Ça", "fé"} << QVariant("Çafé");
        QTest::newRow("chain of nulls is null") << QVariantList{null, null, null, null} << null;
        QTest::newRow("chain with one value") << QVariantList{null, null, "a", null} << QVariant("a");
        // The comma is followed by three blanks, one from the separator and two from the fourth
        // value; the NULLs add nothing.
        QTest::newRow("chain of a name")
            << QVariantList{"Zeta", ", ", null, "  ", null} << QVariant("Zeta,   ");
        // The joined text has 600 + 1 + 600 = 1201 characters.
        QTest::newRow("long text beyond the stack buffer")
            << QVariantList{longText, "|", longText} << QVariant(longText + "|" + longText);
    }
    void concat() {
        QFETCH(QVariantList, values);
        QFETCH(QVariant, expected);
        Connection db = openMemory();
        QStringList placeholders;
        for (qsizetype i = 1; i <= values.size(); ++i)
            placeholders << QStringLiteral("?%1").arg(i);
        // The function takes as many arguments as the row has values: two values give SELECT
        // jet_concat(?1, ?2).
        const QByteArray sql = ("SELECT jet_concat(" + placeholders.join(", ") + ")").toUtf8();
        Statement s = prepare(db.get(), sql.constData());
        // The list counts from 0 and SQLite's parameters from 1, hence the added 1.
        for (qsizetype i = 0; i < values.size(); ++i)
            bindValue(s.get(), int(i) + 1, values[i]);
        QCOMPARE(sqlite3_step(s.get()), SQLITE_ROW);
        QCOMPARE(columnValue(s.get(), 0), expected);
    }
};

QTEST_GUILESS_MAIN(TestJetLike)
#include "test_jetlike.moc"
