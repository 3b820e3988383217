#pragma once

#include "exchange/charset.h"
#include "store/personfields.h"

#include <QString>
#include <QStringList>
#include <array>

class QIODevice;

namespace tolva::db {
class Database;
}

namespace tolva::exchange {

// The fifteen columns of the export file: the fields of table Data in table
// order, without ID and REFERRED, and their header names.
inline constexpr std::array<people::Field, 15> kExportFields = {
    people::PREFIX,    people::FIRST_NAME, people::LAST_NAME, people::SUFFIX, people::COMPANY,
    people::ADDR,      people::CITY,       people::STATE,     people::ZIP,    people::PHONE,
    people::FAX_PHONE, people::HOME_PHONE, people::E_MAIL,    people::TITLE,  people::NOTES,
};
QStringList exportHeader(); // "PRE", "FNAME", ... "NOTE"

struct ExportResult {
    int people = 0;
    Charset charset = Charset::Windows1252;
};

// Writes the header and one line per person of the stored query TolvaIT
// with pattern as its parameter, in the query's order, to out. The file is
// Windows-1252 when every character fits it; otherwise it is written again
// from where out stood, whole, as UTF-8 behind a byte order mark. Both
// passes read inside one read transaction, so they see the same people and
// the second overwrites every byte of the first. out must be able to seek.
// Raises tolva::Error.
ExportResult writeExport(db::Database& db, const QString& pattern, QIODevice& out);

// Opens the people database at databasePath read-only on a connection of
// its own and writes the export to path (vCard cards when the name ends in
// ".vcf", see writeVCards; the comma-separated file otherwise): into a new file beside it, which
// replaces path only once it is complete. On any failure path is left as it
// was and no partial file remains. Raises tolva::Error.
ExportResult exportToFile(const QString& databasePath, const QString& pattern, const QString& path);

// The menu command "&Export Data" after the group was brought up to date:
// asks for the file name ("Enter filename for export file"; a relative name
// is taken in dataFolder; one of the program's own files there, see
// isProgramFile, is a bad file name like one that cannot be made), then
// writes the people of pattern (CurrentGroup)
// under the wait cursor. A failure is told in a message box.
void PrintToFile(const QString& pattern, const QString& dataFolder);

} // namespace tolva::exchange
