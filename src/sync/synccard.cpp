/*
 * Holds a vCard as a list of logical lines and rewrites the ones behind the fields Tolva owns,
 * while the other lines keep the raw text they arrived with. A card is parsed or made blank, its
 * owned values are read out, those that differ are applied, and the raw lines are joined again.
 * Reading and writing pick a field's line through the same lookups, so both meet the same one. The
 * list runs from BEGIN to END, and new lines go in just before END.
 */
#include "sync/synccard.h"

#include "base/error.h"
#include "exchange/vcardreader.h"
#include "exchange/vcardwriter.h"

namespace tolva::sync {

using namespace people;
using exchange::escapeVCardText;
using exchange::splitVCardValue;
using exchange::unescapeVCardText;

namespace {

QString textOf(const QByteArray& value) {
    return unescapeVCardText(QString::fromUtf8(value));
}

// The prefix is 9 characters long and matches in any letter case, so URN:UUID:ab-12 and ab-12 give
// the same uid.
QString uidOf(const QByteArray& value) {
    QString u = textOf(value).trimmed();
    if (u.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        u = u.mid(9);
    return u;
}

// The parameters of a line without ENCODING, CHARSET and VALUE: a value
// Tolva writes is plain UTF-8 text.
QByteArray plainParams(const QByteArray& params) {
    QByteArray out;
    const QList<QByteArray> parts = params.split(';');
    for (const QByteArray& p : parts) {
        if (p.isEmpty())
            continue;
        // A parameter without = yields an empty key, which is why the bare forms QUOTED-PRINTABLE
        // and BASE64 are compared whole.
        const QByteArray key = p.left(p.indexOf('=')).toUpper();
        if (key == "ENCODING" || key == "CHARSET" || key == "VALUE" || p.toUpper() == "QUOTED-PRINTABLE" ||
            p.toUpper() == "BASE64")
            continue;
        out += ';' + p;
    }
    return out;
}

// Types come out in upper case, as the hasType calls expect. TYPE=work,voice gives WORK and VOICE,
// with or without quotes around the list, and so do two separate TYPE parameters.
QStringList typesOf(const QByteArray& params) {
    QStringList types;
    for (const QByteArray& p : params.split(';')) {
        if (p.isEmpty())
            continue;
        const qsizetype eq = p.indexOf('=');
        if (eq < 0) {
            types << QString::fromUtf8(p).toUpper(); // 2.1's bare WORK;VOICE
            continue;
        }
        if (p.left(eq).toUpper() != "TYPE")
            continue;
        QByteArray v = p.mid(eq + 1);
        v.replace('"', QByteArray());
        for (const QByteArray& t : v.split(','))
            if (!t.isEmpty())
                types << QString::fromUtf8(t).toUpper();
    }
    return types;
}

QString joinParts(const QStringList& parts) {
    QStringList escaped;
    for (const QString& p : parts)
        escaped << escapeVCardText(p);
    return escaped.join(QLatin1Char(';'));
}

bool allEmpty(const QStringList& parts) {
    for (const QString& p : parts)
        if (!p.isEmpty())
            return false;
    return true;
}

} // namespace

// Lines before BEGIN are skipped and reading stops after END:VCARD, so later cards in the same
// bytes are ignored. raw keeps the folded bytes for text(), while name, params and value come from
// the unfolded copy.
SyncCard SyncCard::parse(const QByteArray& all) {
    SyncCard card;
    qsizetype at = 0;
    bool inCard = false;
    while (at < all.size()) {
        // One logical line: a physical line and those that continue it with
        // a blank or a tab.
        Line line;
        QByteArray unfolded;
        bool first = true;
        while (at < all.size()) {
            // The first physical line is taken even if it starts with a blank; otherwise at would
            // not move and the outer loop would never end.
            if (!first && all[at] != ' ' && all[at] != '\t')
                break;
            qsizetype end = all.indexOf('\n', at);
            end = end < 0 ? all.size() : end + 1;
            const QByteArray physical = all.mid(at, end - at);
            line.raw += physical;
            QByteArray bare = physical;
            while (bare.endsWith('\n') || bare.endsWith('\r'))
                bare.chop(1);
            // Just one fold character goes; a second blank belongs to the value.
            unfolded += first ? bare : bare.mid(1);
            first = false;
            at = end;
        }
        if (unfolded.trimmed().isEmpty())
            continue;
        const qsizetype colon = unfolded.indexOf(':');
        QByteArray head = colon < 0 ? unfolded : unfolded.left(colon);
        line.value = colon < 0 ? QByteArray() : unfolded.mid(colon + 1);
        const qsizetype semi = head.indexOf(';');
        QByteArray name = semi < 0 ? head : head.left(semi);
        // params keeps its leading semicolon, as makeLine expects: item1.TEL;TYPE=WORK:123 splits
        // into group item1, name TEL, params ;TYPE=WORK and value 123.
        line.params = semi < 0 ? QByteArray() : head.mid(semi);
        const qsizetype dot = name.indexOf('.');
        if (dot >= 0) {
            line.group = name.left(dot);
            name = name.mid(dot + 1);
        }
        line.name = name.trimmed().toUpper();
        line.types = typesOf(line.params);
        if (!inCard) {
            if (line.name == "BEGIN" && line.value.trimmed().toUpper() == "VCARD") {
                inCard = true;
                if (!line.raw.endsWith('\n'))
                    line.raw += "\r\n";
                card.m_lines << line;
            }
            continue;
        }
        // A last line without a line break gets one, or the line that text() puts after it would
        // run into it.
        if (!line.raw.endsWith('\n'))
            line.raw += "\r\n";
        card.m_lines << line;
        if (line.name == "END" && line.value.trimmed().toUpper() == "VCARD")
            break;
    }
    if (card.m_lines.isEmpty())
        throw Error(Error::Code::NotADatabase, QStringLiteral("The server sent a card without BEGIN:VCARD."));
    // A card cut off before END is closed here: put and apply insert at size() - 1 and rely on END
    // being last.
    if (card.m_lines.last().name != "END")
        card.m_lines << makeLine({}, "END", {}, QStringLiteral("VCARD"));
    return card;
}

// N and FN are still absent; apply adds N, and FN once there is something to show.
SyncCard SyncCard::blank(const QString& uid) {
    SyncCard card;
    card.m_lines << makeLine({}, "BEGIN", {}, QStringLiteral("VCARD"))
                 << makeLine({}, "VERSION", {}, QStringLiteral("3.0"))
                 << makeLine({}, "UID", {}, escapeVCardText(uid))
                 << makeLine({}, "END", {}, QStringLiteral("VCARD"));
    return card;
}

// value goes out as given, so callers escape it first, structured values part by part. types is
// worked out again from params, so that kindOf and address judge a new line like a parsed one.
SyncCard::Line SyncCard::makeLine(const QByteArray& group, const QByteArray& name, const QByteArray& params,
                                  const QString& value) {
    Line l;
    l.group = group;
    l.name = name;
    l.params = params;
    l.value = value.toUtf8();
    l.types = typesOf(params);
    const QByteArray head = (group.isEmpty() ? QByteArray() : group + '.') + name + params;
    l.raw = exchange::foldVCardLine(head + ':' + l.value);
    return l;
}

QByteArray SyncCard::text() const {
    QByteArray out;
    for (const Line& l : m_lines)
        out += l.raw;
    return out;
}

qsizetype SyncCard::find(const char* name) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].name == name)
            return i;
    return -1;
}

