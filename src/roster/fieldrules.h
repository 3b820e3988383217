#pragma once

#include <QString>
#include <optional>

namespace tolva {

// True when every character is one of the digits 0 to 9; true for "".
bool IsAllDigits(const QString& text);

// Seven plain digits become abc-defg, ten become (abc) def-ghij; any other
// text comes back unchanged.
QString FormatPhone(const QString& text);

// What leaving an entry box does to its text.
struct BoxRule {
    const char* box;   // objectName of the box
    const char* field; // field of table Data it shows
    int width;         // characters kept; 0 = no cut
    bool phone;        // FormatPhone after the cut
    bool recounts;     // Update of the main window afterwards
};

// The rule of the box named objectName; nullopt for a box left alone
// (the title and notes boxes, and everything that is not an entry box).
std::optional<BoxRule> ruleForBox(const QString& objectName);

// The text a box shows after it was left under rule.
QString applyLeaveRule(const BoxRule& rule, const QString& text);

} // namespace tolva
