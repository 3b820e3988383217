#pragma once

#include "exchange/charset.h"
#include "exchange/importsession.h"

#include <QString>

namespace tolva::exchange {

enum class CsvLayout {
    Export,  // the export's fifteen values per person
    Short,   // thirteen values without prefix and suffix; the first value begins with "FIRST"
    Foreign, // another contact program's export, one person a line, read by column name
};

struct CsvImportResult {
    bool abandoned = false;
    CsvLayout layout = CsvLayout::Export;
    Charset charset = Charset::Utf8;
};

// Reads the comma-separated file at path into session, as one stream of
// values: a header (thirteen values, or fifteen unless the first begins
// with "FIRST" in any letter case), then one group of values per person in
// the header's layout, wherever the lines break. A header line that
// another contact program writes (see ForeignLayout) is read instead by
// column name, one person a line. The first person stores only the values
// that hold text, and its last name always (the empty text when it has
// none); every later one stores every value,
// empty ones as the empty text, and is referred by the first person when
// that one's title is "DATA PACK" in any letter case (otherwise REFERRED
// is 0). Every failure (the file cannot be read, ends in the middle of a
// person, a value too long for its field, a refused row, a data-pack ID
// that does not fit 32 bits) goes to the session's error question; a value
// too long for its field is left out of a person stored without it; the
// person whose row was refused is not stored, and the progress text keeps
// naming the last person that was.
CsvImportResult importCsv(const QString& path, ImportSession& session);

} // namespace tolva::exchange
