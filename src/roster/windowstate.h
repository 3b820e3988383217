#pragma once

#include <QString>

namespace tolva {

// What the main window knows about the group it walks and where the current
// person stands in it. Counts are plain ints: a 16-bit count would wrap long
// before a people file runs out of room.
struct WindowState {
    int TotalCount = 0;         // people stored in table Data
    int GroupCount = 0;         // people in the set Data1 walks
    QString CurrentGroup = "*"; // LIKE pattern of that set: "*" or "*WORD*"
    int CurrentPosition = -1;   // 0-based place of the current person; -1 for none
    QString StatusText;         // the sentence last built for the help line
    QString LastKeyword;        // the keyword filter's last text, upper-cased
};

} // namespace tolva
