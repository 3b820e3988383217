#pragma once

// Shared pieces of the printout tests: the shown person as the main window's
// boxes hold it, and the places of recorded texts.

#include "print/recordingdevice.h"
#include "store/peopledb.h"

#include <QStringList>
#include <QTest>
#include <initializer_list>
#include <utility>

namespace tolva::test {

// 17 box texts by field position; fields not named are empty.
inline QStringList shownPerson(std::initializer_list<std::pair<people::Field, QString>> fields) {
    QStringList boxes;
    for (int i = 0; i < people::FieldCount; ++i)
        boxes << QString();
    for (const auto& [field, value] : fields)
        boxes[field] = value;
    return boxes;
}

inline bool near(double a, double b, double within = 1e-6) {
    return qAbs(a - b) <= within;
}

// The texts of one page with their places, for a failure message.
inline QString describe(const print::RecordedPage& page) {
    QString out;
    for (const auto& t : page.texts)
        out += QStringLiteral("(%1, %2) %3\n").arg(t.x).arg(t.y).arg(t.text);
    return out;
}

} // namespace tolva::test
