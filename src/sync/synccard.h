#pragma once

#include "sync/syncfields.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolva::sync {

// One card as the server keeps it, line for line. Tolva owns N, FN, ORG,
// TITLE, the first work ADR (else the first ADR), the first work voice,
// work fax and home voice TEL, the first EMAIL, NOTE and
// X-TOLVA-REFERRED-BY; every other line (a photo, a birthday, a second
// e-mail, a mobile number, a group, a parameter of another program) is
// written back byte for byte as the server sent it.
class SyncCard {
public:
    // Reads the first card of text (vCard 3.0 or 4.0, UTF-8, folded or not).
    // Raises Error(NotADatabase) when text holds no BEGIN:VCARD.
    static SyncCard parse(const QByteArray& text);
    // A new 3.0 card holding only its UID.
    static SyncCard blank(const QString& uid);

    // The owned values, cut to the widths of their fields.
    OwnedFields fields() const;
    // The UID without "urn:uuid:"; empty when the card has none.
    QString uid() const;
    void setUid(const QString& uid);

    // Rewrites the owned properties whose values differ from want: a value
    // that became empty removes its property (a structured one keeps the
    // parts Tolva has no box for), a new one is added before END:VCARD.
    // FN follows the names. Nothing else changes.
    void apply(const OwnedFields& want);

    QByteArray text() const;

private:
    struct Line {
        QByteArray raw;    // as sent, folded, with its line end
        QByteArray group;  // "item1" of item1.TEL
        QByteArray name;   // upper-cased
        QByteArray params; // from the first ';' to the ':', the ';' included
        QByteArray value;  // unfolded, escapes still in
        QStringList types; // upper-cased
        bool hasType(const char* t) const { return types.contains(QLatin1String(t)); }
    };
    enum class Phone { WorkVoice, WorkFax, HomeVoice, Other };
    static Phone kindOf(const Line& l);
    static Line makeLine(const QByteArray& group, const QByteArray& name, const QByteArray& params,
                         const QString& value);
    qsizetype find(const char* name) const;
    qsizetype address() const;
    qsizetype phone(Phone kind) const;
    bool version4() const;
    // Replaces line at (or adds one when at < 0); an empty value removes it.
    void put(qsizetype at, const QByteArray& name, const QByteArray& params, const QString& value);

    QList<Line> m_lines; // BEGIN:VCARD to END:VCARD
};

} // namespace tolva::sync
