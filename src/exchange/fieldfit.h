#pragma once

#include "base/characters.h"
#include "store/personfields.h"

#include <QString>

namespace tolva::exchange {

// True when value fits field f of table Data: its width counted in
// characters as the database file counts them (a character beyond the
// Basic Multilingual Plane once), so the comma-separated and vCard imports
// judge a value the way the engine will.
inline bool fitsField(people::Field f, const QString& value) {
    const int width = people::personField(f).width;
    return width == 0 || characterCount(value) <= width;
}

} // namespace tolva::exchange
