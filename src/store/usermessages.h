#pragma once

#include "base/error.h"

#include <QString>

namespace tolva {

// Messages a user can act on, the problem first and the action second, in
// place of the engine's own words.

// "The data file is in use by another program" / path / "Close that program
// and start Tolva again".
QString fileInUseMessage(const QString& databasePath);

// Why a new data file could not be built at databasePath, from what stands
// there and the engine's error.
QString cannotCreateMessage(const Error& e, const QString& databasePath);

// An error met while working on the open data file (a save, a removal): a
// read-only file or folder and a file held by another program are told in
// words the user can act on, and that what was typed is still there;
// anything else keeps the engine's message.
QString messageForUser(const Error& e, const QString& databasePath);

} // namespace tolva
