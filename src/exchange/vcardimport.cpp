/*
 * Maps vCards to people and stores them through an ImportSession. importVCards() takes one card at
 * a time from the reader, has personOfCard() sort its values into fields and notes, stores the
 * result and remembers the new ID under the card's UID. Referrals wait until the last card is
 * stored, since a card may name one that comes later in the file; setReferrals() then resolves
 * them. Steps that can fail run inside session.attempt(): false means the user gave up, while true
 * does not promise that the step succeeded, so results are checked separately.
 */
#include "exchange/vcardimport.h"

#include "base/prompter.h"
#include "exchange/fieldfit.h"

#include <QFile>
#include <QHash>
#include <limits>

namespace tolva::exchange {

namespace {

using people::Field;

// Builds the label of a note from the property's name and types: TEL with WORK and PREF gives
// "Telephone (work)". A name missing from the table is its own label.
QString labelOf(const VCardProperty& p) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("TEL"), QStringLiteral("Telephone")},
        {QStringLiteral("EMAIL"), QStringLiteral("E-mail")},
        {QStringLiteral("ADR"), QStringLiteral("Address")},
        {QStringLiteral("BDAY"), QStringLiteral("Birthday")},
        {QStringLiteral("URL"), QStringLiteral("Web")},
        {QStringLiteral("NICKNAME"), QStringLiteral("Nickname")},
        {QStringLiteral("ORG"), QStringLiteral("Organization")},
        {QStringLiteral("TITLE"), QStringLiteral("Title")},
        {QStringLiteral("ROLE"), QStringLiteral("Role")},
        {QStringLiteral("NOTE"), QStringLiteral("Note")},
        {QStringLiteral("N"), QStringLiteral("Name")},
        {QStringLiteral("FN"), QStringLiteral("Name")},
    };
    QString label = names.value(p.name, p.name);
    QStringList types;
    // These three say nothing a reader of the notes could use: a preference, the usual kind of
    // e-mail address and a transfer encoding.
    for (const QString& t : p.types)
        if (t != QLatin1String("PREF") && t != QLatin1String("INTERNET") &&
            t != QLatin1String("QUOTED-PRINTABLE"))
            types << t.toLower();
    if (!types.isEmpty())
        label += QStringLiteral(" (%1)").arg(types.join(QStringLiteral(", ")));
    return label;
}

// Fills a field when it is still empty and the value fits; anything else
// goes to the notes.
class Filler {
public:
    explicit Filler(CardPerson& person) : m_person(person) {}

    // The first value to reach a field keeps it, so the order of the calls decides which of two
    // values ends up in the notes. A value too long for its field goes there whole and is not cut.
    void put(Field f, const QString& value, const QString& label) {
        if (value.isEmpty())
            return;
        if (m_person.fields[f].isEmpty() && fitsField(f, value))
            m_person.fields[f] = value;
        else
            note(label, value);
    }
    // The same, the label made of the property only when the value goes to
    // the notes: most values fill their field.
    void put(Field f, const QString& value, const VCardProperty& labelled) {
        if (value.isEmpty())
            return;
        if (m_person.fields[f].isEmpty() && fitsField(f, value))
            m_person.fields[f] = value;
        else
            note(labelOf(labelled), value);
    }
    void note(const QString& label, const QString& value) {
        if (!value.isEmpty())
            m_person.notes << label + QStringLiteral(": ") + value;
    }

private:
    CardPerson& m_person;
};

enum class Phone { WorkVoice, WorkFax, HomeVoice, Other };

// Decides which phone field a number belongs to; Other has no field and goes to the notes.
Phone kindOf(const VCardProperty& p) {
    const bool fax = p.hasType("FAX");
    const bool home = p.hasType("HOME");
    const bool special = p.hasType("CELL") || p.hasType("PAGER") || p.hasType("VIDEO") ||
                         p.hasType("MODEM") || p.hasType("TEXT") || p.hasType("TEXTPHONE") ||
                         p.hasType("CAR") || p.hasType("ISDN");
    // Tested before fax and home, so a number marked both HOME and CELL does not take the home
    // phone field.
    if (special)
        return Phone::Other;
    // There is a field for a work fax but none for a home fax. A fax without HOME counts as work.
    if (fax)
        return home ? Phone::Other : Phone::WorkFax;
    return home ? Phone::HomeVoice : Phone::WorkVoice;
}

