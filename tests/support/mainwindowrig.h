#pragma once

#include "base/scriptedprompter.h"
#include "editing/ui/referralbox.h"
#include "mainwin/appstate.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/picturebutton.h"
#include "mainwin/ui/recordbinding.h"
#include "support/peoplefixture.h"
#include "support/windowtesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>

namespace tolva::test {

// A people file, a scripted prompter answering the dialogs and the real main
// window on the file. Add people before load() or open(): the window reads
// the table when it loads.
struct MainWindowRig {
    PeopleFixture people;
    ScriptedPrompter prompter;
    std::unique_ptr<FrmEdit> window;

    ~MainWindowRig() {
        // The find window belongs to the program, not to the main window.
        delete people.app().frmFind;
        window.reset();
    }

    AppState& app() { return people.app(); }

    FrmEdit& load() {
        window = std::make_unique<FrmEdit>(people.app());
        people.app().frmEdit = window.get();
        return *window;
    }
    // Shows the window and makes it active, which runs its Activate event.
    bool open() {
        if (!window)
            load();
        return showActive(window.get());
    }
    FrmEdit& w() { return *window; }
    QLineEdit* box(int n) { return window->Text(n); }
    // The ID of the person the window shows.
    qint64 currentId() { return window->IDtxt()->text().toLongLong(); }
};

} // namespace tolva::test
