/*
 * Feeds byte arrays through a CsvValueReader and compares the flat list of values that comes out,
 * whatever lines they stood on. Most rows go through readAll, which drains the reader with next()
 * and then asks atEnd(); two tests build the reader themselves to see atEnd() between the calls.
 * Both ways hold the two calls to one contract: atEnd() is false as long as next() still has a
 * value to give, an empty one included.
 */
#include "exchange/valuereader.h"

#include <QBuffer>
#include <QTest>

using namespace tolva::exchange;

namespace {

// An empty value is a filled optional holding an empty string, so it joins the list; the loop
// stops at the first optional without a value.
QStringList readAll(const QByteArray& bytes, Charset charset, bool* atEndAfter = nullptr) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    CsvValueReader reader(in, charset);
    QStringList values;
    while (auto v = reader.next())
        values << *v;
    if (atEndAfter)
        *atEndAfter = reader.atEnd();
    return values;
}

} // namespace

// The stream of values a file gives, whatever its lines.
class TestValueReader : public QObject {
    Q_OBJECT

private slots:
    void readsValues_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("quoted values of the export")
            << QByteArray("\"a\",\"b\"\r\n\"c\",\"d\"\r\n") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("lines do not matter")
            << QByteArray("\"a\"\r\n\"b\",\"c\"\r\n\"d\"\r\n") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("unquoted values") << QByteArray("a,b\r\nc,d") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("commas inside quotes")
            << QByteArray("\"1 Main St, Suite 4\",x") << QStringList{"1 Main St, Suite 4", "x"};
        // In the first value the last three quotes are a pair, giving one quote, and then the
        // closing one. The second value is four quotes: opening, a pair, closing.
        QTest::newRow("two quotes inside quotes are one")
            << QByteArray("\"the \"\"boss\"\"\",\"\"\"\"\r\n") << QStringList{"the \"boss\"", "\""};
        QTest::newRow("line breaks inside quotes are kept")
            << QByteArray("\"one\r\ntwo\nthree\rfour\",x") << QStringList{"one\r\ntwo\nthree\rfour", "x"};
        QTest::newRow("a lone LF ends a line") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("a lone CR ends a line") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        // The last line holds two blanks and no comma, and counts as blank too.
        QTest::newRow("blank lines give no value")
            << QByteArray("a\r\n\r\n\n\r\rb\r\n  \r\n") << QStringList{"a", "b"};
        QTest::newRow("blanks in front are skipped, blanks after an unquoted value kept")
            << QByteArray("  a  ,\t b\t\r\n") << QStringList{"a  ", "b\t"};
        QTest::newRow("blanks around a quoted value are skipped")
            << QByteArray(" \"a\"  , \"b\" \r\n") << QStringList{"a", "b"};
        QTest::newRow("blanks inside quotes are kept") << QByteArray("\"  a  \"") << QStringList{"  a  "};
        QTest::newRow("empty values between commas")
            << QByteArray("a,,\"\",b") << QStringList{"a", "", "", "b"};
        // Three commas give six values: the line end, or the end of the file, closes the empty
        // value that the comma began.
        QTest::newRow("a comma before a line end ends an empty value")
            << QByteArray("a,\r\nb,\nc,") << QStringList{"a", "", "b", "", "c", ""};
        QTest::newRow("a line of only a comma gives two empty values")
            << QByteArray(",\r\n") << QStringList{"", ""};
        // The text joins the quoted part, and the blank before the comma is dropped, though an
        // unquoted value would keep it.
        QTest::newRow("text after the closing quote is kept")
            << QByteArray("\"ab\"cd ,e") << QStringList{"abcd", "e"};
        QTest::newRow("a quote inside an unquoted value is plain text")
            << QByteArray("5\" disk,x") << QStringList{"5\" disk", "x"};
        QTest::newRow("an unclosed quote runs to the end")
            << QByteArray("a,\"bc\r\nd") << QStringList{"a", "bc\r\nd"};
        QTest::newRow("no line end at the end of the file")
            << QByteArray("\"a\",\"b\"") << QStringList{"a", "b"};
        QTest::newRow("an empty file") << QByteArray() << QStringList{};
        QTest::newRow("RFC 4180 sample") << QByteArray("aaa,\"b\r\nbb\",\"c\"\"cc\"\r\nzzz,yyy,xxx\r\n")
                                         << QStringList{"aaa", "b\r\nbb", "c\"cc", "zzz", "yyy", "xxx"};
    }
    void readsValues() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, values);
        bool atEnd = false;
        QCOMPARE(readAll(bytes, Charset::Utf8, &atEnd), values);
        QVERIFY(atEnd);
    }

    void atEndOnlyWhenNoValueIsLeft_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("blanks and line ends only") << QByteArray("  \r\n\n  \r") << true;
        QTest::newRow("a value after blank lines") << QByteArray("\r\n\r\nx") << false;
        QTest::newRow("an empty quoted value") << QByteArray("\r\n\"\"") << false;
    }
    // atEnd() is asked first, so its look past blanks and line ends must not use up the value that
    // next() then gives.
    void atEndOnlyWhenNoValueIsLeft() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, atEnd);
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        CsvValueReader reader(in, Charset::Utf8);
        QCOMPARE(reader.atEnd(), atEnd);
        QCOMPARE(reader.next().has_value(), !atEnd);
    }

    // After "a" no text is left, yet the comma still owes a value. A test for remaining bytes
    // alone could lose it, so atEnd() must stay false until the empty value is taken.
    void aTrailingCommaIsOneMoreValue() {
        QBuffer in;
        in.setData("a,");
        in.open(QIODevice::ReadOnly);
        CsvValueReader reader(in, Charset::Utf8);
        QCOMPARE(*reader.next(), QStringLiteral("a"));
        QVERIFY(!reader.atEnd());
        QCOMPARE(*reader.next(), QString());
        QVERIFY(reader.atEnd());
    }

    void decodesTheCharacterSet_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("value");
        // Bytes 80 and 96 are the euro sign and the en dash here but control characters in
        // Latin-1, so decoding as Latin-1 would fail this row.
        QTest::newRow("Windows-1252")
            << QByteArray("\"Ren\xE9 \x80\x96\"") << int(Charset::Windows1252) << QStringLiteral("René €–");
        QTest::newRow("UTF-8") << QStringLiteral("\"René 山田\"").toUtf8() << int(Charset::Utf8)
                               << QStringLiteral("René 山田");
        // The three bytes of the mark must neither enter the value nor keep the quote behind them
        // from opening it.
        QTest::newRow("UTF-8 behind its mark")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"Łukasz\"").toUtf8() << int(Charset::Utf8WithBom)
            << QStringLiteral("Łukasz");
    }
    void decodesTheCharacterSet() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, charset);
        QFETCH(QString, value);
        QCOMPARE(readAll(bytes, Charset(charset)), QStringList{value});
    }

    // Values, quotes and characters cut across the reader's pieces of the
    // file come out whole.
    void valuesAcrossPiecesOfTheFile_data() {
        QTest::addColumn<int>("charset");
        QTest::newRow("UTF-8") << int(Charset::Utf8);
        QTest::newRow("Windows-1252") << int(Charset::Windows1252);
    }
    void valuesAcrossPiecesOfTheFile() {
        QFETCH(int, charset);
        QStringList expected;
        QString text;
        // Repeating the text one to seven times shifts the offsets, so that doubled quotes, CR LF
        // pairs and the two bytes of a UTF-8 é can meet a border. A line end follows every third
        // value. The last, 19999, leaves 1 when divided by 3 and would get a comma, hence one
        // empty value too many, without the second condition.
        for (int i = 0; i < 20000; ++i) {
            const QString v = QStringLiteral("é%1 \"q\"\r\n").arg(i).repeated(1 + i % 7);
            expected << v;
            text += QLatin1Char('"') + QString(v).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                    QLatin1Char('"') + (i % 3 && i < 19999 ? QStringLiteral(",") : QStringLiteral("\r\n"));
        }
        // é is the one character beyond ASCII and is E9 in both sets, so toLatin1() gives valid
        // Windows-1252.
        const QByteArray bytes = Charset(charset) == Charset::Utf8 ? text.toUtf8() : text.toLatin1();
        // Above 262144 bytes, pieces of up to 64 KiB leave at least four borders to cross.
        QVERIFY(bytes.size() > 4 * 65536);
        QCOMPARE(readAll(bytes, Charset(charset)), expected);
    }
};

QTEST_GUILESS_MAIN(TestValueReader)

#include "test_valuereader.moc"