// Brings a UID to the form used as key in idOfUid, so that urn:uuid:abc in one card matches abc in
// another. The prefix is matched in either case; the rest keeps its case and is compared that way.
QString uidValue(const QString& v) {
    QString u = unescapeVCardText(v).trimmed();
    if (u.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        u = u.mid(9);
    return u;
}

// Sets REFERRED of every stored person whose card named the UID of another
// card of the file, walking the people this import added once. False when
// the user abandoned the import at the error question.
bool setReferrals(ImportSession& session, const QHash<QString, qint64>& idOfUid,
                  const QList<std::pair<qint64, QString>>& referred) {
    // New ID of the person to the new ID of the referrer, both as they stand now.
    QHash<qint64, qint64> referrerOf;
    qint64 firstId = std::numeric_limits<qint64>::max();
    for (const auto& [storedAs, uid] : referred) {
        const auto it = idOfUid.constFind(uid);
        // A batch stored again after a failed commit may have moved people.
        const qint64 id = session.idNow(storedAs);
        // A referrer that is not in the file gives -1. The next test also leaves out people that
        // no longer have an ID and cards that name themselves.
        const qint64 referrer = it == idOfUid.constEnd() ? -1 : session.idNow(it.value());
        if (referrer < 0 || id < 0 || referrer == id)
            continue; // a UID outside the file leaves REFERRED without a value
        referrerOf.insert(id, referrer);
        // The lowest ID concerned becomes the lower bound of the query, so people stored before it
        // are not walked.
        firstId = std::min(firstId, id);
    }
    if (referrerOf.isEmpty())
        return true;
    std::unique_ptr<db::Recordset> added;
    if (!session.attempt([&] {
            auto query = session.database().temporaryQueryDef(
                QStringLiteral("SELECT * FROM Data WHERE ID >= [first]"));
            query.setParameter(0, firstId);
            added = query.openRecordset(db::RecordsetType::Dynaset);
        }))
        return false;
    // added is still null when the query failed and the user chose to go on; the referrals are
    // then left out.
    for (; added && !added->eof(); added->moveNext()) {
        const auto it = referrerOf.constFind(added->currentKey()); // the key of table Data is its ID
        if (it == referrerOf.constEnd())
            continue;
        // One attempt for each person, so a failure here concerns a single referral and the user
        // can go on with the others.
        if (!session.attempt([&] {
                session.change([&] {
                    added->edit();
                    added->setValue(people::REFERRED, it.value());
                    added->update();
                });
            }))
            return false;
    }
    return true;
}

} // namespace

