#pragma once

#include <QString>

namespace tolva {

// What moving the mouse over a control of the main window does to the help
// line: show the control's hint, put the status sentence back, or nothing.
struct HelpLineAction {
    enum Kind { Nothing, Hint, Status };
    Kind kind = Nothing;
    QString hint;
};

// By the control's objectName; "frmEdit" is the window's background, the
// letter labels are "Jmp0" .. "Jmp25".
HelpLineAction helpLineActionFor(const QString& objectName);

// "Jump to last name 'D'" for index 3.
QString letterHint(int index);

} // namespace tolva
