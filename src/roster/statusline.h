#pragma once

#include <QString>

namespace tolva {

// The position display of the main window, built from its state: the
// sentence for the help line and the figures for the RecLook box.
struct StatusTexts {
    QString statusText;
    QString recLook;
};

// n = currentPosition + 1. A group narrower than the table gets the group
// sentence, which names keywordBoxText; otherwise the short sentence.
StatusTexts buildStatusTexts(int currentPosition, int groupCount, int totalCount,
                             const QString& keywordBoxText);

struct ArrowVisibility {
    bool previous = true;
    bool next = true;
};

// Which of the previous/next arrows can move from currentPosition.
ArrowVisibility arrowVisibility(int groupCount, int currentPosition);

} // namespace tolva
