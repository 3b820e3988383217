/*
 * Runs one import from the question for the file name to the closing message, with the progress
 * window standing in for the main window meanwhile.
 */
#include "exchange/ui/importdata.h"

#include "base/prompter.h"
#include "exchange/importfile.h"
#include "exchange/ui/frmimport.h"
#include "store/peopledb.h"

#include <QCoreApplication>
#include <memory>

namespace tolva::exchange {

void ImportData(const ImportWiring& wiring) {
    const std::optional<QString> path = askImportFileName(wiring.dataFolder);
    if (!path)
        return;
    WaitCursor wait;
    if (wiring.hideMainWindow)
        wiring.hideMainWindow();
    ImportOutcome outcome;
    {
        // Lives in this block, so it is gone before the main window comes back; the hook holds a
        // bare pointer to it and must not outlast it.
        auto window = std::make_unique<FrmImport>();
        window->show();
        // Lets the new window paint before the import takes the thread, without handling user
        // input.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ImportHooks hooks;
        hooks.showProgress = [w = window.get()](const QString& text) { w->showProgress(text); };
        outcome = importFile(people::databasePath(wiring.dataFolder), *path, hooks);
    }
    if (wiring.reTOLVAall)
        wiring.reTOLVAall();
    if (wiring.showMainWindow)
        wiring.showMainWindow();
    if (!outcome.unreadable)
        prompter().message(closingMessage(outcome));
}

} // namespace tolva::exchange
