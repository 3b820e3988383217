#include "mainwin/ui/frmedit.h"

// placeholder until adding and removing people lands

namespace tolva {

void FrmEdit::AddPerson() {}
void FrmEdit::DelPerson() {}

} // namespace tolva
