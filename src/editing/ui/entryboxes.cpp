#include "editing/fieldrules.h"
#include "mainwin/ui/frmedit.h"

#include <QLineEdit>

namespace tolva {

// Runs when the focus moves from box to another control of this window.
void FrmEdit::boxLeft(QWidget* box) {
    if (box == m_tolvaBox) {
        TolvaBox_LostFocus();
        return;
    }
    const std::optional<BoxRule> rule = ruleForBox(box->objectName());
    auto* edit = qobject_cast<QLineEdit*>(box);
    if (!rule || !edit)
        return;
    const QString text = applyLeaveRule(*rule, edit->text());
    if (text != edit->text())
        edit->setText(text);
    if (rule->recounts)
        Update();
}

} // namespace tolva
