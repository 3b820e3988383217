#pragma once

// Shared pieces of the printout tests: the shown person as the main window's
// boxes hold it, and the places of recorded texts.

#include "print/recordingdevice.h"
#include "store/peopledb.h"
#include "support/peoplefixture.h"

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

// n people with last names prefix + "00", "01", ... (in that order in the
// table) and the same other fields; returns their IDs.
inline QList<qlonglong> addNumbered(PeopleFixture& f, int n, const QString& prefix,
                                    const PeopleFixture::Fields& same = {}) {
    QList<PeopleFixture::Fields> list;
    for (int i = 0; i < n; ++i) {
        PeopleFixture::Fields p = same;
        p[QStringLiteral("LAST_NAME")] = prefix + QStringLiteral("%1").arg(i, 2, 10, QChar('0'));
        list << p;
    }
    return f.addAll(list);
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
