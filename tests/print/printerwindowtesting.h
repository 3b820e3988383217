#pragma once

// Choosing in the printer window as a user does: a click on a name.

#include "print/ui/frmprinter.h"

#include <QListWidget>
#include <QTest>

namespace tolva::test {

inline void clickRow(print::FrmPrinter& w, int row) {
    QListWidget* list = w.List1();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Clicks the entry named `entry`; false when the list does not hold it once.
inline bool clickEntry(print::FrmPrinter& w, const QString& entry) {
    const auto items = w.List1()->findItems(entry, Qt::MatchExactly);
    if (items.size() != 1)
        return false;
    clickRow(w, w.List1()->row(items.first()));
    return true;
}

} // namespace tolva::test
