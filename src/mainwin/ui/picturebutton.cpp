/*
 * Makes a picture act as a button: a left press arms it, and a left release over the picture emits
 * clicked().
 */
#include "mainwin/ui/picturebutton.h"

#include <QMouseEvent>

namespace tolva {

PictureButton::PictureButton(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setAlignment(Qt::AlignCenter);
    setMouseTracking(true);
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QLabel::mousePressEvent(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    // Disarmed before the signal goes out, and by the release of any button.
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace tolva
