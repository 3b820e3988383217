/*
 * Paints the button in two steps, the style's frame first and the wrapped caption over it.
 */
#include "config/ui/wrappingbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace tolva {

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Left in, the text would be drawn twice, the first time by the style.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    p.drawItemText(rect().adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap,
                   palette(), isEnabled(), text(), QPalette::ButtonText);
}

} // namespace tolva
