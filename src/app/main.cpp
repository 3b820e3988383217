#include "app/app.h"
#include "base/ui/qtprompter.h"
#include "store/appstate.h"
#include "store/settings.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The program ends through ExitEdit (or an early stop of the start-up),
    // never because its last window happened to close.
    QApplication::setQuitOnLastWindowClosed(false);
    tolva::QtPrompter prompter;

    tolva::AppState state;
    state.programFolder = tolva::programFolder();
    state.endProgramHook = [] { QCoreApplication::exit(0); };

    tolva::App app(state);
    app.start();
    return application.exec();
}
