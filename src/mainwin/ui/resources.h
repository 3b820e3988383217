#pragma once

namespace tolva {

// Registers the pictures compiled into the window library. The library is
// static, so nothing would pull them in otherwise; safe to call repeatedly.
void initResources();

} // namespace tolva
