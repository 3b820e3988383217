#pragma once

#include "store/engine/schema.h"

#include <QVariant>

namespace tolva::db {

// A value read from the file, in the form the record sets promise: Long
// fields as qlonglong, text and memo fields as QString, Null as QVariant().
QVariant valueFromStorage(const QVariant& stored, const FieldDef* field);

// A value given to setValue, in the form the edit buffer keeps. A text for a
// Long field must be a whole number ("12" becomes 12; an empty text becomes
// Null); anything else raises TypeMismatch naming the field.
QVariant valueForField(const QVariant& given, const FieldDef& field);

// Raises FieldTooLong (or a zero-length refusal) when the value cannot be
// stored in the field. Null is checked elsewhere (NullKey).
void checkStorable(const QVariant& value, const FieldDef& field);

} // namespace tolva::db
