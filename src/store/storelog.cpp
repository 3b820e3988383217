#include "store/storelog.h"

namespace tolva {

Q_LOGGING_CATEGORY(lcStore, "tolva.store")

} // namespace tolva
