#pragma once

#include "sync/syncsettings.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tolva::sync {

class PasswordStore;

// The address book sync window: server, user name and password, "Find
// address books", the address book chosen, "Sync now", "Sync every [n]
// minutes while Tolva runs" and the last sync's result. The settings go to
// sync.ini in the settings folder when they change; the password to the
// store, never to a file.
class FrmSync : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> beforeSync; // writes the person shown; false: no sync
        std::function<void()> afterSync;  // shows the people again
    };
    FrmSync(QString settingsFolder, QString dataFolder, Hooks hooks, PasswordStore& store,
            QWidget* parent = nullptr);

    // Runs one sync as "Sync now" does; false when it did not run or failed
    // (the user is told).
    bool syncNow();
    void findBooks();
    SyncSettings settings() const { return m_settings; }

signals:
    // The interval may have changed.
    void settingsChanged();

private:
    void takeFields();
    void save();
    std::optional<QString> password();
    void showResult();

    QString m_settingsFolder;
    QString m_dataFolder;
    Hooks m_hooks;
    PasswordStore& m_store;
    SyncSettings m_settings;

    QLineEdit* m_server;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_allowPlain;
    QPushButton* m_find;
    QComboBox* m_books;
    QPushButton* m_syncNow;
    QCheckBox* m_every;
    QSpinBox* m_minutes;
    QLabel* m_result;
};

// The password for settings: from store, else asked through the dialog
// seam; nullopt when the user cancels.
std::optional<QString> passwordFor(const SyncSettings& settings, PasswordStore& store);

} // namespace tolva::sync
