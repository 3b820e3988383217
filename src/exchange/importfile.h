#pragma once

#include "exchange/importsession.h"

#include <QString>
#include <optional>

namespace tolva::exchange {

struct ImportOutcome {
    int stored = 0;         // people added to table Data
    bool abandoned = false; // the user answered Yes to the error question
};

// Imports the file at filePath into the people database at databasePath,
// through a record set of table Data on a connection of its own (see
// importVCards for a name ending in ".vcf", importCsv for any other, and
// ImportSession for the batches and the error question). A people file
// that cannot be opened is met by the error question too; with nothing to
// store into, the import ends after it whatever the answer.
ImportOutcome importFile(const QString& databasePath, const QString& filePath, const ImportHooks& hooks = {});

// The file-name question of "&Import Data": "Enter a valid filename for
// import file", asked again after "Bad file name" while no file has the
// name. ".CSV" is appended to a name without a full stop; a relative name
// is taken in dataFolder; when no file has the name as typed, the name in
// capitals is tried. nullopt when the answer was empty or cancelled.
std::optional<QString> askImportFileName(const QString& dataFolder);

} // namespace tolva::exchange
