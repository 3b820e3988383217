#include "mainwin/ui/frmedit.h"

// placeholder until the keyword filter lands

namespace tolva {

void FrmEdit::reTOLVA(const QString&) {}
void FrmEdit::TolvaBox_GotFocus() {}
void FrmEdit::TolvaBox_DblClick() {}
void FrmEdit::TolvaBox_KeyDown(int) {}
void FrmEdit::TolvaBox_LostFocus() {}

} // namespace tolva
