#pragma once

#include "base/twips.h"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace tolva::mainwindow {

// The main window's size in twips: a fixed width, and the two heights of the
// height toggle, title bar, menu bar and borders included.
constexpr int kWidthTwips = 7410;
constexpr int kBorderTwips = 60;     // each side
constexpr int kNonClientTwips = 720; // title bar, menu bar and borders
constexpr int kShortHeight = 5220;
constexpr int kFullHeight = 6060;

inline const QColor kLightGrey(0xC0, 0xC0, 0xC0);

// MS Sans Serif (or its stand-in) at points.
inline QFont sansSerif(double points, bool bold) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

inline void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace tolva::mainwindow