// Works in three steps: find a name, refuse a card that holds nothing, then hand out the other
// properties. The name comes first because the later steps skip N and FN.
CardPerson personOfCard(const VCard& card) {
    CardPerson person;
    Filler fill(person);
    bool named = false;
    // The parts of N are last name, first name, middle name, prefix and suffix, in that order.
    // value(i) gives an empty text for a part the card leaves out, and empty values are dropped by
    // put() and note().
    if (const VCardProperty* n = card.first("N")) {
        const QStringList parts = splitVCardValue(n->value, n->breaks);
        fill.put(people::LAST_NAME, parts.value(0), QStringLiteral("Last name"));
        fill.put(people::FIRST_NAME, parts.value(1), QStringLiteral("First name"));
        fill.note(QStringLiteral("Middle name"), parts.value(2));
        fill.put(people::PREFIX, parts.value(3), QStringLiteral("Prefix"));
        fill.put(people::SUFFIX, parts.value(4), QStringLiteral("Suffix"));
        // One part with text is enough, even a prefix alone; FN is then not looked at.
        named = !QString(parts.join(QString())).isEmpty();
    }
    // FN is a display name, made from the other values by a writer that has
    // no name to show: the company, an e-mail address or the card's UID say
    // nothing about the names.
    // They are compared as the writer had them, line breaks and blanks
    // at the ends included, and without those blanks.
    if (!named) {
        QStringList notNames;
        for (const VCardProperty& p : card.properties) {
            QString value;
            if (p.name == QLatin1String("ORG"))
                value = splitVCardValue(p.value, p.breaks).value(0);
            else if (p.name == QLatin1String("EMAIL") || p.name == QLatin1String("UID"))
                value = unescapeVCardText(p.value, p.breaks);
            else
                continue;
            // Both forms are listed because FN is looked up below both as written and trimmed.
            notNames << value << value.trimmed();
        }
        if (const VCardProperty* fn = card.first("FN")) {
            const QString full = unescapeVCardText(fn->value, fn->breaks);
            const QString shown = full.trimmed();
            if (!shown.isEmpty() && !notNames.contains(full) && !notNames.contains(shown)) {
                // "Doe, John" is the last name first.
                const qsizetype comma = shown.indexOf(QLatin1Char(','));
                // Without a comma the last word is the last name: "John Ronald Doe" gives "John
                // Ronald" and "Doe". A single word such as "Doe" is taken as the last name, with
                // no first name.
                const qsizetype blank = shown.lastIndexOf(QLatin1Char(' '));
                QString first, last;
                // A comma in first place has no last name before it, so such a text is split at
                // its blank instead.
                if (comma > 0) {
                    last = shown.left(comma).trimmed();
                    first = shown.mid(comma + 1).trimmed();
                } else {
                    first = blank < 0 ? QString() : shown.left(blank).trimmed();
                    last = blank < 0 ? shown : shown.mid(blank + 1);
                }
                fill.put(people::FIRST_NAME, first, QStringLiteral("First name"));
                fill.put(people::LAST_NAME, last, QStringLiteral("Last name"));
                named = true;
            }
        }
    }
    if (!named) {
        // A card without a name is stored when it holds anything else.
        bool anything = false;
        // parseProperty() leaves the value of a binary property empty, so a photo alone does not
        // count as something to store. A UID does count.
        for (const VCardProperty& p : card.properties)
            anything = anything || (!p.value.isEmpty() && p.name != QLatin1String("VERSION") &&
                                    p.name != QLatin1String("N") && p.name != QLatin1String("FN") &&
                                    p.name != QLatin1String("PRODID") && p.name != QLatin1String("REV"));
        if (!anything)
            throw Error(Error::Code::NullKey, QStringLiteral("A card has no name and no other value."));
    }

    const VCardProperty* address = nullptr;
    // The first ADR is taken for a start and gives way once, to the first one marked WORK; after
    // that neither condition can hold again.
    for (const VCardProperty& p : card.properties)
        if (p.name == QLatin1String("ADR") && (!address || (p.hasType("WORK") && !address->hasType("WORK"))))
            address = &p;
    bool orgSeen = false;
    const VCardProperty* version = card.first("VERSION");
    // Lets phoneValue() take a tel: value apart, which it does for version 4 cards alone.
    const bool version4 = version && version->value.trimmed().startsWith(QLatin1Char('4'));
    for (const VCardProperty& p : card.properties) {
        // Such a property carries no value to show, so it is just counted for the closing message.
        if (p.binary) {
            ++person.binaryValues;
            continue;
        }
        const QString& name = p.name;
        if (name == QLatin1String("N") || name == QLatin1String("FN") || name == QLatin1String("VERSION") ||
            name == QLatin1String("PRODID") || name == QLatin1String("REV") ||
            name == QLatin1String("BEGIN") || name == QLatin1String("END"))
            continue;
        if (name == QLatin1String("UID")) {
            // With several UIDs the last one counts, whereas for the referrer below the first one
            // that is not empty is kept.
            person.uid = uidValue(p.value);
        } else if (name == QLatin1String("X-TOLVA-REFERRED-BY") || name == QLatin1String("RELATED")) {
            if (person.referrerUid.isEmpty())
                person.referrerUid = uidValue(p.value);
        } else if (name == QLatin1String("ORG")) {
            const QStringList units = splitVCardValue(p.value, p.breaks);
            // Set by the first ORG even when its first unit is empty, so a later ORG never fills
            // the company. For "Acme;Sales;East" the company is Acme, and Sales and East each
            // become a Department note.
            if (!orgSeen)
                fill.put(people::COMPANY, units.value(0), p);
            else
                fill.note(labelOf(p), units.value(0));
            for (qsizetype i = 1; i < units.size(); ++i)
                fill.note(QStringLiteral("Department"), units[i]);
            orgSeen = true;
        } else if (name == QLatin1String("TITLE")) {
            fill.put(people::TITLE, unescapeVCardText(p.value, p.breaks), p);
        } else if (name == QLatin1String("ADR")) {
            const QStringList a =
                splitVCardValue(p.value, p.breaks); // box;extended;street;city;region;code;country
            // Compares addresses, which works because both loops go over card.properties by
            // reference; a copy in either loop would never match.
            if (&p == address) {
                fill.note(QStringLiteral("PO box"), a.value(0));
                fill.note(QStringLiteral("Extended address"), a.value(1));
                fill.put(people::ADDR, a.value(2), QStringLiteral("Street"));
                fill.put(people::CITY, a.value(3), QStringLiteral("City"));
                fill.put(people::STATE, a.value(4), QStringLiteral("State"));
                fill.put(people::ZIP, a.value(5), QStringLiteral("Zip"));
                fill.note(QStringLiteral("Country"), a.value(6));
            } else {
                // Another address becomes a single note, its parts that are not empty joined with
                // commas.
                QStringList shown;
                for (const QString& part : a)
                    if (!part.isEmpty())
                        shown << part;
                fill.note(labelOf(p), shown.join(QStringLiteral(", ")));
            }
        } else if (name == QLatin1String("TEL")) {
            const QString v = phoneValue(unescapeVCardText(p.value, p.breaks), version4);
            const Phone kind = kindOf(p);
            // For Phone::Other this also yields HOME_PHONE, but f is not used then: the next test
            // sends the number to the notes.
            const Field f = kind == Phone::WorkVoice ? people::PHONE
                            : kind == Phone::WorkFax ? people::FAX_PHONE
                                                     : people::HOME_PHONE;
            if (kind == Phone::Other)
                fill.note(labelOf(p), v);
            else
                fill.put(f, v, p);
        } else if (name == QLatin1String("EMAIL")) {
            fill.put(people::E_MAIL, unescapeVCardText(p.value, p.breaks), p);
        } else if (name == QLatin1String("NOTE")) {
            const QString note = unescapeVCardText(p.value, p.breaks);
            // The first NOTE goes straight into the field, without the width test of put(). Later
            // ones join person.notes without a label, and importVCards() puts them after it.
            if (person.fields[people::NOTES].isEmpty())
                person.fields[people::NOTES] = note;
            else
                person.notes << note;
        } else {
            fill.note(labelOf(p), unescapeVCardText(p.value, p.breaks));
        }
    }
    return person;
}

