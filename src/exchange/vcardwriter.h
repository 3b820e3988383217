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
// breaks (CR LF, CR or LF each become \n). breaks, when given, gets one
// letter for each of them in turn: 'B' CR LF, 'C' a lone CR, 'L' a lone LF.
QString escapeVCardText(const QString& text, QString* breaks = nullptr);

// Folds one content line (UTF-8, without its line end) at 75 octets, never
// inside a character: every further piece starts with a blank. Each piece
// ends with CR LF.
QByteArray foldVCardLine(const QByteArray& line);

// Writes one vCard 3.0 card per person of TolvaIT with pattern, in the
// query's order, as UTF-8 without a byte order mark: N, FN (first and last
// name as the envelope joins them; for a person without a name the company,
// else the e-mail, else the UID, as a peer requires an FN with text), ORG, TITLE, ADR;TYPE=WORK,
// TEL;TYPE=WORK,VOICE, TEL;TYPE=WORK,FAX, TEL;TYPE=HOME,VOICE,
// EMAIL;TYPE=INTERNET and NOTE for the fields that have a value, UID
// "tolva-" + ID, and X-TOLVA-REFERRED-BY with the referrer's UID when the
// referrer is one of the people written. A value holding a lone CR or LF
// carries the parameter X-TOLVA-BREAKS (see VCardProperty::breaks), so it
// is read back as it was. Raises tolva::Error.
ExportResult writeVCards(db::Database& db, const QString& pattern, QIODevice& out);

} // namespace tolva::exchange
