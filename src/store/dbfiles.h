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

} // namespace tolva
