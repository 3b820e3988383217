#include "base/ui/inputblock.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace tolva {
namespace {

bool isInput(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// A window the work opened for an answer takes input; every other does not.
bool takesInput(const QWidget* w) {
    const QWidget* window = w->window();
    return window->isModal() || window->windowType() == Qt::Popup;
}

} // namespace

InputBlock::InputBlock() {
    qApp->installEventFilter(this);
}

InputBlock::~InputBlock() {
    // The window system may still hold keys typed during the work, read
    // from the display but not yet handed over: sync() hands over all it
    // has, after a round trip to the display, so they meet the filter.
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event) {
    if (!isInput(event->type()) || !watched->isWidgetType())
        return false;
    if (takesInput(static_cast<QWidget*>(watched)))
        return false;
    // A shortcut the widget claims is not looked up, so a menu's shortcut
    // does not run either; the key itself is then dropped.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    ++m_dropped;
    return true;
}

} // namespace tolva