// Takes the first ADR, then gives it up for the first one marked WORK: of HOME, WORK, WORK the
// second is chosen, and a lone HOME is used as it is.
qsizetype SyncCard::address() const {
    qsizetype found = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].name == "ADR" &&
            (found < 0 || (m_lines[i].hasType("WORK") && !m_lines[found].hasType("WORK"))))
            found = i;
    return found;
}

// A number without types counts as work voice. Those that map to Other, such as a mobile or a home
// fax, have no field, so fields() does not show them and apply leaves them alone.
SyncCard::Phone SyncCard::kindOf(const Line& p) {
    const bool special = p.hasType("CELL") || p.hasType("PAGER") || p.hasType("VIDEO") ||
                         p.hasType("MODEM") || p.hasType("TEXT") || p.hasType("TEXTPHONE") ||
                         p.hasType("CAR") || p.hasType("ISDN");
    if (special)
        return Phone::Other;
    if (p.hasType("FAX"))
        return p.hasType("HOME") ? Phone::Other : Phone::WorkFax;
    return p.hasType("HOME") ? Phone::HomeVoice : Phone::WorkVoice;
}

qsizetype SyncCard::phone(Phone kind) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].name == "TEL" && kindOf(m_lines[i]) == kind)
            return i;
    return -1;
}

