#pragma once

#include <QString>

namespace tolva::search {

// Seven digits abcdefg become abc-defg, ten digits (abc) def-ghij, any other
// text is returned as it is: a number typed bare into the find box then
// matches the numbers as the entry boxes store them.
QString formatPhoneText(const QString& text);

} // namespace tolva::search
