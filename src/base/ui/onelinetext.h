#pragma once

#include "base/characters.h"

#include <QValidator>

namespace tolva {

// What a one-line box takes in: a pasted line break becomes one blank, and
// with a limit the text is kept to that many characters, counted the way
// the field stores them. QLineEdit's own maxLength counts UTF-16 units, so
// it would let only half as many characters beyond the Basic Multilingual
// Plane through. Typing past the limit does nothing; a longer paste is cut
// to the limit, never between the two halves of a character.
class OneLineText : public QValidator {
public:
    // limit < 0: no limit.
    explicit OneLineText(QObject* parent, int limit = -1) : QValidator(parent), m_limit(limit) {}
    int limit() const { return m_limit; }

    State validate(QString& input, int& pos) const override {
        const qsizetype before = input.size();
        input = oneLine(input);
        // A CR LF pair folds into one blank: the cursor moves back with it.
        pos = std::max(0, pos - int(before - input.size()));
        if (m_limit >= 0 && characterCount(input) > m_limit)
            input = leftCharacters(input, m_limit);
        pos = std::min(pos, int(input.size()));
        return Acceptable;
    }

private:
    int m_limit;
};

} // namespace tolva
