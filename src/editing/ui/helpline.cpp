#include "editing/helphints.h"
#include "mainwin/ui/frmedit.h"

#include <QLabel>

namespace tolva {

// The mouse moved over watched (a control of this window or a part of one).
void FrmEdit::mouseMovedOver(QObject* watched) {
    QWidget* control = controlOf(watched);
    if (!control)
        return;
    const QString name = control == this ? QStringLiteral("frmEdit") : control->objectName();
    const HelpLineAction action = helpLineActionFor(name);
    switch (action.kind) {
    case HelpLineAction::Hint:
        m_hlp->setText(action.hint);
        break;
    case HelpLineAction::Status:
        m_hlp->setText(m_state.StatusText);
        break;
    case HelpLineAction::Nothing:
        break;
    }
}

} // namespace tolva
