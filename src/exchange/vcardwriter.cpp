/*
 * Turns the people a query finds into vCard 3.0 text. writeVCards runs the query twice in one
 * transaction: first to gather the IDs, then to write one card per row. Text values pass through
 * escapeVCardText, are joined with their parameters in CardWriter, become UTF-8 and are folded by
 * foldVCardLine before they land in a buffer. That buffer goes to the device between cards once it
 * is large, and again after the last card; a failed write raises Error(Io).
 */
#include "exchange/vcardwriter.h"

#include "base/error.h"
#include "base/writeall.h"
#include "store/engine/database.h"
#include "store/engine/transaction.h"
#include "store/groupqueries.h"

#include <QIODevice>
#include <QSet>

namespace tolva::exchange {

namespace {

constexpr qsizetype kFoldAt = 75;

QString text(const db::Recordset& rs, people::Field f) {
    return rs.value(f).toString();
}

QString uidOf(qint64 id) {
    return QStringLiteral("tolva-%1").arg(id);
}

// The IDs of the people the export writes, so a referral is written only
// when its referrer is in the file too.
QSet<qint64> idsOfGroup(db::Database& db, const QString& pattern) {
    auto rs = openTolvaIT(db, pattern, db::RecordsetType::Snapshot, db::kForwardOnly);
    QSet<qint64> ids;
    // The recordset is opened forward-only and is used up by this loop, so the pass that writes
    // opens its own.
    for (; !rs->eof(); rs->moveNext())
        ids.insert(rs->value(people::ID).toLongLong());
    return ids;
}

// Gathers finished lines in memory and hands them to the device in large pieces. There is no flush
// on destruction: the caller must call flush() after the last card, or the rest is dropped.
class CardWriter {
public:
    explicit CardWriter(QIODevice& out) : m_out(out) {}

    // Writes the value as it stands, so a caller with free text must escape it first. The
    // conversion to UTF-8 comes before folding because the fold counts octets.
    void property(const QString& nameAndParams, const QString& value) {
        m_bytes += foldVCardLine((nameAndParams + QLatin1Char(':') + value).toUtf8());
    }
    // A property of escaped parts joined by semicolons (one part: a text
    // value), left out when every part is empty and skipEmpty is set.
    void textProperty(const QString& nameAndParams, const QStringList& parts, bool skipEmpty = true) {
        if (skipEmpty && parts.join(QString()).isEmpty())
            return;
        // Collected over all parts in order, as the reader meets the breaks: "a\r\nb" and "c\nd"
        // give "BL", and the L makes the parameter necessary.
        QString breaks;
        QStringList escaped;
        for (const QString& part : parts)
            escaped << escapeVCardText(part, &breaks);
        // Only a value with a lone CR or LF says which break each \n is.
        const bool plain = !breaks.contains(QLatin1Char('C')) && !breaks.contains(QLatin1Char('L'));
        property(plain ? nameAndParams : nameAndParams + QStringLiteral(";X-TOLVA-BREAKS=") + breaks,
                 escaped.join(QLatin1Char(';')));
    }
    void textProperty(const QString& nameAndParams, const QString& value) {
        textProperty(nameAndParams, QStringList{value});
    }
    void flushIfLarge() {
        if (m_bytes.size() >= (1 << 16))
            flush();
    }
    void flush() {
        if (!writeAll(m_out, m_bytes))
            throw Error(Error::Code::Io, m_out.errorString());
        m_bytes.clear();
    }

private:
    QIODevice& m_out;
    QByteArray m_bytes;
};

} // namespace

bool isVCardName(const QString& path) {
    return path.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive);
}

