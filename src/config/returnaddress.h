#pragma once

#include "store/settings.h"

#include <QString>

namespace tolva {

inline const QString kNameRequired = QStringLiteral("Name required. Aborting...");

// The menu command "&Change Return address": asks for the owner's name (at
// most three times while the answer is shorter than three characters; a
// third answer of two characters is taken) and the three address lines,
// then writes the settings file with them. Without a name it shows "Name
// required. Aborting..." and changes nothing. Returns true when the new
// return address is in force and saved; when the file cannot be written
// the user is told and settings stay as they were.
bool ChangeReturnAddress(Settings& settings, const QString& programFolder);

// The about box's text: the product, the maker's street and city lines, the
// telephone, the e-mail and the web address, with empty lines between the
// groups, every line ended by "\r".
QString aboutText();

// The menu command "&About Corvel": a plain message box with aboutText().
void ShowAbout();

} // namespace tolva
