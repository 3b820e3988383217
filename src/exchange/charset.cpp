/*
 * Decodes Windows-1252 to a QString, re-encodes UTF-8 as Windows-1252, and tells which of the two
 * a file is in. Both directions share the table kHigh for 0x80 to 0x9F, read by index when
 * decoding and searched when encoding. detectCharset looks for the mark, then feeds the file in
 * chunks to a Utf8Validator, which keeps its state from piece to piece.
 */
#include "exchange/charset.h"

#include "base/error.h"

#include <QIODevice>
#include <array>

namespace tolva::exchange {

namespace {

// 0x80..0x9F; the unassigned bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for a character, or -1 when it has none. U+2122 sits at index 25 of kHigh, so it
// becomes 0x80 + 25 = 0x99.
int byteFor(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < int(kHigh.size()); ++i)
        if (kHigh[size_t(i)] == c)
            return 0x80 + i;
    return -1;
}

constexpr qint64 kChunk = 1 << 16;

} // namespace

QString fromWindows1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (const char b : bytes) {
        // Plain char may be signed; without the cast 0xE9 could turn negative and widen to the
        // wrong character.
        const auto u = static_cast<unsigned char>(b);
        *d++ = QChar(u >= 0x80 && u < 0xA0 ? kHigh[u - 0x80] : char16_t(u));
    }
    return out;
}

bool appendAsWindows1252(QByteArrayView utf8, QByteArray& out) {
    const qsizetype start = out.size();
    // Earlier characters may already be in out when a bad one turns up, so refusing takes back the
    // whole text.
    const auto refuse = [&] {
        out.truncate(start);
        return false;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const auto* ascii = p;
        while (p < end && *p < 0x80)
            ++p;
        out.append(reinterpret_cast<const char*>(ascii), p - ascii);
        if (p == end)
            break;
        // Only two-byte sequences (up to U+07FF) and the three-byte ones of
        // the punctuation block (U+2000..U+21FF) can be Windows-1252.
        char32_t c = 0;
        if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            // C3 A9 gives 3 << 6 | 0x29 = U+00E9, which is also its byte.
            c = char32_t(*p & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if (*p >= 0xE0 && *p <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
                   (p[2] & 0xC0) == 0x80) {
            // E2 82 AC gives U+20AC, which byteFor turns into 0x80.
            c = char32_t(*p & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        } else {
            return refuse();
        }
        const int b = c <= 0xFFFF ? byteFor(char16_t(c)) : -1;
        if (b < 0 || b < 0x80)
            return refuse(); // no byte, or an overlong form of ASCII
        out.append(char(b));
    }
    return true;
}

void Utf8Validator::feed(QByteArrayView bytes) {
    for (const char ch : bytes) {
        if (!m_valid)
            return;
        const auto b = static_cast<unsigned char>(ch);
        if (m_pending > 0) {
            if (b < m_lowest || b > m_highest) {
                m_valid = false;
                return;
            }
            // Only the first byte after the lead can have a narrowed range; later ones take 80 to
            // BF again. E0 9F fails at once, while E0 A0 80 passes.
            m_lowest = 0x80;
            m_highest = 0xBF;
            --m_pending;
            continue;
        }
        if (b < 0x80)
            continue;
        m_lowest = 0x80;
        m_highest = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            m_pending = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_pending = 2;
            if (b == 0xE0)
                m_lowest = 0xA0; // no overlong three-byte forms
            else if (b == 0xED)
                m_highest = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_pending = 3;
            if (b == 0xF0)
                m_lowest = 0x90;
            else if (b == 0xF4)
                m_highest = 0x8F; // nothing past U+10FFFF
        } else {
            m_valid = false;
        }
    }
}

Charset detectCharset(QIODevice& in) {
    const qint64 start = in.pos();
    if (in.isSequential())
        throw Error(Error::Code::Io, QStringLiteral("The file cannot be read twice."));
    // peek leaves the position alone, so when the mark is found the device still stands before it.
    const QByteArray head = in.peek(3);
    if (head == QByteArrayView(kUtf8Bom))
        return Charset::Utf8WithBom;
    Utf8Validator check;
    while (!check.failed()) {
        const QByteArray piece = in.read(kChunk);
        if (piece.isEmpty())
            break;
        check.feed(piece);
    }
    if (!in.seek(start))
        throw Error(Error::Code::Io, QStringLiteral("The file cannot be read twice."));
    // An open sequence at the end counts as invalid: a file that ends in a lone C3 is taken as
    // Windows-1252.
    return check.finish() ? Charset::Utf8 : Charset::Windows1252;
}

} // namespace tolva::exchange
