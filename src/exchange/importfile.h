#pragma once

#include "exchange/importsession.h"

#include <QString>
#include <optional>

namespace tolva::exchange {

struct ImportOutcome {
    int stored = 0;          // people added to table Data
    bool abandoned = false;  // the user answered Yes to the error question
    int goneOn = 0;          // error questions answered No
    bool unreadable = false; // the file held nothing to read, and the user was told so
    QString logPath;         // where the reasons for the questions were written; empty without any
};

// Why the file at path cannot hold people, before anything of it is
// imported: "The file is empty." for a file without a character but blanks
// and line ends, "It is not a text file." for one holding NUL bytes or
// many other control characters, "It holds no vCard." for a vCard file
// without a BEGIN:VCARD. nullopt for a file worth reading (or one that
// cannot be opened, which the import meets with its error question).
std::optional<QString> whyNoPeople(const QString& path);

// The closing message after an import that ran: how many people were
// stored, how many questions were answered No, and where the reasons are.
QString closingMessage(const ImportOutcome& outcome);

// Imports the file at filePath into the people database at databasePath,
// through a record set of table Data on a connection of its own (see
// importVCards for a name ending in ".vcf", importCsv for any other, and
// ImportSession for the batches and the error question). A people file
// that cannot be opened is met by the error question too; with nothing to
// store into, the import ends after it whatever the answer. A file that
// holds no people (see whyNoPeople) is told in one message,
// "<name> holds no people Tolva can read." and why, and nothing is
// imported. When a question was asked, its reasons are written to
// "tolva-import.log" beside the people database (logPath).
ImportOutcome importFile(const QString& databasePath, const QString& filePath, const ImportHooks& hooks = {});

// The file-name question of "&Import Data": "Enter a valid filename for
// import file", asked again after "Bad file name" while no file has the
// name. ".CSV" is appended to a name without a full stop; a relative name
// is taken in dataFolder; when no file has the name as typed, the name in
// capitals is tried. nullopt when the answer was empty or cancelled.
std::optional<QString> askImportFileName(const QString& dataFolder);

} // namespace tolva::exchange
