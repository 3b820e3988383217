#pragma once

#include "exchange/csvexport.h"

class QIODevice;

namespace tolva::db {
class Database;
}

namespace tolva::exchange {

// True for a file name that is read and written as vCard: it ends in
// ".vcf", in any letter case.
bool isVCardName(const QString& path);

// Escapes a vCard 3.0 text value: backslash, comma, semicolon and line
// breaks (CR LF, CR or LF each become \n).
QString escapeVCardText(const QString& text);

// Folds one content line (UTF-8, without its line end) at 75 octets, never
// inside a character: every further piece starts with a blank. Each piece
// ends with CR LF.
QByteArray foldVCardLine(const QByteArray& line);

// Writes one vCard 3.0 card per person of TolvaIT with pattern, in the
// query's order, as UTF-8 without a byte order mark: N, FN (first and last
// name as the envelope joins them), ORG, TITLE, ADR;TYPE=WORK,
// TEL;TYPE=WORK,VOICE, TEL;TYPE=WORK,FAX, TEL;TYPE=HOME,VOICE,
// EMAIL;TYPE=INTERNET and NOTE for the fields that have a value, UID
// "tolva-" + ID, and X-TOLVA-REFERRED-BY with the referrer's UID when the
// referrer is one of the people written. Raises tolva::Error.
ExportResult writeVCards(db::Database& db, const QString& pattern, QIODevice& out);

} // namespace tolva::exchange
