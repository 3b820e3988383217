#pragma once

#include "base/characters.h"

#include <QValidator>

namespace tolva {

// Keeps a line box to a number of characters, counted the way the field
// stores them. QLineEdit's own maxLength counts UTF-16 units, so it would
// let only half as many characters beyond the Basic Multilingual Plane
// through. Typing past the limit does nothing; a longer paste is cut to the
// limit, never between the two halves of a character.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    int limit() const { return m_limit; }

    State validate(QString& input, int& pos) const override {
        if (characterCount(input) > m_limit) {
            input = leftCharacters(input, m_limit);
            pos = std::min(pos, int(input.size()));
        }
        return Acceptable;
    }

private:
    int m_limit;
};

} // namespace tolva
