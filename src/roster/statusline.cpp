/*
 * Turns the 0-based position and the counts into the display texts and arrow states, using nothing
 * but the arguments.
 */
#include "roster/statusline.h"

namespace tolva {

StatusTexts buildStatusTexts(int currentPosition, int groupCount, int totalCount,
                             const QString& keywordBoxText) {
    const QString n = QString::number(currentPosition + 1);
    const QString group = QString::number(groupCount);
    const QString total = QString::number(totalCount);
    // Position 2 in a group of 5 out of 40 gives "3/5 (40)"; with the group also 40 it gives
    // "3/40".
    if (groupCount < totalCount) {
        return {QStringLiteral("Person ") + n + QStringLiteral(" of '") + keywordBoxText +
                    QStringLiteral("' group of ") + group + QStringLiteral(" out of ") + total +
                    QStringLiteral(" total persons."),
                n + QLatin1Char('/') + group + QStringLiteral(" (") + total + QLatin1Char(')')};
    }
    return {QStringLiteral("Person ") + n + QStringLiteral(" of ") + total + QStringLiteral(" persons."),
            n + QLatin1Char('/') + total};
}

ArrowVisibility arrowVisibility(int groupCount, int currentPosition) {
    ArrowVisibility v;
    v.previous = !(groupCount == 1 || currentPosition == 0);
    v.next = !(groupCount == 1 || currentPosition + 1 == groupCount);
    // With no people and position -1, the tests above would still leave previous true.
    if (groupCount == 0)
        v.previous = v.next = false;
    return v;
}

} // namespace tolva
