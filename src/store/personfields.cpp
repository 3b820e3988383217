/*
 * Describes the 17 columns of a person's row in one constant table, each entry joining a column to
 * the control that shows it and to what leaving that control does. personField reads an entry by
 * its number, so the order here must be that of the Field enum. personFieldOfBox goes the other
 * way, from a control's object name to its entry.
 */
#include "store/personfields.h"

namespace tolva::people {

using db::FieldType;

// Widths are those of the people file's columns; the title box is the one
// text box whose text is not cut when it is left (its box refuses more than
// the column holds instead), and the notes are a memo.
const std::array<PersonField, FieldCount>& personFieldTable() {
    // After the control's name come cutOnLeave, phone, recounts and keywordSearched: Text1 has
    // true, false, true, true, so FIRST_NAME is cut to 25 characters, is no phone, recounts the
    // group and is searched. The compiler does not check the order of the entries: PHONE has the
    // number 10 and must stay the eleventh.
    static const std::array<PersonField, FieldCount> table{{
        {ID, "ID", FieldType::Long, 0, "IDtxt", false, false, false, false, nullptr},
        {PREFIX, "PREFIX", FieldType::Text, 10, "Text3", true, false, false, false,
         "prefix for person's name, ie: Mr, Ms, Dr"},
        {FIRST_NAME, "FIRST_NAME", FieldType::Text, 25, "Text1", true, false, true, true,
         "Person's first name"},
        {LAST_NAME, "LAST_NAME", FieldType::Text, 25, "Text2", true, false, true, true, "person's last name"},
        {SUFFIX, "SUFFIX", FieldType::Text, 10, "Text4", true, false, false, false,
         "suffix to person's name, ie: CPA, MD, PhD"},
        {COMPANY, "COMPANY", FieldType::Text, 50, "Text5", true, false, true, true,
         "name of the person's company or organization"},
        {ADDR, "ADDR", FieldType::Text, 60, "Text6", true, false, false, false, "address: street address"},
        {CITY, "CITY", FieldType::Text, 30, "Text9", true, false, false, true, "address: name of city"},
        {STATE, "STATE", FieldType::Text, 2, "Text10", true, false, false, true,
         "address: state abbreviation"},
        {ZIP, "ZIP", FieldType::Text, 10, "Text7", true, false, false, true, "address: zip code"},
        {PHONE, "PHONE", FieldType::Text, 20, "Text8", true, true, false, true,
         "primary telephone number (auto-formatting field)"},
        {FAX_PHONE, "FAX_PHONE", FieldType::Text, 20, "Text13", true, true, false, false,
         "fax telephone number (auto-formatting field)"},
        {HOME_PHONE, "HOME_PHONE", FieldType::Text, 20, "Text11", true, true, false, false,
         "home telephone number (auto-formatting field)"},
        {E_MAIL, "E_MAIL", FieldType::Text, 40, "Text14", true, false, false, false, nullptr},
        {TITLE, "TITLE", FieldType::Text, 50, "Text12", false, false, false, true,
         "person's job title or description"},
        {REFERRED, "REFERRED", FieldType::Long, 0, "DBCombo1", false, false, false, false,
         "person who referred this person to you"},
        {NOTES, "NOTES", FieldType::Memo, 0, "Text15", false, false, false, true,
         "notes (can be tolva searched)"},
    }};
    return table;
}

// The comparison is exact, letter case included. The digits in a control's name are not its
// position: Text8 gives PHONE, number 10.
const PersonField* personFieldOfBox(const QString& objectName) {
    for (const PersonField& f : personFieldTable())
        if (objectName == QLatin1String(f.box))
            return &f;
    return nullptr;
}

} // namespace tolva::people
