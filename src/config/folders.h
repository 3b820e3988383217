#pragma once

#include <QString>

namespace tolva {

// A folder as the user typed or picked it, made absolute, without trailing
// '/' (the root stays "/"); "." and ".." are resolved by the file system
// when the folder exists, so a link keeps its name only while it is not
// resolved. Empty text stays empty.
QString folderAsGiven(const QString& text);

// A path typed into a box, taken as a user means it: blanks around it
// dropped, a leading "~" standing for the home folder, and a relative path
// taken from the folder the user is looking at (base).
QString typedPath(const QString& text, const QString& base);

// True when a and b are one folder however they are written: for folders
// that exist, the same device and inode (a symbolic link or a bind mount to
// the folder is the folder); otherwise the same cleaned absolute path.
bool sameFolder(const QString& a, const QString& b);

// Makes sure folder exists and this user may create and rename files in
// it; false when it cannot be created, is no folder, or cannot be written.
bool prepareFolder(const QString& folder);

} // namespace tolva
