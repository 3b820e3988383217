#pragma once

#include "base/scriptedprompter.h"
#include "mainwin/appstate.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/recordbinding.h"
#include "peoplefile.h"
#include "support/tempfolder.h"

#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace tolva::test {

// A people file in a scratch folder and the real main window on it, with
// the dialogs answered by a ScriptedPrompter. Add people through file before
// open(): the window reads the table when it loads.
class MainWindowRig {
public:
    TempFolder folder;
    PeopleFile file{folder.path()};
    ScriptedPrompter prompts;
    AppState app;

    MainWindowRig() { app.settings.dataFolder = folder.path(); }
    ~MainWindowRig() {
        delete app.frmFind;
        window.reset();
    }

    FrmEdit& open() {
        window = std::make_unique<FrmEdit>(app);
        app.frmEdit = window.get();
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the main window did not become active");
        return *window;
    }

    FrmEdit& w() { return *window; }
    // The ID of the person the window shows.
    qint64 currentId() { return window->IDtxt()->text().toLongLong(); }

    std::unique_ptr<FrmEdit> window;
};

} // namespace tolva::test
