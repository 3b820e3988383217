#pragma once

#include <QString>

namespace tolva {

// A folder as the user typed or picked it, made absolute, without its
// trailing '/' (the root stays "/"); blanks are part of the name; "." and ".." are resolved by the file
// system when the folder exists, so a link keeps its name only while it is not resolved. Empty text stays
// empty.
QString folderAsGiven(const QString& text);

// A path typed into a box, taken as a user means it: every character kept
// (a folder's name may end in a blank), a leading "~" standing for the home folder, and a relative path
// taken from the folder the user is looking at (base).
QString typedPath(const QString& text, const QString& base);

// True when a and b are one folder however they are written: for folders
// that exist, the same device and inode (a symbolic link or a bind mount to
// the folder is the folder); otherwise the same cleaned absolute path.
bool sameFolder(const QString& a, const QString& b);

// Makes the folder and every missing folder above it open to this user
// alone (0700): they will hold the people. False when one cannot be made.
bool makePrivateFolders(const QString& folder);

// Makes sure folder exists and this user may create and rename files in
// it; false when it cannot be created, is no folder, or cannot be written.
// The folders it makes are private (see makePrivateFolders).
bool prepareFolder(const QString& folder);

// prepareFolder, saying in a user's words why the folder cannot hold the
// data file ("No folder was given.", "... is read-only."); empty when it can.
QString prepareFolderWhy(const QString& folder);

// Why no file can be written in folder right now, as far as the file system
// tells: a full disk, a read-only folder; empty when nothing is seen.
QString writeProblemIn(const QString& folder);

} // namespace tolva
