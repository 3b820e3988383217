#include "app/app.h"

#include "base/error.h"
#include "base/failuremessage.h"
#include "base/prompter.h"
#include "mainwin/ui/frmedit.h"
#include "roster/keyword.h"
#include "search/ui/frmfind.h"
#include "store/latebackup.h"
#include "store/settings.h"
#include "store/startup.h"
#include "store/usermessages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

namespace tolva {

namespace {
// How often the main thread looks whether the start's backup copy is done.
constexpr int kBackupPollMs = 50;
} // namespace

App::App(AppState& state) : m_state(state) {
    defineWindowCommands();
    defineSubsystemCommands(*this);
}

App::~App() {
    // The find window goes first: closing it would show the main window.
    m_find.reset();
    m_configure.reset();
    // The program is ending: it does not wait for a backup still being copied.
    if (m_lateBackup)
        m_lateBackup->finishOrGiveUp();
    m_splash.reset();
    m_edit.reset();
}

void App::start() {
    m_splash = std::make_unique<SplashWindow>();
    connect(m_splash.get(), &SplashWindow::startupRequested, this, &App::StartUP);
    m_splash->show();
    m_splash->activateWindow();
}

void App::StartUP() {
    if (m_started || !m_splash)
        return;
    m_started = true;
    // The wait cursor set when the splash was built is the one StartUP's
    // end restores.
    const auto restore = qScopeGuard([this] {
        if (m_splash)
            m_splash->releaseWaitCursor();
    });
    try {
        runStartup();
    } catch (const Error& e) {
        prompter().message(e.message());
        m_splash->closeBySequence();
        m_state.endProgram();
    }
}

void App::runStartup() {
    WaitCursor wait;
    SplashWindow& splash = *m_splash;
    splash.paintBeforeStartup();
    StartupSequence sequence(m_state.programFolder, {[&splash](int per) { splash.RefBar(per); },
                                                     [] { QCoreApplication::processEvents(); }});
    sequence.setDefaultDataFolder(m_state.defaultDataFolder);
    sequence.setBackupAfterWindow(true);
    std::optional<Settings> settings = sequence.run();
    m_folderLock = sequence.takeFolderLock();
    m_lateBackup = sequence.takeLateBackup();
    if (!settings) {
        splash.closeBySequence();
        m_state.endProgram();
        return;
    }
    m_state.settings = *settings;

    loadMainWindow();
    QCoreApplication::processEvents();
    splash.RefBar(85);

    loadFindWindow();
    splash.RefBar(90);
    QCoreApplication::processEvents();
    splash.RefBar(95);

    loadConfigureWindow();
    splash.RefBar(100);

    m_state.PendingFindId = -1;
    m_state.PendingFindText.clear();

    showMainWindow();
    splash.closeBySequence();
    if (m_lateBackup)
        m_lateBackup->begin();
    finishBackupWhenReady();
}

void App::finishBackupWhenReady() {
    if (!m_lateBackup || m_lateBackup->finished())
        return;
    if (!m_lateBackup->ready()) {
        // The copy's check is still running on its thread: look again soon,
        // never holding up the window.
        QTimer::singleShot(kBackupPollMs, this, [this] { finishBackupWhenReady(); });
        return;
    }
    m_lateBackup->finish();
}

void App::finishLateBackup() {
    if (m_lateBackup)
        m_lateBackup->finish();
}

void App::giveUpLateBackup() {
    // The backup is the folder's: it is finished, or a copy still under way
    // given up, while the folder is held. Neither the system's end nor a
    // move of the data waits for a backup of the old state.
    if (m_lateBackup)
        m_lateBackup->finishOrGiveUp();
    m_lateBackup.reset();
}

void App::defineWindowCommands() {
    m_state.commands.define(QStringLiteral("mfindme"), [this] { openFindWindow(); });
}

void App::SaveSettings() {
    tolva::SaveSettings(m_state.settings, m_state.programFolder);
}

QString App::shownGroup() {
    if (m_edit)
        m_edit->roster().reTOLVA(m_edit->roster().view().keywordText());
    return CurrentGroup();
}

void App::reTOLVA(const QString& text) {
    if (m_edit)
        m_edit->roster().reTOLVA(text);
}

void App::showPeopleAgain() {
    if (!m_edit)
        return;
    Roster& roster = m_edit->roster();
    const QString text = roster.view().keywordText();
    // The whole table first: the filter does nothing for the word it ran
    // last while that group is shown, and would leave the old values up.
    roster.reTOLVAall();
    if (!search::selectsWholeTable(text))
        roster.reTOLVA(text);
}

void App::reTOLVAall() {
    if (m_edit)
        m_edit->roster().reTOLVAall();
}

QString App::CurrentGroup() const {
    return m_edit ? m_edit->state().CurrentGroup : QStringLiteral("*");
}

QStringList App::personFields() const {
    return m_edit ? m_edit->shownFields() : QStringList();
}

QWidget* App::mainWindow() const {
    return m_edit.get();
}

void App::loadMainWindow() {
    if (!m_edit)
        m_edit = std::make_unique<FrmEdit>(m_state);
}

void App::loadFindWindow() {
    if (m_find)
        return;
    m_find = std::make_unique<FrmFind>(m_state);
    connect(m_find.get(), &FrmFind::returnToMainWindow, this, &App::showMainWindow);
    connect(m_find.get(), &FrmFind::unloaded, this, &App::findWindowUnloaded);
}

void App::setConfigureWindowLoader(std::function<std::unique_ptr<QWidget>()> load) {
    m_loadConfigure = std::move(load);
}

void App::loadConfigureWindow() {
    if (m_loadConfigure && !m_configure)
        m_configure = m_loadConfigure();
}

void App::unloadConfigureWindow() {
    if (m_configure)
        m_configure.release()->deleteLater();
}

void App::findWindowUnloaded() {
    // The window is still inside its own close: delete it once that is over.
    if (m_find)
        m_find.release()->deleteLater();
}

void App::openFindWindow() {
    WaitCursor wait;
    loadFindWindow();
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
    if (m_edit)
        m_edit->hide();
}

void App::showMainWindow() {
    if (!m_edit)
        return;
    m_edit->show();
    m_edit->raise();
    m_edit->activateWindow();
}

void App::storeForSystemEnd() {
    if (m_edit)
        m_edit->storeForSystemEnd();
}

void App::endBySystem() {
    storeForSystemEnd();
    if (m_edit)
        m_edit->closeForSystemEnd();
    // No other Tolva may start on the folder until this one is gone: the
    // lock goes only after the person is stored.
    m_claimedLock.reset();
    giveUpLateBackup();
    m_folderLock.reset();
    m_state.endProgram();
}

void App::reloadOnDataFolder(const QString& folder) {
    if (!claimDataFolder(folder))
        return;
    m_state.DataMoveInProgress = true;
    closeFindWindow();
    closeMainWindowForMove();
    m_state.settings.dataFolder = folder;
    loadDataWindows();
    showMainWindow();
}

void App::closeFindWindow() {
    if (m_find)
        m_find->close();
    m_find.reset();
}

void App::closeMainWindowForMove() {
    if (m_edit) {
        try {
            m_edit->roster().writeForExit();
        } catch (const Error& e) {
            prompter().message(failureMessage(e, UserAction::DataMove, databasePath()));
        }
    }
    m_state.DataMoveInProgress = true;
    if (m_edit)
        m_edit->close();
    m_edit.reset();
}

void App::releaseClaimedFolder(const QString& folder) {
    if (m_claimedFolder != folder)
        return;
    m_claimedLock.reset();
    m_claimedFolder.clear();
}

bool App::savePendingEdit() {
    if (!m_edit)
        return true;
    try {
        m_edit->roster().writeForExit();
        return true;
    } catch (const Error& e) {
        prompter().message(messageForUser(e, databasePath()) + QLatin1Char('\r') +
                           QStringLiteral("The data files were not moved."));
        return false;
    }
}

bool App::claimDataFolder(const QString& folder) {
    m_claimedLock.reset();
    m_claimedFolder = folder;
    if (!QFileInfo(folder).isDir())
        return true; // nobody can be working there yet
    auto lock = std::make_unique<DataFolderLock>(folder);
    if (lock->state() == DataFolderLock::State::HeldElsewhere) {
        m_claimedFolder.clear();
        prompter().message(alreadyRunningMessage(folder));
        return false;
    }
    m_claimedLock = std::move(lock);
    return true;
}

void App::adoptClaimedLock() {
    if (m_claimedFolder.isEmpty())
        return;
    if (m_claimedFolder == m_state.settings.dataFolder) {
        if (!m_claimedLock)
            m_claimedLock = std::make_unique<DataFolderLock>(m_claimedFolder);
        giveUpLateBackup();
        m_folderLock = std::move(m_claimedLock);
    }
    m_claimedLock.reset();
    m_claimedFolder.clear();
}

void App::loadDataWindows() {
    adoptClaimedLock();
    // Loading the main window clears DataMoveInProgress.
    loadMainWindow();
    loadFindWindow();
    m_state.PendingFindId = -1;
}

} // namespace tolva
