#pragma once

class QWidget;

namespace tolva {

// A window that has no minimise box of its own (the printer window, the
// progress windows, the configure window, the splash) can still be
// minimised: some window managers draw a minimise button whatever the
// window asks for, and the window menu and key bindings offer it too. Such
// a window is the only one that takes input while it shows, so once it is
// minimised the user would face a disabled or hidden main window and
// nothing to click. A window given to staysOpen returns from minimised to
// its normal state as soon as the window manager has minimised it, raised
// and active. It lasts as long as the window.
void staysOpen(QWidget& window);

// Makes window, a top-level window not yet shown, transient for owner's
// top-level window, so that the window manager keeps the two together:
// minimising either minimises both, restoring either restores both, and
// window stays above owner. owner nullptr, or one that is not shown, leaves
// window transient for none.
void keepWith(QWidget& window, QWidget* owner);

} // namespace tolva
