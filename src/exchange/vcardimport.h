#pragma once

#include "exchange/importsession.h"
#include "exchange/vcardreader.h"

#include <QString>
#include <QStringList>

namespace tolva::exchange {

// One card turned into a person: the fields it fills, the lines it adds to
// the notes for values that have no field or are too long for theirs, and
// the UIDs that tie referrals together.
struct CardPerson {
    PersonSlots fields;
    QStringList notes;    // "LABEL: value", added to NOTES
    int binaryValues = 0; // photos and other binary values, not kept
    QString uid;
    QString referrerUid; // X-TOLVA-REFERRED-BY or a RELATED of 4.0
};

// Maps one card: N (or, without a name in N, FN alone: split at its last
// blank, or at a comma as "Last, First"; an FN that is the ORG, an EMAIL or
// the UID names nobody), ORG's first unit, TITLE, the first work (else
// first) ADR, the first work voice, work fax and home voice TEL (an untyped
// TEL counts as work voice; a tel: URI loses its scheme, ";ext=102" becomes
// " x102"), the first EMAIL, NOTE. Values are kept as written, blanks at
// their ends included; a width is counted in characters. A card without a
// name but with other values is a person without names. Raises
// tolva::Error for a card with no value at all.
CardPerson personOfCard(const VCard& card);

struct VCardImportResult {
    bool abandoned = false;
    int toNotes = 0; // values added to the notes
    int notKept = 0; // binary values left out
};

// Reads the cards of the file at path into session, one person each, only
// the fields that have a value (and the last name, the empty text for a
// card without one, since the table's key needs it); once every card is stored, sets REFERRED
// of each person whose card names the UID of another card of the file.
// Every failure goes to the session's error question. At the end one
// message tells how many values went to the notes and how many binary
// values were not kept, when there were any.
VCardImportResult importVCards(const QString& path, ImportSession& session);

} // namespace tolva::exchange
