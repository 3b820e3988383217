#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tolva::test {

// Shows w and waits until it is the active window, as a user would find it.
inline bool showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Moves the focus the way a user does, so QApplication reports the change.
inline void focusOn(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

} // namespace tolva::test
