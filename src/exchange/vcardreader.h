#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;

namespace tolva::exchange {

// One property of a card, as phones and mail programs write it in vCard
// 2.1, 3.0 and 4.0.
struct VCardProperty {
    QString name;        // upper-cased, without its group ("item1.TEL" is TEL)
    QStringList types;   // upper-cased: TYPE=a,b, TYPE=a;TYPE=b and 2.1's bare WORK;VOICE alike
    QString value;       // quoted-printable and the CHARSET undone; vCard escapes still in
    bool binary = false; // an inline picture, sound or key (BASE64, b, a data: URI)
    // X-TOLVA-BREAKS: which line break each \n of the value stands for, in
    // turn ('B' CR LF, 'C' a lone CR, 'L' a lone LF); empty: CR LF each.
    QString breaks;
    bool hasType(const char* type) const { return types.contains(QLatin1String(type)); }
};

struct VCard {
    QList<VCardProperty> properties;
    const VCardProperty* first(const char* name) const;
};

// Reads the cards of a file one after the other: lines folded with a blank
// or a tab are joined, a quoted-printable value's soft line breaks too, and
// a card whose END:VCARD is missing ends at the next BEGIN:VCARD, or with
// the file. Text is UTF-8
// unless a CHARSET says otherwise; bytes that are not UTF-8 are read as
// Windows-1252.
class VCardReader {
public:
    // Reads the whole device at once. Raises Error(Io) when it cannot.
    explicit VCardReader(QIODevice& in);

    // The next card, nullopt after the last. A card that cannot be read
    // (broken quoted-printable) raises tolva::Error, after which next()
    // goes on with the card after it.
    std::optional<VCard> next();

private:
    // The view is good until the next call.
    std::optional<QByteArrayView> nextLogicalLine();

    QByteArray m_all;
    QList<QByteArrayView> m_lines; // into m_all
    QByteArray m_joined;           // the last line that was folded
    qsizetype m_at = 0;
    bool m_beginRead = false; // a card's BEGIN:VCARD ended the card before it
};

// Undoes the escapes of a text value: \n and \N are a line break (CR LF,
// or the one breaks names for it, see VCardProperty::breaks); a backslash
// before a comma, a semicolon or a backslash stands for that character.
QString unescapeVCardText(QStringView value, QStringView breaks = {});

// A telephone value as a number: the scheme of a tel: URI (vCard 4.0) goes,
// an extension is written " x102" after the number, other URI parameters go.
// Before 4.0 a telephone is text, kept as it is even when it begins with
// "tel:" (Tolva's own 3.0 export writes a box's text so).
QString phoneValue(const QString& v, bool uri);
// Splits a structured value (N, ADR, ORG) at its unescaped semicolons and
// unescapes every part.
QStringList splitVCardValue(QStringView value, QStringView breaks = {});

} // namespace tolva::exchange
