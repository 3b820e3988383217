/*
 * Registers the picture resources once, from outside any namespace, as Q_INIT_RESOURCE requires.
 */
#include "mainwin/ui/resources.h"

#include <QtGlobal>

static void registerTolvaResources() {
    Q_INIT_RESOURCE(tolva);
}

namespace tolva {

void initResources() {
    static const bool registered = (registerTolvaResources(), true);
    Q_UNUSED(registered);
}

} // namespace tolva
