#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace tolva::test {

// Shows w and waits until it is the active window, as a user would find it.
inline bool showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Waits until w is the window that takes the keyboard. A window kept with
// an active owner counts as active at once (they are one group to the
// window manager), before its own activation has come.
inline bool waitForFocusWindow(QWidget* w) {
    return QTest::qWaitFor(
        [w] { return w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle(); });
}

// Moves the focus the way a user does, so QApplication reports the change.
inline void focusOn(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

// Runs a modal message box over parent and closes it with OK once it has
// become the active window, as a user does; a box that never becomes active
// is rejected so the test cannot hang on it.
inline void answerMessageBoxOver(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tolva"), text, QMessageBox::Ok, parent);
    QTimer::singleShot(0, &box, [&box] {
        if (QTest::qWaitForWindowActive(&box))
            box.accept();
        else
            box.reject();
    });
    box.exec();
}

} // namespace tolva::test
