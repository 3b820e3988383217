/*
 * Turns rows of UTF-8 values into quoted lines gathered in one pending buffer. writeLine builds a
 * line through appendQuoted and appendText, which converts to the charset, and writeOut empties
 * the buffer when it is large enough or flush asks.
 */
#include "exchange/csvwriter.h"

#include "base/error.h"
#include "base/writeall.h"

#include <QIODevice>

namespace tolva::exchange {

namespace {
// 65536 bytes, compared only after a whole line, so a long line can carry the buffer past it.
constexpr qsizetype kWriteAt = 1 << 16;
}

CsvWriter::CsvWriter(QIODevice& out, Charset charset) : m_out(out), m_charset(charset) {
    if (charset == Charset::Utf8WithBom)
        m_pending.append(kUtf8Bom);
}

bool CsvWriter::writeLine(std::span<const QByteArray> values) {
    const qsizetype start = m_pending.size();
    bool first = true;
    for (const QByteArray& v : values) {
        if (!first)
            m_pending.append(',');
        first = false;
        if (!appendQuoted(v)) {
            // Cuts off the half-built line; complete lines still pending before it stay.
            m_pending.truncate(start);
            return false;
        }
    }
    m_pending.append("\r\n");
    if (m_pending.size() >= kWriteAt)
        writeOut();
    return true;
}

bool CsvWriter::appendQuoted(QByteArrayView value) {
    m_pending.append('"');
    for (qsizetype from = 0;;) {
        const qsizetype quote = value.indexOf('"', from);
        // For a"b this appends a, then the doubled quote, then b. A quote at the very end leaves
        // an empty last piece.
        if (!appendText(value.sliced(from, (quote < 0 ? value.size() : quote) - from)))
            return false;
        if (quote < 0)
            break;
        m_pending.append("\"\"");
        from = quote + 1;
    }
    m_pending.append('"');
    return true;
}

bool CsvWriter::appendText(QByteArrayView utf8) {
    if (m_charset == Charset::Windows1252)
        return appendAsWindows1252(utf8, m_pending);
    m_pending.append(utf8);
    return true;
}

void CsvWriter::writeOut() {
    if (m_pending.isEmpty())
        return;
    if (!writeAll(m_out, m_pending))
        throw Error(Error::Code::Io, m_out.errorString());
    m_pending.clear();
}

void CsvWriter::flush() {
    writeOut();
}

} // namespace tolva::exchange
