#include "base/ui/qtprompter.h"
#include "mainwin/appstate.h"
#include "mainwin/ui/frmedit.h"
#include "store/settings.h"
#include "store/settingslocation.h"
#include "store/ui/splashwindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tolva"));
    // The program ends through ExitEdit (or an early stop of the start-up),
    // never because its last window happened to close.
    QApplication::setQuitOnLastWindowClosed(false);
    tolva::QtPrompter prompter;

    tolva::AppState state;
    const tolva::SettingsLocation where = tolva::settingsLocation(tolva::programFolder());
    state.programFolder = where.settingsFolder;
    state.defaultDataFolder = where.defaultDataFolder;
    state.endProgramHook = [] { QCoreApplication::exit(0); };

    int rc = 0;
    {
        tolva::SplashWindow splash(state);
        splash.show();
        splash.activateWindow();
        rc = app.exec();
    }
    delete state.frmFind;
    delete state.frmflags;
    delete state.frmEdit;
    return rc;
}
