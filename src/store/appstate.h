#pragma once

#include "base/commandseam.h"
#include "store/settings.h"

#include <QString>
#include <functional>

namespace tolva {

// Program-wide values shared by the windows of one run. One object lives for
// the whole run; windows get it by reference. It holds no windows: those
// belong to the composition root (src/app), and windows reach each other
// through its signals and the command seam below.
struct AppState {
    Settings settings;
    QString programFolder;     // holds tolva.ini: the program's own folder for a portable copy
    QString defaultDataFolder; // the first run's DataFolder; empty: programFolder

    int PendingFindId = -1;  // ID the find window chose, -1 for none
    QString PendingFindText; // what was typed there when it chose
    bool DataMoveInProgress = false;

    // The menu commands of the run, by menu name. The composition root
    // defines them; a command left undefined tells the user it is not
    // available yet.
    CommandSeam commands;

    // Ending the program goes through here so tests can see that it was asked
    // for and carry on; main() points it at QCoreApplication::exit.
    std::function<void()> endProgramHook;
    bool endRequested = false;
    void endProgram() {
        endRequested = true;
        if (endProgramHook)
            endProgramHook();
    }

    // DataFolder + "/roster.mdb"
    QString databasePath() const { return settings.dataFolder + QStringLiteral("/roster.mdb"); }
};

} // namespace tolva
