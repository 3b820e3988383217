#include "app/printcommands.h"

#include "app/app.h"
#include "base/commandseam.h"
#include "print/ui/printcommands.h"

namespace tolva {

namespace {

// The print commands of the run, owned by the App as one of its children.
class PrintCommandsOfApp final : public QObject {
public:
    explicit PrintCommandsOfApp(App& app) : QObject(&app) {}
    print::PrintCommands commands;
    bool windowConnected = false;
};

} // namespace

void definePrintCommands(App& app) {
    auto* owned = new PrintCommandsOfApp(app);
    print::PrintCommands& print = owned->commands;
    CommandSeam& seam = app.commands();
    seam.define(QStringLiteral("mchdef"), [&app, owned] {
        if (!owned->windowConnected) {
            // Coming back activates the main window, which runs its Activate.
            QObject::connect(&owned->commands.printerWindow(), &print::FrmPrinter::chosen, &app,
                             [&app] { app.showMainWindow(); });
            owned->windowConnected = true;
        }
        owned->commands.changePrinter(app.mainWindow());
    });
    seam.define(QStringLiteral("malign"), [&app, &print] {
        print.changeAlignment(app.settings(), [&app](double x, double y) {
            app.settings().alignX = x;
            app.settings().alignY = y;
            app.SaveSettings();
        });
    });
    seam.define(QStringLiteral("prninfo"),
                [&app, &print] { print.printSummary(app.settings(), app.personFields()); });
    seam.define(QStringLiteral("mprnenv"),
                [&app, &print] { print.printEnvelope(app.settings(), app.personFields()); });
    seam.define(QStringLiteral("mprefs"), [&app, &print] { print.printBestReferrals(app.settings()); });
    // The labels and the telephone list are for the group the keyword box
    // shows, even a word typed there without Enter.
    seam.define(QStringLiteral("mlabs"), [&app, &print] {
        app.reTOLVA(app.keywordText());
        print.printLabels(app.settings(), app.CurrentGroup());
    });
    seam.define(QStringLiteral("mprntele"), [&app, &print] {
        app.reTOLVA(app.keywordText());
        print.printTelephoneList(app.settings(), app.CurrentGroup());
    });
}

} // namespace tolva
