#include "app/app.h"
#include "app/configcommands.h"
#include "app/exchangecommands.h"
#include "app/printmenucommands.h"
#include "app/synccommands.h"

namespace tolva {

// Each subsystem defines its menu commands in a wiring file of its own,
// called from here:
//   printing       src/app/printmenucommands.cpp mchdef, prninfo, mprnenv, mprefs, mlabs, mprntele
//   exchange       src/app/exchangecommands.cpp  mimport, mexport
//   configuration  src/app/configcommands.cpp    mconfig, mchaddr, mabout
//   sync           src/app/synccommands.cpp      msync
// A wiring file defines commands with app.commands().define(name, ...) and
// reaches the program only through App's public surface. Until a name is
// defined, its menu item says the command is not available yet.
void defineSubsystemCommands(App& app) {
    new ConfigCommands(app); // owned by app
    definePrintCommands(app);
    defineExchangeCommands(app);
    new SyncCommands(app); // owned by app
}

} // namespace tolva
