#include "exchange/vcardimport.h"

#include "base/prompter.h"

#include <QFile>
#include <QHash>
#include <limits>

namespace tolva::exchange {

namespace {

using people::Field;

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

    void put(Field f, const QString& value, const QString& label) {
        if (value.isEmpty())
            return;
        const int width = people::personField(f).width;
        if (m_person.fields[f].isEmpty() && (width == 0 || value.size() <= width))
            m_person.fields[f] = value;
        else
            note(label, value);
    }
    void note(const QString& label, const QString& value) {
        if (!value.isEmpty())
            m_person.notes << label + QStringLiteral(": ") + value;
    }

private:
    CardPerson& m_person;
};

enum class Phone { WorkVoice, WorkFax, HomeVoice, Other };

Phone kindOf(const VCardProperty& p) {
    const bool fax = p.hasType("FAX");
    const bool home = p.hasType("HOME");
    const bool special = p.hasType("CELL") || p.hasType("PAGER") || p.hasType("VIDEO") ||
                         p.hasType("MODEM") || p.hasType("TEXT") || p.hasType("TEXTPHONE") ||
                         p.hasType("CAR") || p.hasType("ISDN");
    if (special)
        return Phone::Other;
    if (fax)
        return home ? Phone::Other : Phone::WorkFax;
    return home ? Phone::HomeVoice : Phone::WorkVoice;
}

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
    QHash<qint64, qint64> referrerOf;
    qint64 firstId = std::numeric_limits<qint64>::max();
    for (const auto& [id, uid] : referred) {
        const auto it = idOfUid.constFind(uid);
        if (it == idOfUid.constEnd() || it.value() == id)
            continue; // a UID outside the file leaves REFERRED without a value
        referrerOf.insert(id, it.value());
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
    for (; added && !added->eof(); added->moveNext()) {
        const auto it = referrerOf.constFind(added->currentKey()); // the key of table Data is its ID
        if (it == referrerOf.constEnd())
            continue;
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

CardPerson personOfCard(const VCard& card) {
    CardPerson person;
    Filler fill(person);
    bool named = false;
    if (const VCardProperty* n = card.first("N")) {
        const QStringList parts = splitVCardValue(n->value);
        fill.put(people::LAST_NAME, parts.value(0), QStringLiteral("Last name"));
        fill.put(people::FIRST_NAME, parts.value(1), QStringLiteral("First name"));
        fill.note(QStringLiteral("Middle name"), parts.value(2));
        fill.put(people::PREFIX, parts.value(3), QStringLiteral("Prefix"));
        fill.put(people::SUFFIX, parts.value(4), QStringLiteral("Suffix"));
        named = !QString(parts.join(QString())).trimmed().isEmpty();
    }
    if (!named) {
        if (const VCardProperty* fn = card.first("FN")) {
            const QString full = unescapeVCardText(fn->value).trimmed();
            const qsizetype blank = full.lastIndexOf(QLatin1Char(' '));
            fill.put(people::FIRST_NAME, blank < 0 ? QString() : full.left(blank).trimmed(),
                     QStringLiteral("First name"));
            fill.put(people::LAST_NAME, blank < 0 ? full : full.mid(blank + 1), QStringLiteral("Last name"));
            named = !full.isEmpty();
        }
    }
    if (!named)
        throw Error(Error::Code::NullKey, QStringLiteral("A card has no name."));

    const VCardProperty* address = nullptr;
    for (const VCardProperty& p : card.properties)
        if (p.name == QLatin1String("ADR") && (!address || (p.hasType("WORK") && !address->hasType("WORK"))))
            address = &p;
    bool orgSeen = false;
    for (const VCardProperty& p : card.properties) {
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
            person.uid = uidValue(p.value);
        } else if (name == QLatin1String("X-TOLVA-REFERRED-BY") || name == QLatin1String("RELATED")) {
            if (person.referrerUid.isEmpty())
                person.referrerUid = uidValue(p.value);
        } else if (name == QLatin1String("ORG")) {
            const QStringList units = splitVCardValue(p.value);
            if (!orgSeen)
                fill.put(people::COMPANY, units.value(0), labelOf(p));
            else
                fill.note(labelOf(p), units.value(0));
            for (qsizetype i = 1; i < units.size(); ++i)
                fill.note(QStringLiteral("Department"), units[i]);
            orgSeen = true;
        } else if (name == QLatin1String("TITLE")) {
            fill.put(people::TITLE, unescapeVCardText(p.value), labelOf(p));
        } else if (name == QLatin1String("ADR")) {
            const QStringList a = splitVCardValue(p.value); // box;extended;street;city;region;code;country
            if (&p == address) {
                fill.note(QStringLiteral("PO box"), a.value(0));
                fill.note(QStringLiteral("Extended address"), a.value(1));
                fill.put(people::ADDR, a.value(2), QStringLiteral("Street"));
                fill.put(people::CITY, a.value(3), QStringLiteral("City"));
                fill.put(people::STATE, a.value(4), QStringLiteral("State"));
                fill.put(people::ZIP, a.value(5), QStringLiteral("Zip"));
                fill.note(QStringLiteral("Country"), a.value(6));
            } else {
                QStringList shown;
                for (const QString& part : a)
                    if (!part.isEmpty())
                        shown << part;
                fill.note(labelOf(p), shown.join(QStringLiteral(", ")));
            }
        } else if (name == QLatin1String("TEL")) {
            const QString v = unescapeVCardText(p.value).trimmed();
            const Phone kind = kindOf(p);
            const Field f = kind == Phone::WorkVoice ? people::PHONE
                            : kind == Phone::WorkFax ? people::FAX_PHONE
                                                     : people::HOME_PHONE;
            if (kind == Phone::Other)
                fill.note(labelOf(p), v);
            else
                fill.put(f, v, labelOf(p));
        } else if (name == QLatin1String("EMAIL")) {
            fill.put(people::E_MAIL, unescapeVCardText(p.value).trimmed(), labelOf(p));
        } else if (name == QLatin1String("NOTE")) {
            const QString note = unescapeVCardText(p.value);
            if (person.fields[people::NOTES].isEmpty())
                person.fields[people::NOTES] = note;
            else
                person.notes << note;
        } else {
            fill.note(labelOf(p), unescapeVCardText(p.value));
        }
    }
    return person;
}

VCardImportResult importVCards(const QString& path, ImportSession& session) {
    VCardImportResult result;
    const auto abandon = [&] {
        result.abandoned = true;
        return result;
    };
    QFile file(path);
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
        bool unreadable = false;
        if (!session.attempt([&] {
                try {
                    card = reader ? reader->next() : std::nullopt;
                } catch (const Error&) {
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
        if (!person)
            continue;
        PersonSlots fields = person->fields;
        if (!person->notes.isEmpty()) {
            QStringList notes = person->notes;
            if (!fields[people::NOTES].isEmpty())
                notes.prepend(fields[people::NOTES]);
            fields[people::NOTES] = notes.join(QStringLiteral("\r\n"));
        }
        qint64 id = -1;
        if (!session.attempt([&] { id = session.store(fields, ImportSession::Fill::FilledAndName); }))
            return abandon();
        if (id < 0)
            continue;
        result.toNotes += int(person->notes.size());
        result.notKept += person->binaryValues;
        if (!person->uid.isEmpty())
            idOfUid.insert(person->uid, id);
        if (!person->referrerUid.isEmpty())
            referred.append({id, person->referrerUid});
        session.setProgressText(fields[people::FIRST_NAME] + QLatin1Char(' ') + fields[people::LAST_NAME]);
    }
    if (!session.attempt([&] { session.finish(); }))
        return abandon();
    if (!setReferrals(session, idOfUid, referred))
        return abandon();
    if (!session.attempt([&] { session.finish(); }))
        return abandon();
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
