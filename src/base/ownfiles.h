#pragma once

#include <QString>

namespace tolva {

// True when path, however it is written (relative to dataFolder, with "..",
// through a symbolic link to the file or to its folder, or as another hard
// link of it), names one of the program's own files in dataFolder:
// roster.mdb, rostback.mdb, rosttemp.mdb, roster.ldb, rostback.keep,
// tolva.ini, a roster-damaged-* or roster-replaced-* copy, or a journal
// SQLite keeps beside one of the databases. Letter case is ignored, since
// the names are also typed in capitals. A file chosen for an export or a
// printout must not be one of them: writing there would destroy the data.
bool isProgramFile(const QString& path, const QString& dataFolder);

} // namespace tolva