// Leaves early through abandon() wherever the user gives up, so the counts and the closing message
// are reached just by an import that ran to its end.
VCardImportResult importVCards(const QString& path, ImportSession& session) {
    VCardImportResult result;
    const auto abandon = [&] {
        result.abandoned = true;
        return result;
    };
    QFile file(path);
    // Stays empty when the file could not be opened and the user chose to go on; the loop below
    // then ends at once, as for a file without cards.
    std::optional<VCardReader> reader;
    if (!session.attempt([&] {
            if (!file.open(QIODevice::ReadOnly))
                throw Error(Error::Code::Io,
                            QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString()));
            reader.emplace(file);
        }))
        return abandon();

    QHash<QString, qint64> idOfUid;
    QList<std::pair<qint64, QString>> referred; // new ID, referrer's UID
    for (;;) {
        std::optional<VCard> card;
        // Tells a card that failed from the end of the file, since card is empty in both cases.
        bool unreadable = false;
        if (!session.attempt([&] {
                try {
                    card = reader ? reader->next() : std::nullopt;
                } catch (const Error&) {
                    // Raised again so that attempt() can put the question. The reader has already
                    // gone past the broken card, so continuing the loop takes the next one.
                    unreadable = true;
                    throw;
                }
            }))
            return abandon();
        if (unreadable)
            continue;
        if (!card)
            break;
        std::optional<CardPerson> person;
        if (!session.attempt([&] { person = personOfCard(*card); }))
            return abandon();
        // The card could not be mapped and the user went on: it is skipped.
        if (!person)
            continue;
        // Moves out just the fields; the notes, UIDs and count of person are still needed below.
        PersonSlots fields = std::move(person->fields);
        if (!person->notes.isEmpty()) {
            // The card's own NOTE comes first, then the added lines, each on a line of its own.
            QStringList notes = person->notes;
            if (!fields[people::NOTES].isEmpty())
                notes.prepend(fields[people::NOTES]);
            fields[people::NOTES] = notes.join(QStringLiteral("\r\n"));
        }
        // Stays -1 when storing fails and the user goes on.
        qint64 id = -1;
        if (!session.attempt([&] {
                id = session.store(fields, ImportSession::Fill::FilledAndName,
                                   fields[people::FIRST_NAME] + QLatin1Char(' ') + fields[people::LAST_NAME]);
            }) ||
            session.abandoned())
            return abandon();
        // From here on the person is stored. A person who was not adds nothing to the counts, and
        // a referral to that card finds no UID.
        if (id < 0)
            continue;
        result.toNotes += int(person->notes.size());
        result.notKept += person->binaryValues;
        // When two cards share a UID the later one replaces the earlier, and referrals go to it.
        if (!person->uid.isEmpty())
            idOfUid.insert(person->uid, id);
        if (!person->referrerUid.isEmpty())
            referred.append({id, person->referrerUid});
    }
    // The referrals are set before the indexes are built again, so the
    // index of REFERRED is built once rather than kept in step.
    if (!session.attempt([&] { session.commitNow(); }))
        return abandon();
    if (!setReferrals(session, idOfUid, referred))
        return abandon();
    if (!session.attempt([&] { session.finish(); }))
        return abandon();
    // Put together after finish(), so the message follows work that is done.
    QStringList told;
    if (result.toNotes)
        told << QStringLiteral("%1 values without a field of their own were added to the notes.")
                    .arg(result.toNotes);
    if (result.notKept)
        told << QStringLiteral("%1 photos or other binary values were not kept.").arg(result.notKept);
    if (!told.isEmpty())
        prompter().message(told.join(QLatin1Char('\r')));
    return result;
}

} // namespace tolva::exchange
