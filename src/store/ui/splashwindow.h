#pragma once

#include "store/appstate.h"
#include "store/datafolderlock.h"

#include <QList>
#include <QWidget>
#include <memory>

namespace tolva {

class LateBackup;
class SplashCanvas;

// The working windows the start-up loads once a usable people file is in
// place. The composition root provides them; the splash only says when.
class StartupWindows {
public:
    virtual ~StartupWindows() = default;
    // Each loads its window hidden; an Error ends the program.
    virtual void loadMainWindow() = 0;
    virtual void loadFindWindow() = 0;
    virtual void loadConfigureWindow() {}
    // The last step: the main window shown and active.
    virtual void showMainWindow() = 0;
};

// frmSplash: the window the program opens with. It shows the maker's lines
// and a progress bar, and the first time it becomes active it runs StartUP:
// the settings, a usable people file, the compaction and backup rotation,
// the working windows loaded hidden (through windows, which may be null when
// there are none to load), then the main window shown and the splash closed.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(AppState& app, StartupWindows* windows = nullptr, QWidget* parent = nullptr);
    ~SplashWindow() override;

    // Progress 0..100: moves the bar's right end and paints it at once.
    void RefBar(int per);
    // The bar's right end in twips (240 at 0 per cent, 5520 at 100).
    int barEndTwips() const;
    // Every value RefBar was given, in order.
    const QList<int>& progressSeen() const { return m_seen; }

    // The start-up sequence; runs once per program run.
    void StartUP();
    bool startupDone() const { return m_started; }
    // The start-up's lock of the data folder is held until the program ends
    // or the data moves to another folder, whose lock then takes over.
    // The backup of the start, when it is finished after the main window
    // shows, is finished first (or given up while its copy is under way).
    void releaseFolderLock();
    // Waits for the start's backup (a page copy checked on a thread of its
    // own after the main window shows) and puts it in place; at once when
    // there is none or it is done. The program's end does it too.
    void finishLateBackup();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void paintBeforeStartup();
    void runStartup();
    // The one way the splash goes: at the end of StartUP, or when it stops
    // the program early.
    void closeBySequence();
    void finishBackupWhenReady();

    AppState& m_app;
    StartupWindows* m_windows = nullptr;
    SplashCanvas* m_canvas = nullptr;
    QList<int> m_seen;
    // Held from the start-up on, so no second Tolva works on the same data.
    std::unique_ptr<DataFolderLock> m_folderLock;
    // Destroyed before the lock: its end finishes the backup.
    std::unique_ptr<LateBackup> m_lateBackup;
    bool m_started = false;
    bool m_closeAllowed = false;
};

} // namespace tolva