bool SyncCard::version4() const {
    const qsizetype v = find("VERSION");
    return v >= 0 && m_lines[v].value.trimmed().startsWith('4');
}

OwnedFields SyncCard::fields() const {
    OwnedFields f;
    bool named = false;
    if (const qsizetype n = find("N"); n >= 0) {
        const QStringList parts = splitVCardValue(QString::fromUtf8(m_lines[n].value));
        f[LAST_NAME] = parts.value(0);
        f[FIRST_NAME] = parts.value(1);
        // Part 2, the middle names, has no field; apply copies it over when it rewrites N.
        f[PREFIX] = parts.value(3);
        f[SUFFIX] = parts.value(4);
        named = !(f[LAST_NAME] + f[FIRST_NAME]).isEmpty();
    }
    if (!named) {
        // A 4.0 card may have FN alone.
        if (const qsizetype fn = find("FN"); fn >= 0 && find("N") < 0) {
            const QString shown = textOf(m_lines[fn].value).trimmed();
            // The last blank divides the name: Ada Maria King gives first name Ada Maria and last
            // name King, and a single word becomes the last name.
            const qsizetype blank = shown.lastIndexOf(QLatin1Char(' '));
            f[FIRST_NAME] = blank < 0 ? QString() : shown.left(blank).trimmed();
            f[LAST_NAME] = blank < 0 ? shown : shown.mid(blank + 1);
        }
    }
    if (const qsizetype o = find("ORG"); o >= 0)
        f[COMPANY] = splitVCardValue(QString::fromUtf8(m_lines[o].value)).value(0);
    if (const qsizetype t = find("TITLE"); t >= 0)
        f[TITLE] = textOf(m_lines[t].value);
    if (const qsizetype a = address(); a >= 0) {
        const QStringList parts = splitVCardValue(QString::fromUtf8(m_lines[a].value));
        f[ADDR] = parts.value(2);
        f[CITY] = parts.value(3);
        f[STATE] = parts.value(4);
        f[ZIP] = parts.value(5);
    }
    const bool uri = version4();
    const std::pair<Phone, Field> phones[] = {
        {Phone::WorkVoice, PHONE}, {Phone::WorkFax, FAX_PHONE}, {Phone::HomeVoice, HOME_PHONE}};
    for (const auto& [kind, field] : phones)
        if (const qsizetype p = phone(kind); p >= 0)
            f[field] = exchange::phoneValue(textOf(m_lines[p].value), uri);
    if (const qsizetype e = find("EMAIL"); e >= 0)
        f[E_MAIL] = textOf(m_lines[e].value);
    if (const qsizetype n = find("NOTE"); n >= 0)
        f[NOTES] = textOf(m_lines[n].value);
    if (const qsizetype r = find("X-TOLVA-REFERRED-BY"); r >= 0)
        f[REFERRED] = uidOf(m_lines[r].value);
    // apply compares against these fitted values, so a line whose full text differs from its
    // fitted form stays untouched until the field itself changes.
    for (Field field : ownedFieldList())
        f[field] = fitOwned(field, f[field]);
    return f;
}

QString SyncCard::uid() const {
    const qsizetype u = find("UID");
    return u < 0 ? QString() : uidOf(m_lines[u].value);
}

// An empty uid removes the line, as put does for every empty value.
void SyncCard::setUid(const QString& uid) {
    put(find("UID"), "UID", {}, escapeVCardText(uid));
}

// at is a position from find, address or phone, with -1 for a line the card lacks. params serves
// new lines only: a replaced line keeps its own group and types, so a home address stays a home
// address.
void SyncCard::put(qsizetype at, const QByteArray& name, const QByteArray& params, const QString& value) {
    if (value.isEmpty()) {
        if (at >= 0)
            m_lines.removeAt(at);
        return;
    }
    if (at >= 0) {
        const Line& old = m_lines[at];
        m_lines[at] = makeLine(old.group, name, plainParams(old.params), value);
        return;
    }
    m_lines.insert(m_lines.size() - 1, makeLine({}, name, params, value));
}

