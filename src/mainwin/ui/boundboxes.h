#pragma once

#include "store/recordbinding.h"

class QLineEdit;
class QPlainTextEdit;

namespace tolva {

// Binds the window's text boxes to fields of a RecordBinding. An empty box
// stands for Null; what the box holds right after a row is shown counts as
// unmodified (a box with a maximum length may hold less than the row did).
void bind(RecordBinding& binding, QLineEdit* box, const QString& field);
void bind(RecordBinding& binding, QPlainTextEdit* box, const QString& field);
// Shown, never written (the ID box).
void bindDisplayOnly(RecordBinding& binding, QLineEdit* box, const QString& field);

} // namespace tolva
