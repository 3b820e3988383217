#include "app/app.h"
#include "app/systemend.h"
#include "base/ui/qtprompter.h"
#include "store/appstate.h"
#include "store/settings.h"
#include "store/settingslocation.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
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

    tolva::App app(state);
    app.start();
    // A shutdown, a logout or Ctrl+C keeps what the user typed.
    tolva::SystemEnd systemEnd([&app] { app.storeForSystemEnd(); }, [&app] { app.endBySystem(); });
    return application.exec();
}
