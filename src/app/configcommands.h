#pragma once

#include <QObject>
#include <memory>

namespace tolva {

class App;
class FrmFlags;

// The configuration's part of the program: the configure window, loaded
// hidden at start-up, shown by "&Configure Tolva" (mconfig) over the hidden
// main window and unloaded when it closes; "&Change Return address"
// (mchaddr) and "&About Corvel" (mabout). Lives as a child of the App.
class ConfigCommands : public QObject {
    Q_OBJECT
public:
    // Defines mconfig, mchaddr and mabout in app's command seam.
    explicit ConfigCommands(App& app);
    ~ConfigCommands() override;

    // Loads the configure window hidden unless it is loaded.
    void loadConfigureWindow();
    // mconfig: the main window hidden, the configure window shown.
    void openConfigureWindow();
    // The loaded configure window, or nullptr while it is unloaded.
    FrmFlags* frmflags() const { return m_window.get(); }

private:
    // ExitArea's last step: the main window enabled and shown.
    void returnToMainWindow();
    void unloadConfigureWindow();

    App& m_app;
    std::unique_ptr<FrmFlags> m_window;
};

} // namespace tolva
