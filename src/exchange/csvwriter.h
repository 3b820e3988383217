#pragma once

#include "exchange/charset.h"

#include <QByteArray>
#include <span>

class QIODevice;

namespace tolva::exchange {

// Writes comma-separated lines to a device: every value between double
// quotes, a double quote inside a value written twice, line breaks inside a
// value written as they are (the quotes keep them in the value), the values
// of a line joined by single commas, and every line, the last included,
// ended with CR LF. Bytes are gathered and written in large pieces; flush()
// writes the rest. Nothing is written by the destructor: a writer abandoned
// after an error leaves the device as far as the last flush got.
class CsvWriter {
public:
    // Writes the byte order mark at once for Utf8WithBom.
    CsvWriter(QIODevice& out, Charset charset);

    // Values are UTF-8 text. False, with nothing written, when the charset
    // is Windows-1252 and a value holds a character that it has no byte
    // for. Raises Error(Io) when the device refuses bytes.
    bool writeLine(std::span<const QByteArray> values);
    void flush();

    Charset charset() const { return m_charset; }

private:
    bool appendQuoted(QByteArrayView value);
    bool appendText(QByteArrayView utf8);
    void writeOut();

    QIODevice& m_out;
    Charset m_charset;
    QByteArray m_pending;
};

} // namespace tolva::exchange
