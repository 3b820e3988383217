#include "app/exchangecommands.h"

#include "app/app.h"
#include "exchange/csvexport.h"
#include "exchange/ui/importdata.h"

#include <QWidget>

namespace tolva {

void defineExchangeCommands(App& app) {
    // The group is brought up to date with the keyword box first, so a word
    // typed there without leaving the box is the group exported.
    app.commands().define(QStringLiteral("mexport"), [&app] {
        app.reTOLVA(app.keywordText());
        exchange::PrintToFile(app.CurrentGroup(), app.dataFolder());
    });
    app.commands().define(QStringLiteral("mimport"), [&app] {
        exchange::ImportData({app.dataFolder(),
                              [&app] {
                                  if (QWidget* w = app.mainWindow())
                                      w->hide();
                              },
                              [&app] { app.reTOLVAall(); }, [&app] { app.showMainWindow(); }});
    });
}

} // namespace tolva
