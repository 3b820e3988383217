#include "base/ui/staysopen.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tolva {

namespace {

class StaysOpen final : public QObject {
public:
    explicit StaysOpen(QWidget& window) : QObject(&window), m_window(&window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::WindowStateChange &&
            (m_window->windowState() & Qt::WindowMinimized) && m_window->isVisible()) {
            // The state change is reported while the window manager is still
            // iconifying the window; the restore is asked for after it.
            QMetaObject::invokeMethod(
                this,
                [w = m_window] {
                    if (!w || !w->isVisible() || !(w->windowState() & Qt::WindowMinimized))
                        return;
                    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                    w->show();
                    w->raise();
                    w->activateWindow();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void staysOpen(QWidget& window) {
    window.installEventFilter(new StaysOpen(window));
}

void keepWith(QWidget& window, QWidget* owner) {
    QWidget* top = owner ? owner->window() : nullptr;
    if (top == &window)
        top = nullptr;
    // The handle exists before the first show, so the window manager reads
    // the owner with the rest of the window's properties when it maps it.
    window.winId();
    QWindow* handle = window.windowHandle();
    if (!handle)
        return;
    handle->setTransientParent(top && top->isVisible() ? top->windowHandle() : nullptr);
}

} // namespace tolva
