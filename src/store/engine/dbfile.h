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

// Raises like openExistingFile for what can be told before a query runs: a
// missing path, a folder, an empty file, a file without the SQLite header.
// The header is read through SQLite, so it is safe while a connection of
// this process holds the file locked.
void checkDatabaseFile(const QString& path);

// Closing any descriptor of a file drops every POSIX lock this process holds
// on it, and SQLite's locks are POSIX locks. So a file that a connection of
// this process may have open is read, copied and flushed only through a
// handle of SQLite's own: SQLite keeps one record of each file's locks for
// all its connections and holds back the close of a descriptor while any of
// them holds a lock.

// Up to count bytes from offset (fewer at the end of the file). Io when the
// file cannot be opened or read.
QByteArray readFileBytes(const QString& path, qint64 offset, int count);
// Copies the bytes of from into a new file to (an existing one is
// replaced), with from's permissions. Io on any failure; to is then removed.
void copyFileBytes(const QString& from, const QString& to);

// Flushes a finished file to the disk before it is renamed into place. The
// kernel keeps dirty pages per file, not per descriptor, so this flushes
// what any writer left.
void syncFile(const QString& path);
// Puts the entries of path's folder on the disk, so a rename or a new file
// there survives a power cut.
void syncFolderOf(const QString& path);

} // namespace tolva::db
