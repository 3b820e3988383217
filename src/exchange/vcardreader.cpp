/*
 * Splits vCard data into cards, and cards into properties with decoded values. The constructor
 * reads the whole device and cuts it into physical lines, which are views into m_all;
 * nextLogicalLine() joins those that belong together, and next() gathers the lines between BEGIN
 * and END and passes each to parseProperty(). That undoes the transfer encoding and the character
 * set but leaves backslash escapes in place, because structured values must be split at their
 * semicolons first. unescapeVCardText() and splitVCardValue() undo the escapes afterwards, when
 * the caller knows which kind of value it has.
 */
#include "exchange/vcardreader.h"

#include "base/error.h"
#include "exchange/charset.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <utility>

namespace tolva::exchange {

namespace {

bool isFoldBlank(char c) {
    return c == ' ' || c == '\t';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Works on bytes, before any character set is applied, since one character may be spread over
// several codes. The soft line breaks are already gone, joined by nextLogicalLine().
QByteArray decodeQuotedPrintable(QByteArrayView in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out += in[i];
            continue;
        }
        // =41 gives 4 * 16 + 1 = 65, the letter A. A code cut off by the end of the value counts
        // as broken, like one with a wrong digit.
        const int hi = i + 1 < in.size() ? hexValue(in[i + 1]) : -1;
        const int lo = i + 2 < in.size() ? hexValue(in[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            throw Error(Error::Code::TypeMismatch, QStringLiteral("A quoted-printable value is broken."));
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

bool isAscii(QByteArrayView bytes) {
    // Through uchar, since a plain char may be signed and would then never reach 0x80.
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Most names and parameters are ASCII: they are upper-cased byte by byte
// rather than through a decoded copy.
QString upperAscii(QByteArrayView ascii) {
    // Left unset because the loop writes every place; one byte must be one character, so the input
    // has to be ASCII.
    QString s(ascii.size(), Qt::Uninitialized);
    QChar* d = s.data();
    for (const char c : ascii)
        *d++ = QLatin1Char(asciiUpper(c));
    return s;
}

// bytes upper-cased without the blanks at its ends.
QString upperText(QByteArrayView bytes) {
    if (!isAscii(bytes))
        return QString::fromUtf8(bytes).trimmed().toUpper();
    return upperAscii(bytes.trimmed());
}

// True when ascii, upper-cased, is upper.
bool equalsUpper(QByteArrayView ascii, QLatin1StringView upper) {
    // Compares in place, without a copy. upper has to be given in upper case, as it is not
    // converted.
    if (ascii.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < ascii.size(); ++i)
        if (asciiUpper(ascii[i]) != upper[i].toLatin1())
            return false;
    return true;
}

bool containsUpper(QByteArrayView ascii, QLatin1StringView upper) {
    for (qsizetype at = 0; at + upper.size() <= ascii.size(); ++at)
        if (equalsUpper(ascii.sliced(at, upper.size()), upper))
            return true;
    return false;
}

// A declared Windows-1252 or Latin-1 is believed; for another name, or none, the bytes decide. C3
// A9 is valid UTF-8 and gives one é, while a lone E9 is not and is read as Windows-1252, where it
// is é as well.
QString decodeText(QByteArrayView bytes, const QString& charset) {
    if (!charset.isEmpty()) {
        const QString cs = charset.toUpper();
        if (cs == QLatin1String("WINDOWS-1252") || cs == QLatin1String("ISO-8859-1") ||
            cs == QLatin1String("LATIN1"))
            return fromWindows1252(bytes);
    }
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    Utf8Validator check;
    check.feed(bytes);
    return check.finish() ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

using Parts = QVarLengthArray<QByteArrayView, 16>;

// Splits "name;param;param" at semicolons outside double quotes, the quotes
// dropped; a part with quotes is kept in owned.
Parts splitParams(QByteArrayView head, QList<QByteArray>& owned) {
    // The views point into head or, when it has quotes, into owned, so both must outlive the
    // result. There is at least one part, the name.
    Parts parts;
    if (!head.contains('"')) {
        qsizetype from = 0;
        for (qsizetype i = 0; i < head.size(); ++i)
            if (head[i] == ';') {
                parts << head.sliced(from, i - from);
                from = i + 1;
            }
        parts << head.sliced(from);
        return parts;
    }
    // TEL;TYPE="WORK,VOICE" gives TEL and TYPE=WORK,VOICE. With the quotes gone, readParam()
    // splits at the comma inside them too.
    QByteArray part;
    bool quoted = false;
    for (const char c : head) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted) {
            owned << part;
            part.clear();
        } else
            part += c;
    }
    owned << part;
    for (const QByteArray& o : std::as_const(owned))
        parts << QByteArrayView(o);
    return parts;
}

// Gathered from all the parameters before the value is decoded, because they may stand in either
// order.
struct ParamValues {
    QString encoding, charset, valueKind;
};

// A parameter of non-ASCII bytes, read as text.
void readTextParam(QByteArrayView bytes, VCardProperty& p, ParamValues& v) {
    // Has to know the same parameters as readParam(), which does this work on the bytes; a
    // parameter added to one belongs in the other.
    const QString param = QString::fromUtf8(bytes).trimmed();
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    const QString key = (eq < 0 ? param : param.left(eq)).toUpper();
    QString value = eq < 0 ? QString() : param.mid(eq + 1);
    value.remove(QLatin1Char('"'));
    if (eq < 0)
        p.types << key; // 2.1: WORK;VOICE, or a bare QUOTED-PRINTABLE / BASE64
    else if (key == QLatin1String("TYPE"))
        for (const QString& t : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            p.types << t.trimmed().toUpper();
    else if (key == QLatin1String("ENCODING"))
        v.encoding = value.toUpper();
    else if (key == QLatin1String("CHARSET"))
        v.charset = value;
    else if (key == QLatin1String("VALUE"))
        v.valueKind = value.toUpper();
    else if (key == QLatin1String("X-TOLVA-BREAKS"))
        p.breaks = value.toUpper();
}

void readParam(QByteArrayView bytes, VCardProperty& p, ParamValues& v) {
    if (!isAscii(bytes))
        return readTextParam(bytes, p, v);
    const QByteArrayView param = bytes.trimmed();
    const qsizetype eq = param.indexOf('=');
    if (eq < 0) {
        p.types << upperAscii(param); // 2.1: WORK;VOICE, or a bare QUOTED-PRINTABLE / BASE64
        return;
    }
    const QByteArrayView key = param.first(eq);
    const QByteArrayView value = param.sliced(eq + 1); // splitParams took its quotes
    if (equalsUpper(key, QLatin1StringView("TYPE"))) {
        qsizetype from = 0;
        // Runs one step past the end so that the last type is closed like the others. Empty ones
        // are left out: WORK,,VOICE gives WORK and VOICE.
        for (qsizetype i = 0; i <= value.size(); ++i)
            if (i == value.size() || value[i] == ',') {
                if (i > from)
                    p.types << upperAscii(value.sliced(from, i - from).trimmed());
                from = i + 1;
            }
    } else if (equalsUpper(key, QLatin1StringView("ENCODING")))
        v.encoding = upperAscii(value);
    else if (equalsUpper(key, QLatin1StringView("CHARSET")))
        v.charset = QString::fromLatin1(value);
    else if (equalsUpper(key, QLatin1StringView("VALUE")))
        v.valueKind = upperAscii(value);
    else if (equalsUpper(key, QLatin1StringView("X-TOLVA-BREAKS")))
        p.breaks = upperAscii(value);
}

// Turns one logical line into a property: item1.TEL;TYPE=WORK:555 gives the name TEL, the type
// WORK and the value 555. Raises Error when a quoted-printable value is broken.
VCardProperty parseProperty(QByteArrayView line) {
    // The value starts after the first colon outside a quoted parameter.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // A line without a colon is all name and parameters, with an empty value.
    const QByteArrayView head = colon < 0 ? line : line.first(colon);
    const QByteArrayView raw = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    QList<QByteArray> owned;
    const Parts parts = splitParams(head, owned);

    VCardProperty p;
    QString name = upperText(parts.value(0));
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name = name.mid(dot + 1); // item1.TEL
    p.name = name;
    ParamValues v;
    for (qsizetype i = 1; i < parts.size(); ++i)
        readParam(parts[i], p, v);
    // The bare 2.1 form lands among the types, so it is carried over here; labelOf() in the import
    // leaves it out of labels.
    if (p.types.contains(QLatin1String("QUOTED-PRINTABLE")))
        v.encoding = QStringLiteral("QUOTED-PRINTABLE");
    // Marked by its encoding, by a bare BASE64, by VALUE=BINARY or by a data: URI. The value then
    // stays empty, and users of the property must look at binary first.
    p.binary = v.encoding == QLatin1String("BASE64") || v.encoding == QLatin1String("B") ||
               p.types.contains(QLatin1String("BASE64")) || v.valueKind == QLatin1String("BINARY") ||
               raw.startsWith("data:");
    if (p.binary)
        return p;
    if (v.encoding == QLatin1String("QUOTED-PRINTABLE"))
        p.value = decodeText(decodeQuotedPrintable(raw), v.charset);
    else
        p.value = decodeText(raw, v.charset);
    return p;
}

// Blanks around the marker and its case do not matter.
bool isMarker(QByteArrayView line, const char* marker) {
    return equalsUpper(line.trimmed(), QLatin1StringView(marker));
}

// Looks at the raw line because joining comes before parsing: whether a "=" at the end continues
// the line has to be known first.
bool isQuotedPrintableHead(QByteArrayView line) {
    const qsizetype colon = line.indexOf(':');
    return colon > 0 && containsUpper(line.first(colon), QLatin1StringView("QUOTED-PRINTABLE"));
}

} // namespace

// Names are stored in upper case, so name must be given that way. The pointer leads into
// properties and is good as long as that list is not changed.
const VCardProperty* VCard::first(const char* name) const {
    for (const VCardProperty& p : properties)
        if (p.name == QLatin1String(name))
            return &p;
    return nullptr;
}

VCardReader::VCardReader(QIODevice& in) : m_all(in.readAll()) {
    // Removed before the lines are cut: m_lines holds views into m_all, so m_all must not change
    // once they exist.
    if (m_all.startsWith(kUtf8Bom))
        m_all.remove(0, 3);
    const QByteArray& all = m_all;
    // Physical lines: CR LF, a lone CR and a lone LF all end one.
    qsizetype from = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] != '\r' && all[i] != '\n')
            continue;
        m_lines << QByteArrayView(all).sliced(from, i - from);
        // Steps over the LF of a CR LF, which would otherwise add an empty line.
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    // A last line without a line end still counts.
    if (from < all.size())
        m_lines << QByteArrayView(all).sliced(from);
}

// Returns a view into m_all or, for a joined line, into m_joined, which the next joined line
// overwrites. The caller must be done with one line before asking for another.
std::optional<QByteArrayView> VCardReader::nextLogicalLine() {
    // Lines with nothing but blanks are passed over between properties.
    while (m_at < m_lines.size() && m_lines[m_at].trimmed().isEmpty())
        ++m_at;
    if (m_at >= m_lines.size())
        return std::nullopt;
    const QByteArrayView first = m_lines[m_at++];
    const bool qp = isQuotedPrintableHead(first);
    const auto folded = [&] {
        // A line that begins with a blank continues the one before.
        return m_at < m_lines.size() && !m_lines[m_at].isEmpty() && isFoldBlank(m_lines[m_at][0]);
    };
    // Most lines are whole: they are read where they are.
    if (!folded() && !(qp && first.endsWith('=') && m_at < m_lines.size()))
        return first;
    m_joined = first.toByteArray();
    for (;;) {
        if (folded()) {
            // Just the one blank that marks the fold is dropped: "NOTE:ab" followed by " cd" gives
            // "NOTE:abcd", while a second blank would belong to the value.
            m_joined += m_lines[m_at++].sliced(1);
        } else if (qp && m_joined.endsWith('=') && m_at < m_lines.size()) {
            // In a quoted-printable line "ab=" followed by "cd" gives "abcd". The loop tests
            // again, as the line just added may itself go on. A "=" on the very last line stays,
            // and decoding then reports it.
            m_joined.chop(1); // a soft line break
            m_joined += m_lines[m_at++];
        } else {
            return QByteArrayView(m_joined);
        }
    }
}

// Gives the next card, or nullopt when no further BEGIN is found. A card whose END is missing is
// closed by the next BEGIN or by the end of the data.
std::optional<VCard> VCardReader::next() {
    std::optional<QByteArrayView> line;
    // True when the card before ended at the BEGIN of this one. That line is already consumed, so
    // searching for a BEGIN would skip this card.
    if (!std::exchange(m_beginRead, false)) {
        // Up to the next BEGIN:VCARD; anything before it is not part of a card.
        while ((line = nextLogicalLine()))
            if (isMarker(*line, "BEGIN:VCARD"))
                break;
        if (!line)
            return std::nullopt;
    }
    VCard card;
    std::optional<Error> broken;
    while ((line = nextLogicalLine())) {
        if (isMarker(*line, "END:VCARD"))
            break;
        if (isMarker(*line, "BEGIN:VCARD")) {
            // The card before lost its END: it ends here, and the next begins.
            m_beginRead = true;
            break;
        }
        try {
            card.properties << parseProperty(*line);
        } catch (const Error& e) {
            // Kept until the card has been read to its end, so that the following call starts at
            // the next card and not in the middle of this one. Of several failures the last is
            // raised.
            broken = e;
        }
    }
    if (broken)
        throw *broken;
    return card;
}

namespace {

// Undoes the escapes of value, taking the line breaks from breaks from
// place *nextBreak on.
QString unescapeFrom(QStringView value, QStringView breaks, qsizetype* nextBreak) {
    // Without a backslash there is no escaped line break either, so *nextBreak rightly stays where
    // it is.
    if (!value.contains(QLatin1Char('\\')))
        return value.toString();
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Taken together with its backslash, so a doubled backslash followed by n gives one
        // backslash and the letter n, not a line break.
        const QChar c = value[++i];
        if (c == QLatin1Char('n') || c == QLatin1Char('N')) {
            // breaks has one letter for each escaped line break: C for CR, L for LF, and CR LF for
            // another letter or when the letters run out.
            const QChar kind = *nextBreak < breaks.size() ? breaks[*nextBreak] : QLatin1Char('B');
            ++*nextBreak;
            out += kind == QLatin1Char('C')   ? QStringLiteral("\r")
                   : kind == QLatin1Char('L') ? QStringLiteral("\n")
                                              : QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString unescapeVCardText(QStringView value, QStringView breaks) {
    qsizetype nextBreak = 0;
    return unescapeFrom(value, breaks, &nextBreak);
}

QStringList splitVCardValue(QStringView value, QStringView breaks) {
    QStringList parts;
    qsizetype from = 0;
    // Shared by all the parts, because breaks counts through the whole value: a\nb;c\nd with CL
    // gives a CR in the first part and an LF in the second. The parts must therefore be unescaped
    // from left to right.
    qsizetype nextBreak = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\')) {
            // Passes over the escaped character, so Doe;Jo\;hn splits into Doe and Jo;hn.
            ++i;
        } else if (value[i] == QLatin1Char(';')) {
            parts << unescapeFrom(value.mid(from, i - from), breaks, &nextBreak);
            from = i + 1;
        }
    }
    // The rest after the last semicolon, even when empty, so the list has at least one part.
    parts << unescapeFrom(value.mid(from), breaks, &nextBreak);
    return parts;
}

// Returns v unchanged unless uri is true and it begins with tel:.
QString phoneValue(const QString& v, bool uri) {
    if (!uri || !v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        return v;
    const QStringList parts = v.mid(4).split(QLatin1Char(';'));
    QString number = parts.value(0);
    // tel:555;ext=7 gives "555 x7"; parameters other than ext are dropped.
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].startsWith(QLatin1String("ext="), Qt::CaseInsensitive))
            number += QStringLiteral(" x") + parts[i].mid(4);
    return number;
}

} // namespace tolva::exchange
