/*
 * Holds the limits and formats of the entry boxes in one table and applies them to typed text. A
 * box's rule is looked up by object name; applyLeaveRule then cuts the text to the rule's width
 * and, for a phone box, formats what is left.
 */
#include "editing/fieldrules.h"

#include "base/characters.h"

#include <array>

namespace tolva {
namespace {

constexpr std::array<BoxRule, 13> kRules{{
    {"Text3", "PREFIX", 10, false, false},
    {"Text1", "FIRST_NAME", 25, false, true},
    {"Text2", "LAST_NAME", 25, false, true},
    {"Text4", "SUFFIX", 10, false, false},
    {"Text5", "COMPANY", 50, false, true},
    {"Text6", "ADDR", 60, false, false},
    {"Text9", "CITY", 30, false, false},
    {"Text10", "STATE", 2, false, false},
    {"Text7", "ZIP", 10, false, false},
    {"Text8", "PHONE", 20, true, false},
    {"Text13", "FAX_PHONE", 20, true, false},
    {"Text11", "HOME_PHONE", 20, true, false},
    {"Text14", "E_MAIL", 40, false, false},
}};

} // namespace

// True for empty text too; FormatPhone returns that unchanged because neither length matches.
bool IsAllDigits(const QString& text) {
    bool all = true;
    for (QChar c : text)
        all = all && c.unicode() >= '0' && c.unicode() <= '9';
    return all;
}

// Turns 5551234 into 555-1234 and 5551234567 into (555) 123-4567; any other length comes back as
// typed. A formatted number holds non-digits, so a second pass leaves it alone.
QString FormatPhone(const QString& text) {
    if (!IsAllDigits(text))
        return text;
    if (text.size() == 7)
        return text.left(3) + QLatin1Char('-') + text.mid(3);
    if (text.size() == 10)
        return QLatin1Char('(') + text.left(3) + QStringLiteral(") ") + text.mid(3, 3) + QLatin1Char('-') +
               text.mid(6);
    return text;
}

std::optional<BoxRule> ruleForBox(const QString& objectName) {
    for (const BoxRule& r : kRules)
        if (objectName == QLatin1String(r.box))
            return r;
    return std::nullopt;
}

QString applyLeaveRule(const BoxRule& rule, const QString& text) {
    // The width is in characters: a character of two UTF-16 units counts once
    // and is never cut in half.
    QString out = rule.width > 0 ? leftCharacters(text, rule.width) : text;
    if (rule.phone)
        out = FormatPhone(out);
    return out;
}

} // namespace tolva
