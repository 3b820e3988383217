/*
 * Punctuates phone digits by their count; a second pass changes nothing, since the added hyphen
 * fails the digit test.
 */
#include "search/phonetext.h"

namespace tolva::search {

QString formatPhoneText(const QString& text) {
    // Empty text passes this loop and comes back unchanged.
    for (QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return text;
    if (text.size() == 7)
        return text.left(3) + QLatin1Char('-') + text.mid(3);
    if (text.size() == 10)
        return QLatin1Char('(') + text.left(3) + QStringLiteral(") ") + text.mid(3, 3) + QLatin1Char('-') +
               text.mid(6);
    return text;
}

} // namespace tolva::search
