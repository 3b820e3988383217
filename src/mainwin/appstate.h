#pragma once

#include "store/settings.h"

#include <QString>
#include <functional>

class QWidget;

namespace tolva {

class FrmEdit;

// Program-wide values shared by the windows. One object lives for the whole
// run; windows get it by reference.
struct AppState {
    Settings settings;
    QString programFolder;     // holds tolva.ini: the program's own folder for a portable copy
    QString defaultDataFolder; // the first run's DataFolder; empty: programFolder

    int PendingFindId = -1;  // ID the find window chose, -1 for none
    QString PendingFindText; // what was typed there when it chose
    bool DataMoveInProgress = false;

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
    // The windows of the run (not owned here; main() deletes them at the
    // end). frmEdit is replaced when the data files move.
    FrmEdit* frmEdit = nullptr;
    QWidget* frmFind = nullptr;
    QWidget* frmflags = nullptr;
    // The menu command "&Search for people" of the main window: shows the
    // find window and hides the main window. Set by whoever loads frmFind;
    // unset, the command tells the user it is not available.
    std::function<void()> showFindWindow;

    QString databasePath() const { return settings.dataFolder + QStringLiteral("/roster.mdb"); }
};

} // namespace tolva
