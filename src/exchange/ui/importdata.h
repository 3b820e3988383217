#pragma once

#include <QString>
#include <functional>

namespace tolva::exchange {

// What "&Import Data" needs from the program around it.
struct ImportWiring {
    QString dataFolder;                   // where roster.mdb is; relative file names are taken here
    std::function<void()> hideMainWindow; // while the import runs
    std::function<void()> reTOLVAall;     // the main window shows the whole table again
    std::function<void()> showMainWindow; // and comes back, active
};

// ImportData, the menu command "&Import Data": asks for the file name,
// hides the main window, shows frmIMPORT with the name of each person as
// they are stored, and at the end (or when the user abandons the import at
// the error question) unloads it, shows the whole table and the main
// window again. The wait cursor shows throughout.
void ImportData(const ImportWiring& wiring);

} // namespace tolva::exchange
