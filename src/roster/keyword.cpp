#include "roster/keyword.h"

namespace tolva::search {

QString keywordWord(const QString& text) {
    // Only blanks are stripped: a tab or other white space is part of the word.
    const QString upper = text.toUpper();
    qsizetype first = 0;
    qsizetype last = upper.size();
    while (first < last && upper.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && upper.at(last - 1) == QLatin1Char(' '))
        --last;
    return upper.mid(first, last - first);
}

bool selectsWholeTable(const QString& text) {
    return text.isEmpty() || text == kAllText;
}

QString groupPattern(const QString& text) {
    if (selectsWholeTable(text))
        return QStringLiteral("*");
    return QLatin1Char('*') + keywordWord(text) + QLatin1Char('*');
}

QString groupBoxText(const QString& pattern) {
    if (pattern.size() < 2)
        return kAllText;
    return pattern.mid(1, pattern.size() - 2);
}

QString unsearchableWordMessage(const QString& text) {
    // The engine refuses an unclosed [ and a range running backwards alike,
    // so the message names no single cause.
    return QStringLiteral("The word ") + text + QStringLiteral(" cannot be searched") + QLatin1Char('\r') +
           QStringLiteral("Tolva will keep showing the same records");
}

QString noPeopleFoundMessage(const QString& text) {
    return QStringLiteral("No people were found for ") + text + QLatin1Char('\r') +
           QStringLiteral("Tolva will return to showing all records now");
}

} // namespace tolva::search
