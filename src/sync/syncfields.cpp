/*
 * Holds what a card and a person's row are compared by: the list of shared fields, their labels in
 * conflict lines, and the form a value must have first. The merge walks the list and puts base,
 * local and remote values through fitOwned, so a mere difference in line ends or an overlong value
 * does not count as an edit.
 */
#include "sync/syncfields.h"

#include "base/characters.h"

namespace tolva::sync {

using namespace people;

// Built once and handed out by reference; its order is also the order in which conflict lines
// reach the notes.
const std::array<Field, 16>& ownedFieldList() {
    static const std::array<Field, 16> list = {PREFIX, FIRST_NAME, LAST_NAME, SUFFIX, COMPANY,   ADDR,
                                               CITY,   STATE,      ZIP,       PHONE,  FAX_PHONE, HOME_PHONE,
                                               E_MAIL, TITLE,      REFERRED,  NOTES};
    return list;
}

QString ownedLabel(Field f) {
    switch (f) {
    case PREFIX:
        return QStringLiteral("Prefix");
    case FIRST_NAME:
        return QStringLiteral("First name");
    case LAST_NAME:
        return QStringLiteral("Last name");
    case SUFFIX:
        return QStringLiteral("Suffix");
    case COMPANY:
        return QStringLiteral("Company");
    case ADDR:
        return QStringLiteral("Street");
    case CITY:
        return QStringLiteral("City");
    case STATE:
        return QStringLiteral("State");
    case ZIP:
        return QStringLiteral("Zip");
    case PHONE:
        return QStringLiteral("Business phone");
    case FAX_PHONE:
        return QStringLiteral("Fax");
    case HOME_PHONE:
        return QStringLiteral("Home phone");
    case E_MAIL:
        return QStringLiteral("E-mail");
    case TITLE:
        return QStringLiteral("Title");
    case REFERRED:
        return QStringLiteral("Referred by");
    case NOTES:
        return QStringLiteral("Notes");
    default:
        return QString::fromLatin1(personField(f).name);
    }
}

QString fitOwned(Field f, const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is taken as one break; without the skip its LF would add a second one.
            if (c == QLatin1Char('\r') && i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    const int width = personField(f).width;
    // A width of 0 means no limit. REFERRED holds a UID, and a shortened one would match no
    // person.
    if (width == 0 || f == REFERRED || characterCount(out) <= width)
        return out;
    // Counted as the file counts: a character beyond the BMP once.
    QString cut;
    int n = 0;
    for (qsizetype i = 0; i < out.size() && n < width; ++i, ++n) {
        cut += out[i];
        // A surrogate pair stays whole and counts once: at width 3, "A", an emoji, "B", "C" keeps
        // the first three characters in four QChars.
        if (out[i].isHighSurrogate() && i + 1 < out.size())
            cut += out[++i];
    }
    return cut;
}

} // namespace tolva::sync
