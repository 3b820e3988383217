#pragma once

#include "store/personfields.h"

#include <QString>
#include <array>

namespace tolva::sync {

// The values of one person that a card and a row of Data share, by field
// position. ID is not used; REFERRED holds the referrer's UID, not an ID,
// so the values compare the same on every device.
struct OwnedFields {
    std::array<QString, people::FieldCount> v;

    QString& operator[](people::Field f) { return v[f]; }
    const QString& operator[](people::Field f) const { return v[f]; }
    bool operator==(const OwnedFields& o) const = default;
};

// The fields a sync compares and writes, in the order the conflict lines
// name them.
const std::array<people::Field, 16>& ownedFieldList();

// The name a conflict line gives a field: "First name", "Company", ...
QString ownedLabel(people::Field f);

// Every line break (CR LF, a lone CR or LF) as CR LF, and the value cut to
// the width of its field, as a card's value is stored in Data.
QString fitOwned(people::Field f, const QString& value);

} // namespace tolva::sync
