/*
 * Paints a one-pixel rounded outline in the palette's text colour, leaving the inside unfilled.
 */
#include "config/ui/roundedframe.h"

#include <QPainter>

namespace tolva {

namespace {
constexpr qreal kCornerPixels = 8;
}

RoundedFrame::RoundedFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RoundedFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel in from each side keeps the whole pen width inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerPixels, kCornerPixels);
}

} // namespace tolva
