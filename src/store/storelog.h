#pragma once

#include <QLoggingCategory>

namespace tolva {

// What the store and the start-up meet and do not tell the user: a file
// check that failed, a compaction or rotation that could not run, a repair.
Q_DECLARE_LOGGING_CATEGORY(lcStore)

} // namespace tolva