QString escapeVCardText(const QString& value, QString* breaks) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Escaping each part before the join keeps a semicolon inside a field apart from those
        // between the parts.
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A CR counts as lone until an LF is seen right after it; the pair is then taken as
            // one break. So "\r\n" gives B, but "\n\r" gives L and C.
            QChar kind = c == QLatin1Char('\r') ? QLatin1Char('C') : QLatin1Char('L');
            if (c == QLatin1Char('\r') && i + 1 < value.size() && value[i + 1] == QLatin1Char('\n')) {
                ++i;
                kind = QLatin1Char('B');
            }
            if (breaks)
                *breaks += kind;
            out += QLatin1String("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray foldVCardLine(const QByteArray& line) {
    QByteArray out;
    qsizetype from = 0;
    qsizetype room = kFoldAt;
    // 200 ASCII octets become pieces of 75, 74 and 51; with the leading blank, the later lines
    // hold 75 and 52. A line of exactly 75 is not folded.
    while (line.size() - from > room) {
        qsizetype cut = from + room;
        // Octets of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the
        // octet that begins it.
        while (cut > from && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        out += line.mid(from, cut - from) + "\r\n ";
        from = cut;
        room = kFoldAt - 1; // the blank in front counts
    }
    out += line.mid(from) + "\r\n";
    return out;
}

ExportResult writeVCards(db::Database& db, const QString& pattern, QIODevice& out) {
    db::Transaction sameRows(db); // read only: both passes see the same people
    // Gathered before any card is written, since a referrer may come later in the query than the
    // person referred.
    const QSet<qint64> written = idsOfGroup(db, pattern);
    auto rs = openTolvaIT(db, pattern, db::RecordsetType::Snapshot, db::kForwardOnly);
    CardWriter card(out);
    int count = 0;
    for (; !rs->eof(); rs->moveNext()) {
        using namespace people;
        card.property(QStringLiteral("BEGIN"), QStringLiteral("VCARD"));
        card.property(QStringLiteral("VERSION"), QStringLiteral("3.0"));
        // The empty third part holds the place of the additional names, so the prefix stays
        // fourth. N is written even when every part is empty.
        card.textProperty(QStringLiteral("N"),
                          QStringList{text(*rs, LAST_NAME), text(*rs, FIRST_NAME), QString(),
                                      text(*rs, PREFIX), text(*rs, SUFFIX)},
                          false);
        // As the envelope joins them: no blanks between the two names but one.
        QString first = text(*rs, FIRST_NAME);
        while (first.endsWith(QLatin1Char(' ')))
            first.chop(1);
        QString last = text(*rs, LAST_NAME);
        while (last.startsWith(QLatin1Char(' ')))
            last.remove(0, 1);
        QString shown = first.isEmpty() ? last : first + QLatin1Char(' ') + last;
        // A peer refuses a card whose FN is empty; the reader knows these
        // stand-ins for what they are.
        for (const QString& standIn :
             {text(*rs, COMPANY), text(*rs, E_MAIL), uidOf(rs->value(ID).toLongLong())})
            if (shown.trimmed().isEmpty())
                shown = standIn;
        card.textProperty(QStringLiteral("FN"), shown);
        card.textProperty(QStringLiteral("ORG"), text(*rs, COMPANY));
        card.textProperty(QStringLiteral("TITLE"), text(*rs, TITLE));
        const QStringList address{text(*rs, ADDR), text(*rs, CITY), text(*rs, STATE), text(*rs, ZIP)};
        // Box and extended address first, no country last.
        card.textProperty(QStringLiteral("ADR;TYPE=WORK"),
                          QStringList{QString(), QString()} + address + QStringList{QString()});
        card.textProperty(QStringLiteral("TEL;TYPE=WORK,VOICE"), text(*rs, PHONE));
        card.textProperty(QStringLiteral("TEL;TYPE=WORK,FAX"), text(*rs, FAX_PHONE));
        card.textProperty(QStringLiteral("TEL;TYPE=HOME,VOICE"), text(*rs, HOME_PHONE));
        card.textProperty(QStringLiteral("EMAIL;TYPE=INTERNET"), text(*rs, E_MAIL));
        card.textProperty(QStringLiteral("NOTE"), text(*rs, NOTES));
        card.property(QStringLiteral("UID"), uidOf(rs->value(ID).toLongLong()));
        // A Null REFERRED converts to 0, which here means no referrer.
        const qint64 referrer = rs->value(REFERRED).toLongLong();
        if (referrer != 0 && written.contains(referrer))
            card.property(QStringLiteral("X-TOLVA-REFERRED-BY"), uidOf(referrer));
        card.property(QStringLiteral("END"), QStringLiteral("VCARD"));
        // Checked only between cards, so the buffer may grow past the 64 KiB limit by the rest of
        // a card.
        card.flushIfLarge();
        ++count;
    }
    card.flush();
    return {count, Charset::Utf8};
}

} // namespace tolva::exchange
