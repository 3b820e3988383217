#include "app/exchangecommands.h"

#include "app/app.h"
#include "base/ui/inputblock.h"
#include "exchange/csvexport.h"
#include "exchange/ui/importdata.h"

#include <QWidget>

namespace tolva {

void defineExchangeCommands(App& app) {
    // The group is brought up to date with the keyword box first, so a word
    // typed there without leaving the box is the group exported.
    // While the work runs, what is typed or clicked in the windows is
    // dropped rather than kept for the person shown afterwards.
    app.commands().define(QStringLiteral("mexport"), [&app] {
        const InputBlock block;
        exchange::PrintToFile(app.shownGroup(), app.dataFolder());
    });
    app.commands().define(QStringLiteral("mimport"), [&app] {
        const InputBlock block;
        exchange::ImportData({app.dataFolder(),
                              [&app] {
                                  if (QWidget* w = app.mainWindow())
                                      w->hide();
                              },
                              [&app] { app.reTOLVAall(); }, [&app] { app.showMainWindow(); }});
    });
}

} // namespace tolva
