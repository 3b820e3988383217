#include "app/configcommands.h"

#include "app/app.h"
#include "base/error.h"
#include "base/prompter.h"
#include "config/returnaddress.h"
#include "config/ui/frmflags.h"

namespace tolva {

ConfigCommands::ConfigCommands(App& app) : QObject(&app), m_app(app) {
    connect(&app, &App::configureWindowDue, this, &ConfigCommands::loadConfigureWindow);
    CommandSeam& seam = app.commands();
    seam.define(QStringLiteral("mconfig"), [this] { openConfigureWindow(); });
    seam.define(QStringLiteral("mchaddr"),
                [this] { ChangeReturnAddress(m_app.settings(), m_app.programFolder()); });
    seam.define(QStringLiteral("mabout"), [] { ShowAbout(); });
}

ConfigCommands::~ConfigCommands() = default;

void ConfigCommands::loadConfigureWindow() {
    if (m_window)
        return;
    FrmFlags::Hooks hooks{
        [this] { m_app.closeFindWindow(); },
        [this] { m_app.closeMainWindowForMove(); },
        [this] { m_app.loadDataWindows(); },
        [this] { returnToMainWindow(); },
    };
    m_window = std::make_unique<FrmFlags>(m_app.settings(), m_app.programFolder(), std::move(hooks));
    connect(m_window.get(), &FrmFlags::unloaded, this, &ConfigCommands::unloadConfigureWindow);
}

void ConfigCommands::openConfigureWindow() {
    if (m_window)
        m_window->Load(); // loaded at start-up: the folders may have changed since
    else
        loadConfigureWindow();
    if (QWidget* main = m_app.mainWindow())
        main->hide();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ConfigCommands::returnToMainWindow() {
    if (!m_app.mainWindow()) {
        // A move whose reload failed left no main window: without one the
        // program cannot go on.
        try {
            m_app.loadDataWindows();
        } catch (const Error& e) {
            prompter().message(e.message());
            m_app.state().endProgram();
            return;
        }
    }
    m_app.mainWindow()->setEnabled(true);
    m_app.showMainWindow();
}

void ConfigCommands::unloadConfigureWindow() {
    // The window is still inside its own close: delete it once that is over.
    if (m_window)
        m_window.release()->deleteLater();
}

} // namespace tolva
