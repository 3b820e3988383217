#pragma once

#include <QString>

namespace tolva {

// The backup rostback.mdb and the count of starts that missed it live in the
// data folder: a folder this user cannot write gets neither, so without a
// word the user would never learn that the people have no backup.

// The message telling that no backup will be made in dataFolder, the
// problem first and the action second; empty when files can be made there.
QString noBackupNotice(const QString& dataFolder);

} // namespace tolva
