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
    // Writes the settings, which name the new folder, to tolva.ini; raises
    // Error when it cannot. A move runs it after the copy is checked and
    // before the old folder's files go: a program that dies in between then
    // starts on the folder that holds the people, not on an emptied one.
    // Every outcome that changes the data folder writes the settings before
    // the program goes on in the new folder; when they cannot be written
    // the folder does not change.
    std::function<void(const Settings&)> saveSettings;
    // Gives up the claim on folder made by claimFolder: the move ended
    // without the program working there. Unset, nothing is released.
    std::function<void(const QString& folder)> releaseFolder;
    // Writes what is typed into the main window before anything is closed;
    // false when it cannot be written (the user was told): the move stops
    // and the typed text stays on the screen. Unset, nothing is pending.
    std::function<bool()> savePendingEdit;
};

enum class MoveOutcome {
    SameFolder,   // the new folder is the data folder: nothing happened
    Refused,      // the new folder cannot be used; the user was told, nothing changed
    CopyFailed,   // "Error in copy!": the old folder stays the data folder
    NotSaved,     // the settings could not name the new folder: the old folder stays, complete
    Moved,        // the data file moved; the old folder's data files are gone
    Overwritten,  // a checked copy replaced the file at the target, which is kept
                  // as roster-replaced-<date-time>.mdb; the old files stay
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

// The file name the replaced data file is kept under, beside it.
inline const QString kReplacedTag = QStringLiteral("replaced");

// LockMove: makes newFolderText (the text of Fpath) the data folder, asking
// the user through the prompter whether to move the data file there, to
// overwrite a data file found there, or else to use the file found there or
// a new one. On success settings.dataFolder is the new folder (the settings
// file is not written). Whatever the outcome, once the windows were closed
// the main window is loaded again, on the new folder or, after a failure,
// on the old one, which then still holds all its files. A move that copied
// the data file leaves a checked backup rostback.mdb in the new folder
// before anything of the old folder goes.
MoveOutcome LockMove(const QString& newFolderText, Settings& settings, const DataMoveHooks& hooks,
                     CopyFileOps& ops = realCopyFileOps());

} // namespace tolva
