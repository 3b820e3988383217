#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QIODevice;

namespace tolva::exchange {

// The character sets exchange files are written and read in.
enum class Charset {
    Windows1252, // one byte per character, as older programs expect
    Utf8,        // UTF-8 without a byte order mark
    Utf8WithBom, // UTF-8 behind the byte order mark EF BB BF
};

inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Windows-1252 as the web defines it: 0x80..0x9F are the typographic
// characters of the code page, the five bytes it leaves unassigned stand for
// the C1 controls of the same number, and everything else is Latin-1. Every
// byte decodes, and everything decoded encodes back to the same byte.
QString fromWindows1252(QByteArrayView bytes);
// Appends UTF-8 text to out in Windows-1252; false (with out cut back to
// where it was) when a character has no byte there, or the bytes are not
// UTF-8.
bool appendAsWindows1252(QByteArrayView utf8, QByteArray& out);

// Checks UTF-8 a piece at a time, so a file can be judged without being held
// whole: a sequence cut between two pieces is carried over.
class Utf8Validator {
public:
    void feed(QByteArrayView bytes);
    // Valid when nothing bad was seen and no sequence is left open.
    bool finish() const { return m_valid && m_pending == 0; }
    // True as soon as a byte was seen that no valid UTF-8 text holds.
    bool failed() const { return !m_valid; }

private:
    bool m_valid = true;
    int m_pending = 0;      // continuation bytes still expected
    unsigned m_lowest = 0;  // allowed range of the next continuation byte,
    unsigned m_highest = 0; // which excludes overlong forms and surrogates
};

// The character set of an import file: a UTF-8 byte order mark means UTF-8;
// otherwise text that is valid UTF-8 is UTF-8 (plain ASCII included);
// anything else is Windows-1252. Reads the device from its current place to
// the end and goes back there. Raises Error(Io) when the device cannot seek.
Charset detectCharset(QIODevice& in);

} // namespace tolva::exchange
