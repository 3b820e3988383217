#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tolva {

// The files SQLite keeps beside a database while it writes to it. A journal
// left beside a path belongs to the file that was there: it must move or go
// with that file, or SQLite plays it back into whatever file comes next.
QStringList companionSuffixes();

// Removes the journal files beside path; false when one stays.
bool removeCompanionFiles(const QString& path);

// A name beside path that no file has yet, for keeping a file that must not
// be lost: roster.mdb with tag "damaged" gives
// roster-damaged-<yyyyMMdd-HHmmss>.mdb, then -2, -3 ... within one second.
QString setAsideName(const QString& path, const QString& tag,
                     const std::function<bool(const QString&)>& taken);

// The file steps of the start-up, behind a seam so tests can make each one
// fail or end the process between them. Nothing here replaces an existing
// file except replace().
class StartupFileOps {
public:
    virtual ~StartupFileOps() = default;
    virtual bool exists(const QString& path); // FileExists
    virtual bool remove(const QString& path); // false on failure
    virtual bool rename(const QString& from, const QString& to);
    // Puts from in to's place in one step: at no moment is there no file at to.
    virtual bool replace(const QString& from, const QString& to);
    // A full copy, flushed to the disk; false (and no copy left) on failure.
    virtual bool copy(const QString& from, const QString& to);
    // CompactDatabase, not yet flushed to the disk (see flush); raises Error
    // on failure.
    virtual void compact(const QString& from, const QString& to);
    // The page-for-page copy (Database::copyPages), not yet flushed; raises
    // Error on failure.
    virtual void copyPages(const QString& from, const QString& to);
    // Puts what was written to path on the disk; raises Error on failure.
    virtual void flush(const QString& path);
};

// The ops that act on the disk as they are.
StartupFileOps& plainFileOps();

// setAsideName, judged by ops (a name whose journal is left counts as taken).
QString freeAsideName(const QString& path, const QString& tag, StartupFileOps& ops);

// Moves path with its journal files to `to`; when one of them cannot move,
// what was moved goes back and the answer is false.
bool moveWithCompanions(const QString& path, const QString& to, StartupFileOps& ops);
// Copies path with its journal files to `to`; false (nothing left at `to`)
// when one cannot be copied.
bool copyWithCompanions(const QString& path, const QString& to, StartupFileOps& ops);
// Removes path's journal files; false when one stays.
bool clearCompanions(const QString& path, StartupFileOps& ops);
// Removes path and its journal files; false when one stays.
bool clearFile(const QString& path, StartupFileOps& ops);

} // namespace tolva
