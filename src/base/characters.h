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

} // namespace tolva
