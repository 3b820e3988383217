#include "app/printmenucommands.h"

#include "app/app.h"
#include "app/referralcommands.h"
#include "base/commandseam.h"
#include "base/ui/inputblock.h"
#include "print/ui/printsession.h"

namespace tolva {

namespace {

// The print commands of the run, owned by the App as one of its children.
class PrintSessionOfApp final : public QObject {
public:
    explicit PrintSessionOfApp(App& app) : QObject(&app) {}
    print::PrintSession commands;
    bool windowConnected = false;
};

} // namespace

void definePrintCommands(App& app) {
    auto* owned = new PrintSessionOfApp(app);
    print::PrintSession& print = owned->commands;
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
    // While a printout runs, what is typed or clicked in the windows is
    // dropped: it would otherwise land in the person shown once it ends.
    seam.define(QStringLiteral("prninfo"), [&app, &print] {
        const InputBlock block;
        print.printSummary(app.settings(), app.personFields());
    });
    seam.define(QStringLiteral("mprnenv"), [&app, &print] {
        const InputBlock block;
        print.printEnvelope(app.settings(), app.personFields());
    });
    seam.define(QStringLiteral("mprefs"), [&app, &print] {
        const InputBlock block;
        print.printBestReferrals(app.settings());
    });
    // The labels and the telephone list are for the group the keyword box
    // shows, even a word typed there without Enter.
    seam.define(QStringLiteral("mlabs"), [&app, &print] {
        const InputBlock block;
        print.printLabels(app.settings(), app.shownGroup());
    });
    seam.define(QStringLiteral("mprntele"), [&app, &print] {
        const InputBlock block;
        print.printTelephoneList(app.settings(), app.shownGroup());
    });
    defineReferralCommands(app, print);
}

} // namespace tolva
