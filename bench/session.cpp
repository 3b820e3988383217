#include "session.h"

#include "generator.h"
#include "harness.h"

#include "mainwin/ui/frmedit.h"

namespace tolva::bench {

DataFolderCopy::DataFolderCopy(qint64 people) {
    copyFile(cachedPeopleDatabase(people), database());
}

MainWindowSession::MainWindowSession(const QString& dataFolder) {
    m_app.programFolder = dataFolder;
    m_app.settings.ownerName = QStringLiteral("Bench Owner");
    m_app.settings.dataFolder = dataFolder;
    m_window = std::make_unique<FrmEdit>(m_app);
    m_window->show();
    settleEvents();
}

// The window is destroyed without its close event, which would end the
// program.
MainWindowSession::~MainWindowSession() = default;

} // namespace tolva::bench
