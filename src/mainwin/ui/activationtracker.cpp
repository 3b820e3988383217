#include "mainwin/ui/activationtracker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tolva {

ActivationTracker::ActivationTracker(QWidget* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

ActivationTracker::~ActivationTracker() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ActivationTracker::isProgramWindow(const QWidget* w) {
    return w && w->isWindow() && w->objectName().startsWith(QLatin1String("frm"));
}

bool ActivationTracker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::WindowActivate || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    // Qt sends the activation to every widget of the window; only the window
    // itself counts. Pop-ups and tool tips never become the active window.
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip)
        return false;
    if (w == m_window) {
        const bool fromElsewhere = m_last == Last::None || m_last == Last::ProgramWindow;
        m_last = Last::Self;
        if (fromElsewhere)
            emit activated();
    } else {
        m_last = isProgramWindow(w) ? Last::ProgramWindow : Last::Dialog;
    }
    return false;
}

} // namespace tolva
