/*
 * Puts the configuration commands on the command seam and builds the configure window when the App
 * calls the loader registered here. The App owns the window; this class keeps a guarded pointer to
 * it, which decides whether mconfig refreshes a loaded window or has a new one made. Through its
 * hooks the window runs the steps of a data folder move and returns to the main window.
 */
#include "app/configcommands.h"

#include "app/app.h"
#include "base/error.h"
#include "base/prompter.h"
#include "config/backupnotice.h"
#include "config/returnaddress.h"
#include "config/ui/frmflags.h"

namespace tolva {

ConfigCommands::ConfigCommands(App& app) : QObject(&app), m_app(app) {
    app.setConfigureWindowLoader([this] { return makeConfigureWindow(); });
    CommandSeam& seam = app.commands();
    seam.define(QStringLiteral("mconfig"), [this] { openConfigureWindow(); });
    seam.define(QStringLiteral("mchaddr"),
                [this] { ChangeReturnAddress(m_app.settings(), m_app.programFolder()); });
    seam.define(QStringLiteral("mabout"), [] { ShowAbout(); });
}

FrmFlags* ConfigCommands::frmflags() const {
    return m_window;
}

std::unique_ptr<QWidget> ConfigCommands::makeConfigureWindow() {
    if (!m_backupNoticeGiven) {
        // Set before the lookup and even when the notice is empty, so windows built later in the
        // run skip the check.
        m_backupNoticeGiven = true;
        const QString notice = noBackupNotice(m_app.dataFolder());
        if (!notice.isEmpty())
            prompter().message(notice);
    }
    // Filled by position: the first four lambdas share one signature, so a swapped pair could
    // compile unnoticed.
    FrmFlags::Hooks hooks{
        [this] { m_app.closeFindWindow(); },
        [this] { m_app.closeMainWindowForMove(); },
        [this] { m_app.loadDataWindows(); },
        [this] { returnToMainWindow(); },
        [this](const QString& folder) { return m_app.claimDataFolder(folder); },
        [this](const QString& folder) { m_app.releaseClaimedFolder(folder); },
        [this] { return m_app.savePendingEdit(); },
    };
    auto window = std::make_unique<FrmFlags>(m_app.settings(), m_app.programFolder(), std::move(hooks),
                                             m_app.state().defaultDataFolder);
    connect(window.get(), &FrmFlags::unloaded, &m_app, &App::unloadConfigureWindow);
    // Unloaded, it is only waiting to be deleted: the next open builds anew.
    connect(window.get(), &FrmFlags::unloaded, this, [this] { m_window.clear(); });
    m_window = window.get();
    return window;
}

void ConfigCommands::openConfigureWindow() {
    if (FrmFlags* loaded = frmflags())
        loaded->Load(); // loaded at start-up: the folders may have changed since
    else
        m_app.loadConfigureWindow();
    if (QWidget* main = m_app.mainWindow())
        main->hide();
    // Read again, since a load above sets m_window through makeConfigureWindow.
    FrmFlags* w = frmflags();
    w->show();
    w->raise();
    w->activateWindow();
}

void ConfigCommands::returnToMainWindow() {
    if (!m_app.mainWindow()) {
        // A move whose reload failed left no main window: without one the
        // program cannot go on.
        try {
            m_app.loadDataWindows();
        } catch (const Error& e) {
            prompter().message(e.message());
            // The return must follow: mainWindow() may still be null here, and the lines below use
            // it unchecked.
            m_app.state().endProgram();
            return;
        }
    }
    m_app.mainWindow()->setEnabled(true);
    m_app.showMainWindow();
}

} // namespace tolva
