#pragma once

#include <QLabel>

namespace tolva {

// A borderless picture that acts on a click. It takes the focus when clicked
// (not by Tab), so that the entry box the user leaves runs its rule first,
// before the click acts.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

} // namespace tolva
