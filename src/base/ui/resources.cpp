#include "base/ui/resources.h"

#include "base/ui/sharedresources.h"

namespace tolva {

void initResources() {
    initSharedResources();
}

} // namespace tolva
