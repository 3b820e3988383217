#pragma once

#include "scratch.h"

#include "store/appstate.h"

#include <QtGlobal>
#include <memory>

namespace tolva {
class FrmEdit;
}

namespace tolva::bench {

// A copy of the cached database of n people in a data folder of its own.
class DataFolderCopy {
public:
    explicit DataFolderCopy(qint64 people);
    QString folder() const { return m_scratch.path(); }
    QString database() const { return m_scratch.file(QStringLiteral("roster.mdb")); }

private:
    ScratchFolder m_scratch;
};

// The main window loaded on a data folder and shown (offscreen), as the
// start-up leaves it.
class MainWindowSession {
public:
    explicit MainWindowSession(const QString& dataFolder);
    ~MainWindowSession();
    MainWindowSession(const MainWindowSession&) = delete;
    MainWindowSession& operator=(const MainWindowSession&) = delete;

    FrmEdit& window() { return *m_window; }
    AppState& app() { return m_app; }

private:
    AppState m_app;
    std::unique_ptr<FrmEdit> m_window;
};

} // namespace tolva::bench
