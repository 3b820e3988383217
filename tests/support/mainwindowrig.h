#pragma once

#include "app/app.h"
#include "base/scriptedprompter.h"
#include "editing/ui/referralbox.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/picturebutton.h"
#include "search/ui/frmfind.h"
#include "store/appstate.h"
#include "store/recordbinding.h"
#include "support/peoplefixture.h"
#include "support/windowtesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tolva::test {

// A people file, a scripted prompter answering the dialogs and the program's
// own composition root on the file, which loads the real windows. Add people
// before load() or open(): the main window reads the table when it loads.
struct MainWindowRig {
    PeopleFixture people;
    ScriptedPrompter prompter;
    App application{people.app()};

    AppState& app() { return people.app(); }

    FrmEdit& load() {
        application.loadMainWindow();
        return *application.frmEdit();
    }
    // Shows the window and makes it active, which runs its Activate event.
    bool open() {
        if (!application.frmEdit())
            load();
        return showActive(application.frmEdit());
    }
    FrmEdit& w() { return *application.frmEdit(); }
    // The find window as the start-up loads it (hidden), and the loaded one
    // (nullptr while it is unloaded).
    FrmFind* loadFind() {
        application.loadFindWindow();
        return application.frmFind();
    }
    FrmFind* find() { return application.frmFind(); }
    QLineEdit* box(int n) { return application.frmEdit()->Text(n); }
    // The ID of the person the window shows.
    qint64 currentId() { return application.frmEdit()->IDtxt()->text().toLongLong(); }
};

} // namespace tolva::test
