#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace tolva {

class App;
class FrmFlags;

// The configuration's part of the program: the configure window (the App
// loads it hidden at start-up and owns it), shown by "&Configure Tolva"
// (mconfig) over the hidden main window and unloaded when it closes;
// "&Change Return address" (mchaddr) and "&About Corvel" (mabout). Lives as
// a child of the App.
class ConfigCommands : public QObject {
    Q_OBJECT
public:
    // Defines mconfig, mchaddr and mabout in app's command seam and hands
    // the App the loader of the configure window.
    explicit ConfigCommands(App& app);

    // mconfig: the main window hidden, the configure window shown (loaded
    // first, or read afresh when the start-up loaded it).
    void openConfigureWindow();
    // The loaded configure window, or nullptr while it is unloaded.
    FrmFlags* frmflags() const;

private:
    std::unique_ptr<QWidget> makeConfigureWindow();
    // ExitArea's last step: the main window enabled and shown.
    void returnToMainWindow();

    App& m_app;
    // The first configure window of a run is loaded by the start-up: the
    // moment to tell once that the data folder gets no backup.
    bool m_backupNoticeGiven = false;
    // The configure window this made, while it is loaded; the App owns it.
    QPointer<FrmFlags> m_window;
};

} // namespace tolva
