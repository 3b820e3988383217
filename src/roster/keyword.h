#pragma once

#include <QString>

namespace tolva::search {

// The keyword box's text for "no filter".
inline const QString kAllText = QStringLiteral("<all>");

// The word a keyword text filters by: upper-cased, leading and trailing
// blanks removed (blanks inside stay, so "john smith" is one phrase).
QString keywordWord(const QString& text);

// True when text asks for the whole table: the empty text or exactly
// "<all>" (compared as typed; a blanks-only text is a keyword).
bool selectsWholeTable(const QString& text);

// The LIKE pattern of the group text selects: "*" for the whole table,
// otherwise "*" + word + "*". Wildcards inside the word keep their role.
QString groupPattern(const QString& text);

// What the keyword box shows for a group pattern: "<all>" for "*", the word
// between the asterisks otherwise.
QString groupBoxText(const QString& pattern);

// LastKeyword holds the text of the last call upper-cased but not trimmed,
// so " smith" and "smith" are different calls while "smith" and "SMITH"
// are the same one.
inline QString keywordMemoryOf(const QString& text) {
    return text.toUpper();
}
inline bool repeatsLastKeyword(const QString& lastKeyword, const QString& text) {
    return lastKeyword == keywordMemoryOf(text);
}

// The message for a word the engine cannot use as a pattern.
QString unsearchableWordMessage(const QString& text);

// The message for a word nobody's record contains.
QString noPeopleFoundMessage(const QString& text);

} // namespace tolva::search
