#pragma once

#include <QPushButton>

namespace tolva {

// A push button whose caption wraps onto as many lines as its width needs,
// centred, for captions that are a sentence long.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tolva
