#include "exchange/vcardreader.h"

#include "base/error.h"
#include "exchange/charset.h"

#include <QIODevice>
#include <QStringDecoder>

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

QByteArray decodeQuotedPrintable(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out += in[i];
            continue;
        }
        const int hi = i + 1 < in.size() ? hexValue(in[i + 1]) : -1;
        const int lo = i + 2 < in.size() ? hexValue(in[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            throw Error(Error::Code::TypeMismatch, QStringLiteral("A quoted-printable value is broken."));
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

QString decodeText(const QByteArray& bytes, const QString& charset) {
    const QString cs = charset.toUpper();
    if (cs == QLatin1String("WINDOWS-1252") || cs == QLatin1String("ISO-8859-1") ||
        cs == QLatin1String("LATIN1"))
        return fromWindows1252(bytes);
    Utf8Validator check;
    check.feed(bytes);
    return check.finish() ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

// Splits "name;param;param" at semicolons outside double quotes.
QList<QByteArray> splitParams(const QByteArray& head) {
    if (!head.contains('"'))
        return head.split(';');
    QList<QByteArray> parts;
    QByteArray part;
    bool quoted = false;
    for (const char c : head) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted) {
            parts << part;
            part.clear();
        } else
            part += c;
    }
    parts << part;
    return parts;
}

VCardProperty parseProperty(const QByteArray& line) {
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
    const QByteArray head = colon < 0 ? line : line.left(colon);
    QByteArray raw = colon < 0 ? QByteArray() : line.mid(colon + 1);
    const QList<QByteArray> parts = splitParams(head);

    VCardProperty p;
    QString name = QString::fromUtf8(parts.value(0)).trimmed().toUpper();
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name = name.mid(dot + 1); // item1.TEL
    p.name = name;
    QString encoding, charset, valueKind;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString param = QString::fromUtf8(parts[i]).trimmed();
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
            encoding = value.toUpper();
        else if (key == QLatin1String("CHARSET"))
            charset = value;
        else if (key == QLatin1String("VALUE"))
            valueKind = value.toUpper();
        else if (key == QLatin1String("X-TOLVA-BREAKS"))
            p.breaks = value.toUpper();
    }
    if (p.types.contains(QLatin1String("QUOTED-PRINTABLE")))
        encoding = QStringLiteral("QUOTED-PRINTABLE");
    p.binary = encoding == QLatin1String("BASE64") || encoding == QLatin1String("B") ||
               p.types.contains(QLatin1String("BASE64")) || valueKind == QLatin1String("BINARY") ||
               raw.startsWith("data:");
    if (p.binary)
        return p;
    if (encoding == QLatin1String("QUOTED-PRINTABLE"))
        raw = decodeQuotedPrintable(raw);
    p.value = decodeText(raw, charset);
    return p;
}

bool isMarker(const QByteArray& line, const char* marker) {
    return line.trimmed().compare(marker, Qt::CaseInsensitive) == 0;
}

bool isQuotedPrintableHead(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

} // namespace

const VCardProperty* VCard::first(const char* name) const {
    for (const VCardProperty& p : properties)
        if (p.name == QLatin1String(name))
            return &p;
    return nullptr;
}

VCardReader::VCardReader(QIODevice& in) : m_all(in.readAll()) {
    if (m_all.startsWith(kUtf8Bom))
        m_all.remove(0, 3);
    const QByteArray& all = m_all;
    // Physical lines: CR LF, a lone CR and a lone LF all end one.
    qsizetype from = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] != '\r' && all[i] != '\n')
            continue;
        m_lines << QByteArrayView(all).sliced(from, i - from);
        if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    if (from < all.size())
        m_lines << QByteArrayView(all).sliced(from);
}

std::optional<QByteArray> VCardReader::nextLogicalLine() {
    while (m_at < m_lines.size() && m_lines[m_at].trimmed().isEmpty())
        ++m_at;
    if (m_at >= m_lines.size())
        return std::nullopt;
    QByteArray line = m_lines[m_at++].toByteArray();
    const bool qp = isQuotedPrintableHead(line);
    for (;;) {
        if (m_at < m_lines.size() && !m_lines[m_at].isEmpty() && isFoldBlank(m_lines[m_at][0])) {
            line += m_lines[m_at++].sliced(1); // folded
        } else if (qp && line.endsWith('=') && m_at < m_lines.size()) {
            line.chop(1); // a soft line break
            line += m_lines[m_at++];
        } else {
            return line;
        }
    }
}

std::optional<VCard> VCardReader::next() {
    std::optional<QByteArray> line;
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
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        if (c == QLatin1Char('n') || c == QLatin1Char('N')) {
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
    qsizetype nextBreak = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\')) {
            ++i;
        } else if (value[i] == QLatin1Char(';')) {
            parts << unescapeFrom(value.mid(from, i - from), breaks, &nextBreak);
            from = i + 1;
        }
    }
    parts << unescapeFrom(value.mid(from), breaks, &nextBreak);
    return parts;
}

QString phoneValue(const QString& v, bool uri) {
    if (!uri || !v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        return v;
    const QStringList parts = v.mid(4).split(QLatin1Char(';'));
    QString number = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].startsWith(QLatin1String("ext="), Qt::CaseInsensitive))
            number += QStringLiteral(" x") + parts[i].mid(4);
    return number;
}

} // namespace tolva::exchange
