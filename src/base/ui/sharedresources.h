#pragma once

namespace tolva {

// Registers what every window of the program draws with: the pictures
// compiled into the window library (it is static, so nothing would pull
// them in otherwise) and the stand-ins for the windows' fonts. Safe to call
// repeatedly.
void initSharedResources();

} // namespace tolva
