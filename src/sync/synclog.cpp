/*
 * Defines the tolva.sync logging category once for the whole program.
 */
#include "sync/synclog.h"

namespace tolva::sync {

Q_LOGGING_CATEGORY(lcSync, "tolva.sync")

} // namespace tolva::sync
