#pragma once

#include "base/error.h"

#include <QString>

namespace tolva {

// The one place an engine error becomes words for the user: what went wrong
// first, then what to do, for the action the user was carrying out. Every
// window reports an Error through here.
enum class UserAction {
    Save,     // writing the person shown (a move, the close, a removal)
    Search,   // the keyword filter, the find window, a jump by letter
    Export,   // the current group written to a file
    Import,   // people read from a file
    Print,    // a printout
    DataMove, // the data files moved to another folder
};

// The message for e met while doing action on the data file at
// databasePath, lines joined by "\r".
QString failureMessage(const Error& e, UserAction action, const QString& databasePath);

// True for a failure of the data file itself (held by another program, not
// writable), which failureMessage tells in its own words.
bool isDataFileFailure(const Error& e);

// "A person needs a last name to be kept." / "Type a last name, or the
// person will not be stored."
QString lastNameNeededMessage();

} // namespace tolva
