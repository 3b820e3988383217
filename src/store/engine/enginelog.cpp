/*
 * Defines the logging category that enginelog.h declares, under the name "tolva.engine".
 */
#include "store/engine/enginelog.h"

namespace tolva::db {

Q_LOGGING_CATEGORY(lcEngine, "tolva.engine")

} // namespace tolva::db
