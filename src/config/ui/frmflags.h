#pragma once

#include "config/datamove.h"
#include "store/settings.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolva {

class DriveList;
class FolderList;

// frmflags, the configure window: the data folder (drive and folder lists,
// the path box and the move button) and whether envelopes carry the return
// address. It works on the program's settings in place and reaches the
// rest of the program only through the hooks. A window is shown and closed
// once: closing it writes the settings and emits unloaded, and the next use
// loads a new one.
class FrmFlags : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The move's windows: see DataMoveHooks (the window brings itself to
        // the front).
        std::function<void()> closeFindWindow;
        std::function<void()> closeMainWindow;
        std::function<void()> loadMainWindow;
        // ExitArea: enables the main window and shows it.
        std::function<void()> showMainWindow;
        // See DataMoveHooks; unset, every folder may be used.
        std::function<bool(const QString& folder)> claimFolder;
        // See DataMoveHooks.
        std::function<void(const QString& folder)> releaseFolder;
        std::function<bool()> savePendingEdit;
    };

    // Builds the window hidden and runs its Load event. programFolder holds
    // tolva.ini; fallbackFolder is where the data goes when DataFolder is
    // gone: the first run's data folder (empty: programFolder).
    FrmFlags(Settings& settings, QString programFolder, Hooks hooks, QString fallbackFolder = QString(),
             QWidget* parent = nullptr);

    // Load: the frame centred on the screen, Check2 from PrintReturnAddress,
    // the lists and Fpath on DataFolder. When DataFolder cannot be shown it
    // becomes the fallback folder, and the user is told so once.
    void Load();
    // Activate: the window became the program's active window.
    void Activate();
    // The move button: LockMove on the text of Fpath, then the lists and
    // Fpath on DataFolder again.
    void Command1_Click();
    // Writes the settings, closes the window and shows the main window.
    void ExitArea();

    DriveList* Drive1() const { return m_drive1; }
    FolderList* Dir1() const { return m_dir1; }
    QLineEdit* Fpath() const { return m_fpath; }
    QPushButton* Command1() const { return m_command1; }
    QCheckBox* Check2() const { return m_check2; }
    QLabel* Picture6() const { return m_picture6; }

signals:
    // After ExitArea: the window is closed and may be unloaded.
    void unloaded();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void connectControls();
    void showFolder(const QString& folder); // Drive1, Dir1, Fpath
    void bringToFront();
    void centre();
    void Fpath_Enter();

    Settings& m_settings;
    QString m_programFolder;
    Hooks m_hooks;
    QString m_fallbackFolder;
    // The frame's size is known only once the window manager framed the
    // window; the window is centred again then, once.
    bool m_centredOnFrame = false;
    bool m_exiting = false;
    bool m_activateOnNextActive = true;

    DriveList* m_drive1 = nullptr;
    FolderList* m_dir1 = nullptr;
    QLineEdit* m_fpath = nullptr;
    QPushButton* m_command1 = nullptr;
    QCheckBox* m_check2 = nullptr;
    QLabel* m_picture6 = nullptr;
};

} // namespace tolva
