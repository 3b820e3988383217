/*
 * Turns the bytes of a device into values while holding just the text still to be read. fill()
 * drops the consumed front of m_buf and decodes the next piece, and more() calls it when m_pos
 * reaches the end, so a position taken before more() may be stale after it. next() reads one value
 * and leaves m_pos past its separator. m_afterComma carries over to the next call whether that
 * separator was a comma, in which case another value is still due.
 */
#include "exchange/valuereader.h"

#include "base/error.h"

#include <QIODevice>

namespace tolva::exchange {

namespace {

constexpr qint64 kChunk = 1 << 16;

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
bool isLineEnd(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}
bool endsUnquoted(QChar c) {
    return c == QLatin1Char(',') || isLineEnd(c);
}

} // namespace

CsvValueReader::CsvValueReader(QIODevice& in, Charset charset) : m_in(in), m_charset(charset) {
    if (charset == Charset::Utf8WithBom && m_in.peek(3) == QByteArrayView(kUtf8Bom))
        m_in.skip(3);
}

bool CsvValueReader::fill() {
    if (m_deviceDone)
        return false;
    m_buf.remove(0, m_pos);
    m_pos = 0;
    // A piece may end inside a UTF-8 character and decode to no text yet, so reading goes on until
    // there is text or the device ends.
    while (m_buf.isEmpty()) {
        const QByteArray piece = m_in.read(kChunk);
        if (piece.isEmpty()) {
            m_deviceDone = true; // a device that failed once is not read again
            if (m_in.isOpen() && !m_in.atEnd())
                throw Error(Error::Code::Io, m_in.errorString());
            return false;
        }
        if (m_charset == Charset::Windows1252)
            m_buf += fromWindows1252(piece);
        else
            m_buf += m_utf8(piece);
    }
    return true;
}

void CsvValueReader::skipBlanks() {
    while (more() && isBlank(m_buf[m_pos]))
        ++m_pos;
}

void CsvValueReader::skipLineEnd() {
    // Noted before more(), which may drop the CR from the buffer; a CR LF split between two pieces
    // still counts as one line end.
    const bool cr = m_buf[m_pos] == QLatin1Char('\r');
    ++m_pos;
    if (cr && more() && m_buf[m_pos] == QLatin1Char('\n'))
        ++m_pos;
}

bool CsvValueReader::atEnd() {
    // After a comma one more value is due, if only an empty one.
    if (m_afterComma)
        return false;
    for (;;) {
        skipBlanks();
        if (!more())
            return true;
        if (!isLineEnd(m_buf[m_pos]))
            return false;
        skipLineEnd();
    }
}

// Text between a closing quote and the separator is kept, without the
// blanks at its end (so blanks alone add nothing).
void CsvValueReader::endValue(QString* trailing) {
    // Where the last run of blanks in trailing begins, or -1 when it ends in something else. For
    // "a" b  , trailing becomes " b  ", the run begins at 2, and the value ends up as a b.
    qsizetype blanksFrom = -1;
    const auto keepTrailing = [&] {
        if (trailing && blanksFrom >= 0)
            trailing->truncate(blanksFrom);
    };
    while (more()) {
        const QChar c = m_buf[m_pos];
        if (c == QLatin1Char(',') || isLineEnd(c)) {
            m_afterComma = c == QLatin1Char(',');
            if (m_afterComma)
                ++m_pos;
            else
                skipLineEnd();
            keepTrailing();
            return;
        }
        if (trailing) {
            if (!isBlank(c))
                blanksFrom = -1;
            else if (blanksFrom < 0)
                blanksFrom = trailing->size();
            trailing->append(c);
        }
        ++m_pos;
    }
    m_afterComma = false;
    keepTrailing();
}

std::optional<QString> CsvValueReader::next() {
    for (;;) {
        skipBlanks();
        if (!more()) {
            if (!m_afterComma)
                return std::nullopt;
            m_afterComma = false;
            return QString();
        }
        if (!isLineEnd(m_buf[m_pos]))
            break;
        skipLineEnd();
        // The line ended right after a comma: for a, and a line end, the second call gives its
        // empty value here.
        if (m_afterComma) {
            m_afterComma = false;
            return QString();
        }
    }

    QString value;
    if (m_buf[m_pos] != QLatin1Char('"')) {
        while (more()) {
            qsizetype end = m_pos;
            while (end < m_buf.size() && !endsUnquoted(m_buf[end]))
                ++end;
            value += QStringView(m_buf).mid(m_pos, end - m_pos);
            m_pos = end;
            if (end < m_buf.size())
                break;
        }
        endValue(nullptr);
        return value;
    }

    ++m_pos; // the opening quote
    while (more()) {
        const qsizetype quote = m_buf.indexOf(QLatin1Char('"'), m_pos);
        if (quote < 0) {
            value += QStringView(m_buf).mid(m_pos);
            m_pos = m_buf.size();
            continue;
        }
        value += QStringView(m_buf).mid(m_pos, quote - m_pos);
        m_pos = quote + 1;
        // A second quote stands for one, so "a""b" gives a"b; more() is asked first because it may
        // lie in the next piece. Without a closing quote the value runs to the end of the file.
        if (more() && m_buf[m_pos] == QLatin1Char('"')) {
            value += QLatin1Char('"');
            ++m_pos;
            continue;
        }
        break;
    }
    QString trailing;
    endValue(&trailing);
    value += trailing;
    return value;
}

} // namespace tolva::exchange
