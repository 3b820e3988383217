#pragma once

#include "store/engine/connection.h"

#include <QString>

namespace tolva::db {

// Opens an existing database file and proves it is one by reading its
// schema, so a damaged or foreign file fails here and not at some later
// read. Never creates a file. FileNotFound for a missing path; NotADatabase
// for a folder, an empty file, garbage, a truncated or unreadable file;
// Busy when another connection holds the file locked past the busy timeout.
ConnectionPtr openExistingFile(const QString& path, bool readOnly);

// Raises like openExistingFile for what can be told without SQLite: a
// missing path, a folder, an empty file, a file without the SQLite header.
void checkDatabaseFile(const QString& path);

// Flushes a finished file to the disk before it is renamed into place.
// The fsync runs on a descriptor of its own: the kernel keeps dirty pages
// per file, not per descriptor, so this flushes what any writer left.
void syncFile(const QString& path);
// Puts the entries of path's folder on the disk, so a rename or a new file
// there survives a power cut.
void syncFolderOf(const QString& path);

} // namespace tolva::db
