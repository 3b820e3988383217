#pragma once

#include "exchange/charset.h"

#include <QString>
#include <QStringDecoder>
#include <optional>

class QIODevice;

namespace tolva::exchange {

// Reads a comma-separated file as one stream of values, one after the
// other, without regard to where its lines break:
// - values are separated by commas and by line ends; CR LF, a lone CR and a
//   lone LF each end a line, and a line with nothing on it gives no value;
// - blanks (spaces, tabs) in front of a value are skipped;
// - a value that begins with a double quote runs to the closing quote: two
//   double quotes inside stand for one, and commas and line breaks inside
//   belong to the value; anything but blanks between the closing quote and
//   the next separator is kept at the end of the value;
// - any other value runs to the next comma or line end, blanks at its end
//   included;
// - a comma right before a line end or the end of the file ends one more,
//   empty, value.
// So a file that quotes the way RFC 4180 does is read value for value.
class CsvValueReader {
public:
    // Reads in from its current place; for Utf8WithBom the mark is skipped.
    CsvValueReader(QIODevice& in, Charset charset);

    // True when no value is left: only blanks and line ends remain.
    bool atEnd();
    // The next value; nullopt at the end. Raises Error(Io) when the device
    // fails.
    std::optional<QString> next();
    // After next() gave a value: true when a line end or the end of the
    // file ended it, so it was the last value of its line.
    bool endedLine() const { return !m_afterComma; }

private:
    bool fill();
    bool more() { return m_pos < m_buf.size() || fill(); }
    void skipBlanks();
    void skipLineEnd();
    // After a value: skips to and past the separator that ends it.
    void endValue(QString* trailing);

    QIODevice& m_in;
    Charset m_charset;
    QStringDecoder m_utf8{QStringDecoder::Utf8};
    QString m_buf;
    qsizetype m_pos = 0;
    bool m_afterComma = false; // a comma was the last separator
    bool m_deviceDone = false;
};

} // namespace tolva::exchange
