/*
 * Checks how the character set of an import file is detected and how text is turned into
 * Windows-1252 and back. Tables of byte strings go through detectCharset, which must leave its
 * device at the start again, and Utf8Validator is fed one character in two pieces. Bytes that are
 * not valid UTF-8 count as Windows-1252 unless a byte order mark stands in front. The conversion
 * tests also hold that a refused text leaves the output buffer as it was.
 */
#include "exchange/charset.h"

#include <QBuffer>
#include <QTest>

using namespace tolva::exchange;

// Which character set an import file is read in, and Windows-1252 itself.
class TestCharset : public QObject {
    Q_OBJECT

private slots:
    void detectsTheCharacterSet_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("charset");
        QTest::newRow("a byte order mark") << QByteArray("\xEF\xBB\xBF\"a\"") << int(Charset::Utf8WithBom);
        // The mark alone decides: 0xE9 with nothing after it is not valid UTF-8, yet the answer
        // stays Utf8WithBom.
        QTest::newRow("a mark in front of text that is not UTF-8")
            << QByteArray("\xEF\xBB\xBF\xE9") << int(Charset::Utf8WithBom);
        QTest::newRow("valid UTF-8 without a mark")
            << QStringLiteral("Zoë 山田 😀").toUtf8() << int(Charset::Utf8);
        QTest::newRow("plain ASCII") << QByteArray("\"a\",\"b\"\r\n") << int(Charset::Utf8);
        QTest::newRow("an empty file") << QByteArray() << int(Charset::Utf8);
        QTest::newRow("a Windows-1252 e acute") << QByteArray("\"Ren\xE9\"") << int(Charset::Windows1252);
        QTest::newRow("Windows-1252 that looks like the start of a sequence")
            << QByteArray("\xC3\x28") << int(Charset::Windows1252);
        // 0xC0 0xAF would decode to U+002F, a slash, which UTF-8 may write only as a single byte.
        QTest::newRow("an overlong form") << QByteArray("\xC0\xAF") << int(Charset::Windows1252);
        QTest::newRow("an encoded surrogate") << QByteArray("\xED\xA0\x80") << int(Charset::Windows1252);
        // The four bytes would give U+110000, one past the last code point U+10FFFF.
        QTest::newRow("past the last code point")
            << QByteArray("\xF4\x90\x80\x80") << int(Charset::Windows1252);
        QTest::newRow("a sequence cut off at the end")
            << QByteArray("abc\xE5\xB1") << int(Charset::Windows1252);
        // 200,000 letters and a valid ü come before the bad byte, so a check of the opening bytes
        // alone would answer UTF-8.
        QTest::newRow("one bad byte far into the file")
            << QByteArray(200000, 'a') + QStringLiteral("ü").toUtf8() + QByteArray("\x92")
            << int(Charset::Windows1252);
    }
    void detectsTheCharacterSet() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, charset);
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QCOMPARE(int(detectCharset(in)), charset);
        QCOMPARE(in.pos(), 0); // the reading starts again at the beginning
    }

    void aSequenceSplitBetweenPiecesIsValid() {
        const QByteArray text = QStringLiteral("山").toUtf8();
        Utf8Validator check;
        check.feed(text.left(1));
        // Only one of the three bytes has been fed. Asking must not disturb the state, because the
        // next piece completes the same character.
        QVERIFY(!check.finish());
        check.feed(text.mid(1));
        QVERIFY(check.finish());
    }

    void everyByteOfWindows1252RoundTrips() {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = fromWindows1252(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text[0x80], QChar(0x20AC));
        QCOMPARE(text[0x9F], QChar(0x0178));
        QCOMPARE(text[0xE9], QChar(0xE9));
        // The x already in the buffer shows that the conversion appends and does not replace.
        QByteArray back = "x";
        QVERIFY(appendAsWindows1252(text.toUtf8(), back));
        QCOMPARE(back, "x" + all);
    }

    void aCharacterOutsideWindows1252IsRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("Polish L") << QStringLiteral("Łódź");
        QTest::newRow("CJK") << QStringLiteral("山田");
        QTest::newRow("beyond the basic plane") << QStringLiteral("😀");
        QTest::newRow("a two-byte letter outside Latin-1") << QStringLiteral("ā");
    }
    void bytesThatAreNotUtf8AreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a lone continuation byte") << QByteArray("a\x80");
        QTest::newRow("a cut-off sequence") << QByteArray("a\xC3");
        // 0xC1 0x81 would decode to 0x41, the letter A.
        QTest::newRow("an overlong form of an ASCII letter") << QByteArray("\xC1\x81");
    }
    void bytesThatAreNotUtf8AreRefused() {
        QFETCH(QByteArray, bytes);
        QByteArray out;
        QVERIFY(!appendAsWindows1252(bytes, out));
        QVERIFY(out.isEmpty());
    }

    void aCharacterOutsideWindows1252IsRefused() {
        QFETCH(QString, text);
        // The text starts with "abc ", which does fit, so a conversion that appended as it went
        // would leave those letters behind the old content.
        QByteArray out = "kept";
        QVERIFY(!appendAsWindows1252((QStringLiteral("abc ") + text).toUtf8(), out));
        QCOMPARE(out, QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestCharset)

#include "test_charset.moc"
