#pragma once

// The composition root: shows the splash, runs the start-up while the splash
// shows its progress, holds the data folder's lock, creates and owns the
// working windows, and defines the menu commands in
// the one command seam. The wiring of a subsystem's commands (in
// src/app/<subsystem>commands.cpp) reaches the program through the public
// surface below and never through a window's internals.

#include "store/appstate.h"
#include "store/datafolderlock.h"
#include "store/ui/splashwindow.h"

#include <QObject>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace tolva {

class FrmEdit;
class LateBackup;
class FrmFind;

class App final : public QObject {
    Q_OBJECT
public:
    // state lives as long as the App and is the run's AppState.
    explicit App(AppState& state);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Shows the splash window; its first activation runs StartUP.
    void start();
    SplashWindow* splash() const { return m_splash.get(); }

    // StartUP, once per run, with the splash start() showed: the settings, a
    // usable people file, the compaction and backup rotation, the working
    // windows loaded hidden, then the main window shown and the splash
    // closed. The data folder's lock it takes is held until the program
    // ends or the data moves to another folder, whose lock then takes over.
    // A stop on the way (a refusal, a second Tolva on the folder, an Error)
    // closes the splash and ends the program.
    void StartUP();
    bool startupDone() const { return m_started; }
    // Waits for the start's backup (a page copy checked on a thread of its
    // own after the main window shows) and puts it in place; at once when
    // there is none or it is done. The program's end does it too.
    void finishLateBackup();

    // --- what the wiring of the commands uses ---

    AppState& state() { return m_state; }
    CommandSeam& commands() { return m_state.commands; }

    // The settings of the run, as LoadSettings read them; a change is kept
    // in memory until SaveSettings writes all six lines to tolva.ini in the
    // program folder (raises Error(Io) when it cannot).
    const Settings& settings() const { return m_state.settings; }
    Settings& settings() { return m_state.settings; }
    void SaveSettings();
    QString programFolder() const { return m_state.programFolder; }
    QString dataFolder() const { return m_state.settings.dataFolder; }
    // DataFolder + "/roster.mdb"
    QString databasePath() const { return m_state.databasePath(); }

    // The group the keyword box shows, a word typed there without Enter
    // included: the keyword filter runs on the box's text first, then
    // CurrentGroup. "*" without a main window.
    QString shownGroup();
    // The keyword filter of the main window: afterwards CurrentGroup()
    // matches what the keyword box shows. reTOLVAall shows the whole table.
    // Both do nothing without a main window.
    void reTOLVA(const QString& text);
    void reTOLVAall();
    // After the people file changed under the main window (a sync): the
    // group the keyword box names is read again and its first person shown,
    // as after an import, so no box holds a value the file no longer has.
    // The pending edit must have been stored first.
    void showPeopleAgain();
    // The LIKE pattern of the group the main window walks: "*" or "*WORD*".
    QString CurrentGroup() const;
    // The 17 fields of the person the main window shows, as its boxes hold
    // them (typed and not yet stored included), by people::Field position;
    // ID from IDtxt, REFERRED as the linked ID in decimal ("" for none).
    // Empty without a main window.
    QStringList personFields() const;

    // The main window, to hide, show, disable or enable while another window
    // is up; nullptr before the start-up loaded it. Bring it back with
    // showMainWindow, which makes it active again and so runs its Activate
    // event (a pending find is taken over then).
    QWidget* mainWindow() const;
    void showMainWindow();

    // Moves the program onto another data folder: under DataMoveInProgress
    // the find and main windows close without ending the program, the
    // folder is set in the settings (not saved), and the main and find
    // windows load again on it; the main window is shown. The caller has
    // moved the files already.
    // Refused, with the user told, when another running Tolva holds the
    // folder (see claimDataFolder).
    void reloadOnDataFolder(const QString& folder);
    // One program per data folder, also after a move: takes the lock of
    // folder for this program before a move touches it, and false (the user
    // told) when another running Tolva holds it. The lock replaces the one
    // on the old folder when the windows next load on folder; a move that
    // ends on the old folder drops it. A folder that does not exist yet is
    // locked once the windows load on it.
    bool claimDataFolder(const QString& folder);
    // Gives up the claim on folder when a move ended without working there.
    void releaseClaimedFolder(const QString& folder);
    // Writes the person the main window shows, as the exit does, before a
    // move closes anything; false, with the user told and the typed text
    // still on the screen, when it cannot be written. True without a main
    // window.
    bool savePendingEdit();
    // The same in the steps a move of the data files takes, the copy coming
    // between the close and the load:
    // closeFindWindow closes and unloads the find window (unless a move is
    // under way, its close shows the main window);
    void closeFindWindow();
    // closeMainWindowForMove writes the person shown as the exit does (a
    // refusal is shown and the move goes on), sets DataMoveInProgress and
    // closes and unloads the main window: afterwards no connection to the
    // data file is open;
    void closeMainWindowForMove();
    // loadDataWindows loads the main and find windows, hidden, on the
    // settings' data folder; the main window's load clears
    // DataMoveInProgress.
    void loadDataWindows();

    // The system ends the program (a signal, the desktop's logout): the
    // person shown is stored as closing the main window stores it, with no
    // question asked (nobody may be there to answer; a refusal or a person
    // without a last name is logged), the folder lock is released and the
    // program ends. storeForSystemEnd is the first step alone.
    void storeForSystemEnd();
    void endBySystem();

    // --- the windows ---

    FrmEdit* frmEdit() const { return m_edit.get(); }
    // The loaded find window, or nullptr while it is unloaded.
    FrmFind* frmFind() const { return m_find.get(); }
    // Loads a window hidden unless it is loaded.
    void loadMainWindow();
    void loadFindWindow();
    // The menu command "&Search for people": wait cursor, the find window
    // shown (loaded first), the main window hidden.
    void openFindWindow();

    // The configure window comes from the configuration's wiring: load
    // builds it hidden. The start-up runs it after the find window
    // (loadConfigureWindow), and the App owns the window from then on.
    void setConfigureWindowLoader(std::function<std::unique_ptr<QWidget>()> load);
    void loadConfigureWindow();
    QWidget* frmflags() const { return m_configure.get(); }
    // Closing the configure window unloads it (it is deleted once its own
    // close is over); the next load builds a new one.
    void unloadConfigureWindow();

private:
    void defineWindowCommands();
    void findWindowUnloaded();

    AppState& m_state;
    std::unique_ptr<FrmEdit> m_edit;
    std::unique_ptr<FrmFind> m_find;
    std::function<std::unique_ptr<QWidget>()> m_loadConfigure;
    std::unique_ptr<QWidget> m_configure;
    std::unique_ptr<SplashWindow> m_splash;
    void runStartup();
    void finishBackupWhenReady();
    void giveUpLateBackup();

    // The lock of the data folder in use, taken by the start-up and handed
    // on by a move, and the one claimed for a move's new folder.
    std::unique_ptr<DataFolderLock> m_folderLock;
    std::unique_ptr<DataFolderLock> m_claimedLock;
    // Destroyed before the lock: its end finishes the backup.
    std::unique_ptr<LateBackup> m_lateBackup;
    QString m_claimedFolder;
    bool m_started = false;
    void adoptClaimedLock();
};

// Defines the commands of printing, exchange and configuration in
// app.commands(); the App runs it once it is built.
void defineSubsystemCommands(App& app);

} // namespace tolva
