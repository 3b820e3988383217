#pragma once

#include "sync/ui/keyring.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace tolva {

class App;

namespace sync {
class FrmSync;
}

// The address book sync's part of the program: "Address book &sync..."
// (msync, menu Options) opens the sync window, and while the settings ask
// for it a timer syncs every n minutes. Lives as a child of the App.
class SyncCommands : public QObject {
    Q_OBJECT
public:
    explicit SyncCommands(App& app, sync::PasswordStore* store = nullptr);
    ~SyncCommands() override;

    void openSyncWindow();
    sync::FrmSync* window() const { return m_window.get(); }

private:
    bool beforeSync();
    void afterSync();
    void timedSync();
    void restartTimer();

    App& m_app;
    sync::KeyringStore m_keyring;
    sync::PasswordStore& m_store;
    std::unique_ptr<sync::FrmSync> m_window;
    QTimer m_timer;
    bool m_running = false;
};

} // namespace tolva
