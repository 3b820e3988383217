#include "app/synccommands.h"

#include "app/app.h"
#include "base/error.h"
#include "base/ui/inputblock.h"
#include "sync/synclog.h"
#include "sync/syncsettings.h"
#include "sync/ui/frmsync.h"

#include <QApplication>
#include <QScopeGuard>

namespace tolva {

SyncCommands::SyncCommands(App& app, sync::PasswordStore* store)
    : QObject(&app), m_app(app), m_store(store ? *store : m_keyring) {
    app.commands().define(QStringLiteral("msync"), [this] { openSyncWindow(); });
    connect(&m_timer, &QTimer::timeout, this, &SyncCommands::timedSync);
    restartTimer();
}

SyncCommands::~SyncCommands() = default;

void SyncCommands::openSyncWindow() {
    if (!m_window) {
        m_window = std::make_unique<sync::FrmSync>(
            m_app.programFolder(), m_app.dataFolder(),
            sync::FrmSync::Hooks{[this] { return beforeSync(); }, [this] { afterSync(); }}, m_store);
        connect(m_window.get(), &sync::FrmSync::settingsChanged, this, &SyncCommands::restartTimer);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool SyncCommands::beforeSync() {
    return m_app.savePendingEdit();
}

void SyncCommands::afterSync() {
    // People may have come, gone or changed: the group and the counts are
    // read again, the keyword kept.
    m_app.showPeopleAgain();
}

void SyncCommands::restartTimer() {
    const sync::SyncSettings s = sync::loadSyncSettings(m_app.programFolder());
    if (s.configured() && s.everyMinutes > 0)
        m_timer.start(s.everyMinutes * 60 * 1000);
    else
        m_timer.stop();
}

void SyncCommands::timedSync() {
    // Timers also fire inside the event loops of other work (an import, a
    // printout, a question on the screen, a move of the data files): the
    // timed sync waits for a quiet moment, when the main window is the one
    // in use.
    QWidget* main = m_app.mainWindow();
    if (m_running || QApplication::activeModalWidget() || QApplication::overrideCursor() || !main ||
        !main->isVisible() || !main->isEnabled())
        return;
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });
    if (m_window && m_window->isVisible()) {
        m_window->syncNow();
        return;
    }
    sync::SyncSettings s = sync::loadSyncSettings(m_app.programFolder());
    if (!s.configured())
        return;
    const std::optional<QString> pw = sync::passwordFor(s, m_store);
    if (!pw || !beforeSync())
        return;
    try {
        const InputBlock block;
        sync::syncOnce(m_app.dataFolder(), s, *pw);
    } catch (const Error& e) {
        // A timed sync does not interrupt the user; the window shows the
        // last result.
        qCWarning(sync::lcSync) << "timed sync:" << e.message();
    }
    afterSync();
    try {
        sync::saveSyncSettings(m_app.programFolder(), s);
    } catch (const Error& e) {
        qCWarning(sync::lcSync) << e.message();
    }
}

} // namespace tolva
