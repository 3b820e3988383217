/*
 * Looks up what leaving an entry box does to its text and applies it: ruleForBox copies the rule
 * from the person field behind the box, and applyLeaveRule cuts the text and then formats phones.
 */
#include "roster/fieldrules.h"

#include "base/characters.h"
#include "store/personfields.h"

namespace tolva {

bool IsAllDigits(const QString& text) {
    bool all = true;
    for (QChar c : text)
        all = all && c.unicode() >= '0' && c.unicode() <= '9';
    return all;
}

QString FormatPhone(const QString& text) {
    // Text already formatted holds a hyphen, fails this test and stays as it is.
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
    const people::PersonField* f = people::personFieldOfBox(objectName);
    if (!f || !f->cutOnLeave)
        return std::nullopt;
    return BoxRule{f->box, f->name, f->width, f->phone, f->recounts};
}

QString applyLeaveRule(const BoxRule& rule, const QString& text) {
    // The width is in characters: a character of two UTF-16 units counts once
    // and is never cut in half.
    QString out = rule.width > 0 ? leftCharacters(text, rule.width) : text;
    // The cut comes first: at width 10, 555123456789 becomes 5551234567 and then (555) 123-4567,
    // which is longer than the width.
    if (rule.phone)
        out = FormatPhone(out);
    return out;
}

} // namespace tolva
