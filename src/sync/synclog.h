#pragma once

#include <QLoggingCategory>

namespace tolva::sync {

// What the address book sync meets and does not tell the user: a server
// answer that could not be read, a card that was left as it was.
Q_DECLARE_LOGGING_CATEGORY(lcSync)

} // namespace tolva::sync
