#pragma once

#include <QLoggingCategory>

namespace tolva {

// What the configuration does without telling the user: failed file steps
// of a data-folder move, files that could not be checked.
Q_DECLARE_LOGGING_CATEGORY(lcConfig)

} // namespace tolva
