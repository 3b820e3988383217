#pragma once

namespace tolva {

// Registers the pictures compiled into the window library (it is static, so
// nothing would pull them in otherwise) and the stand-ins for the windows'
// font. Safe to call repeatedly.
void initResources();

} // namespace tolva
