#pragma once

#include <QString>
#include <QStringList>

namespace tolva {

// The files SQLite keeps beside a database while it writes to it. A journal
// left beside a path belongs to the file that was there: it must move or go
// with that file, or SQLite plays it back into whatever file comes next.
QStringList companionSuffixes();

// Removes the journal files beside path; false when one stays.
bool removeCompanionFiles(const QString& path);

} // namespace tolva
