#pragma once

#include "store/engine/schema.h"

#include <QString>
#include <array>

namespace tolva::people {

// Field positions in table Data. The export, the import, the labels and the
// telephone list address a person's fields by these numbers.
enum Field {
    ID,
    PREFIX,
    FIRST_NAME,
    LAST_NAME,
    SUFFIX,
    COMPANY,
    ADDR,
    CITY,
    STATE,
    ZIP,
    PHONE,
    FAX_PHONE,
    HOME_PHONE,
    E_MAIL,
    TITLE,
    REFERRED,
    NOTES,
    FieldCount
};

// One field of a person, with everything the program knows about it: the
// schema builds its column from it, the main window its box, the entry rules
// what leaving that box does, and the help line the box's hint.
struct PersonField {
    Field position;
    const char* name; // column name in Data
    db::FieldType type;
    int width;            // characters the column holds (Text); 0 otherwise
    const char* box;      // objectName of the main window's control for it
    bool cutOnLeave;      // leaving the box cuts its text to width
    bool phone;           // leaving the box formats a phone typed as digits
    bool recounts;        // leaving the box recounts the group (the names)
    bool keywordSearched; // one of the nine fields the keyword filter reads
    const char* hint;     // what the help line says over the box
};

// The 17 fields in table order: personFieldTable()[f].position == f.
const std::array<PersonField, FieldCount>& personFieldTable();
inline const PersonField& personField(Field f) {
    return personFieldTable()[f];
}
// The field shown in the control named objectName, or nullptr.
const PersonField* personFieldOfBox(const QString& objectName);

inline QString fieldName(Field f) {
    return QString::fromLatin1(personField(f).name);
}

} // namespace tolva::people
