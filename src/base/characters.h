#pragma once

#include <QString>

namespace tolva {

// Widths of fields and boxes are counted in characters (code points), the
// way the database file counts them: a character beyond the Basic
// Multilingual Plane, two UTF-16 units in a QString, counts once.

// The number of characters of text; a lone surrogate counts as one.
inline qsizetype characterCount(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

// The first count characters of text, never cutting a character in half.
inline QString leftCharacters(const QString& text, qsizetype count) {
    qsizetype i = 0;
    for (qsizetype kept = 0; kept < count && i < text.size(); ++kept) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
    }
    return text.left(i);
}

// text with every line break made one blank: a CR LF pair, a lone CR or LF,
// and the Unicode line and paragraph separators. A one-line box shows a line
// break as a blank already; storing the break itself would make the
// person's row in every list two lines high.
inline QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('\n') || c == QChar(0x2028) || c == QChar(0x2029)) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace tolva
