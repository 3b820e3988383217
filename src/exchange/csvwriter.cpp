#include "exchange/csvwriter.h"

#include "base/error.h"

#include <QIODevice>

namespace tolva::exchange {

namespace {
constexpr qsizetype kWriteAt = 1 << 16;
}

CsvWriter::CsvWriter(QIODevice& out, Charset charset) : m_out(out), m_charset(charset) {
    if (charset == Charset::Utf8WithBom)
        m_pending.append(kUtf8Bom);
}

bool CsvWriter::writeLine(std::span<const QString> values) {
    m_line.clear();
    bool first = true;
    for (const QString& v : values) {
        if (!first)
            m_line += QLatin1Char(',');
        first = false;
        m_line += QLatin1Char('"');
        if (v.contains(QLatin1Char('"'))) {
            QString doubled = v;
            doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
            m_line += doubled;
        } else {
            m_line += v;
        }
        m_line += QLatin1Char('"');
    }
    m_line += QLatin1String("\r\n");
    if (!append(m_line))
        return false;
    if (m_pending.size() >= kWriteAt)
        writeOut();
    return true;
}

bool CsvWriter::append(const QString& text) {
    if (m_charset == Charset::Windows1252)
        return appendWindows1252(text, m_pending);
    m_pending.append(text.toUtf8());
    return true;
}

void CsvWriter::writeOut() {
    if (m_pending.isEmpty())
        return;
    if (m_out.write(m_pending) != m_pending.size())
        throw Error(Error::Code::Io, m_out.errorString());
    m_pending.clear();
}

void CsvWriter::flush() {
    writeOut();
}

} // namespace tolva::exchange
