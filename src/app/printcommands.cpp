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
};

} // namespace

void definePrintCommands(App& app) {
    print::PrintCommands& print = (new PrintCommandsOfApp(app))->commands;
    CommandSeam& seam = app.commands();
    seam.define(QStringLiteral("mchdef"), [&app, &print] {
        print::FrmPrinter& window = print.printerWindow();
        // Coming back activates the main window, which runs its Activate.
        QObject::connect(
            &window, &print::FrmPrinter::chosen, &app, [&app] { app.showMainWindow(); },
            Qt::UniqueConnection);
        print.changePrinter(app.mainWindow());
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
