#pragma once

#include "base/scriptedprompter.h"
#include "editing/ui/referralbox.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/picturebutton.h"
#include "support/peoplefixture.h"
#include "support/windowtesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>

namespace tolva::test {

// A people file, a scripted prompter and the main window loaded on the file.
// open() shows it and makes it active, which runs its Activate event.
struct MainWindowSetup {
    PeopleFixture people;
    ScriptedPrompter prompter;
    std::unique_ptr<FrmEdit> window;

    FrmEdit& load() {
        window = std::make_unique<FrmEdit>(people.app());
        return *window;
    }
    bool open() {
        if (!window)
            load();
        return showActive(window.get());
    }
    FrmEdit& w() { return *window; }
    QLineEdit* box(int n) { return window->Text(n); }
};

} // namespace tolva::test
