#pragma once

#include "config/safecopy.h"
#include "store/settings.h"

#include <QString>
#include <functional>

namespace tolva {

// What the configure window's move needs from the rest of the program.
struct DataMoveHooks {
    // Closes the find window; its close shows the main window, since no
    // move is under way yet.
    std::function<void()> closeFindWindow;
    // Sets DataMoveInProgress and closes the main window. On return no
    // connection to the data file is open and every change is committed.
    std::function<void()> closeMainWindow;
    // Loads the main window, hidden, on the settings' data folder; its load
    // clears DataMoveInProgress.
    std::function<void()> loadMainWindow;
    // Brings the configure window back to the front.
    std::function<void()> bringToFront;
    // Claims the new folder for this program before anything is asked or
    // touched; false when another running Tolva holds it (the user was told).
    // Unset, every folder may be used.
    std::function<bool(const QString& folder)> claimFolder;
};

enum class MoveOutcome {
    SameFolder,   // the new folder is the data folder: nothing happened
    Refused,      // the new folder cannot be used; the user was told, nothing changed
    CopyFailed,   // "Error in copy!": the old folder stays the data folder
    Moved,        // the data file moved; the old folder's data files are gone
    Overwritten,  // a checked copy replaced the file at the target; the old files stay
    UsedExisting, // the file already at the target is used
    CreatedNew,   // a new empty people file was built in the new folder
};

inline const QString kMoveQuestion = QStringLiteral("Move current data files to the new location?");
inline const QString kMoveTitle = QStringLiteral("move files?");
inline const QString kOverwriteQuestion = QStringLiteral("A data file is already there, overwrite it?");
inline const QString kCopyError = QStringLiteral("Error in copy!");
inline const QString kUsingFoundFile =
    QStringLiteral("Another Tolva data file found, New file will now be used.");
inline const QString kCreatedNewFile = QStringLiteral("No data files found here.  New data file created!");

// LockMove: makes newFolderText (the text of Fpath) the data folder, asking
// the user through the prompter whether to move the data file there, to
// overwrite a data file found there, or else to use the file found there or
// a new one. On success settings.dataFolder is the new folder (the settings
// file is not written). Whatever the outcome, once the windows were closed
// the main window is loaded again, on the new folder or, after a failure,
// on the old one, which then still holds all its files.
MoveOutcome LockMove(const QString& newFolderText, Settings& settings, const DataMoveHooks& hooks,
                     CopyFileOps& ops = realCopyFileOps());

} // namespace tolva
