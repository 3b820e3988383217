/*
 * Defines the logging category that the configuration code's warnings go to.
 */
#include "config/configlog.h"

namespace tolva {

Q_LOGGING_CATEGORY(lcConfig, "tolva.config")

} // namespace tolva