void SyncCard::apply(const OwnedFields& want) {
    // The values are read once, before any edit, so each test below compares with the card as it
    // was. Positions are looked up anew at each step, since put may insert or remove lines.
    const OwnedFields now = fields();
    const auto changed = [&](std::initializer_list<Field> list) {
        for (Field f : list)
            if (now[f] != want[f])
                return true;
        return false;
    };
    const bool names = changed({PREFIX, FIRST_NAME, LAST_NAME, SUFFIX});
    if (names || find("N") < 0) {
        const qsizetype n = find("N");
        const QString middle =
            n < 0 ? QString() : splitVCardValue(QString::fromUtf8(m_lines[n].value)).value(2);
        const QString value =
            joinParts({want[LAST_NAME], want[FIRST_NAME], middle, want[PREFIX], want[SUFFIX]});
        // N stays even without names: a 3.0 card must have one.
        if (n >= 0)
            m_lines[n] = makeLine(m_lines[n].group, "N", plainParams(m_lines[n].params), value);
        else
            m_lines.insert(m_lines.size() - 1, makeLine({}, "N", {}, value));
    }
    // FN can hold a display name that the name parts do not yield, so it is rewritten only when
    // one of them changed or FN is missing. Without names it falls back to company, then e-mail,
    // then UID.
    if (names || find("FN") < 0) {
        QString shown = (want[FIRST_NAME].trimmed() + QLatin1Char(' ') + want[LAST_NAME].trimmed()).trimmed();
        if (shown.isEmpty())
            shown = !want[COMPANY].isEmpty() ? want[COMPANY] : !want[E_MAIL].isEmpty() ? want[E_MAIL] : uid();
        if (!shown.isEmpty())
            put(find("FN"), "FN", {}, escapeVCardText(shown));
    }
    if (changed({COMPANY})) {
        const qsizetype o = find("ORG");
        QStringList units = o < 0 ? QStringList() : splitVCardValue(QString::fromUtf8(m_lines[o].value));
        if (units.isEmpty())
            units << QString();
        // Units after the first are kept: Acme;Sales with company Beta becomes Beta;Sales, and
        // with an empty company ;Sales. The line goes only when all units are empty.
        units[0] = want[COMPANY];
        put(o, "ORG", {}, allEmpty(units) ? QString() : joinParts(units));
    }
    if (changed({ADDR, CITY, STATE, ZIP})) {
        const qsizetype a = address();
        QStringList parts = a < 0 ? QStringList() : splitVCardValue(QString::fromUtf8(m_lines[a].value));
        // Padding to ADR's seven parts makes the indexes below valid for short values. Parts 0, 1
        // and 6 (post office box, extended address, country) have no field and go back as read.
        while (parts.size() < 7)
            parts << QString();
        parts[2] = want[ADDR];
        parts[3] = want[CITY];
        parts[4] = want[STATE];
        parts[5] = want[ZIP];
        put(a, "ADR", ";TYPE=WORK", allEmpty(parts) ? QString() : joinParts(parts));
    }
    // kindOf maps each of these parameter sets back to the kind beside it, so the next fields()
    // finds a new number under the same field.
    const std::tuple<Phone, Field, const char*> phones[] = {
        {Phone::WorkVoice, PHONE, ";TYPE=WORK,VOICE"},
        {Phone::WorkFax, FAX_PHONE, ";TYPE=WORK,FAX"},
        {Phone::HomeVoice, HOME_PHONE, ";TYPE=HOME,VOICE"}};
    for (const auto& [kind, field, params] : phones)
        if (changed({field}))
            put(phone(kind), "TEL", params, escapeVCardText(want[field]));
    // Only the first EMAIL line stands for the field; further addresses stay as they are.
    if (changed({E_MAIL}))
        put(find("EMAIL"), "EMAIL", ";TYPE=INTERNET", escapeVCardText(want[E_MAIL]));
    if (changed({TITLE}))
        put(find("TITLE"), "TITLE", {}, escapeVCardText(want[TITLE]));
    if (changed({NOTES}))
        put(find("NOTE"), "NOTE", {}, escapeVCardText(want[NOTES]));
    if (changed({REFERRED}))
        put(find("X-TOLVA-REFERRED-BY"), "X-TOLVA-REFERRED-BY", {}, escapeVCardText(want[REFERRED]));
}

} // namespace tolva::sync
