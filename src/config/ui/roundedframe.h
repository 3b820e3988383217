#pragma once

#include <QWidget>

namespace tolva {

// A rounded rectangle drawn around a group of controls (a shape, not a
// control): it lies under them and lets every mouse event through.
class RoundedFrame : public QWidget {
public:
    explicit RoundedFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tolva
