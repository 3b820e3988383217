#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tolva {

// The system ending the program: SIGTERM (a shutdown, systemctl), SIGHUP (the
// terminal gone), SIGINT (Ctrl+C) and the desktop's logout. A signal handler
// may do next to nothing safely, so it only writes the signal's number into
// a pipe; the event loop reads it there and runs end() as any other event.
// The desktop's commitDataRequest runs end() as well; aboutToQuit runs
// store() (the loop is ending already). One object per process.
class SystemEnd final : public QObject {
    Q_OBJECT
public:
    // store: keep what the user typed; end: keep it and end the program.
    SystemEnd(std::function<void()> store, std::function<void()> end, QObject* parent = nullptr);
    ~SystemEnd() override;
    SystemEnd(const SystemEnd&) = delete;
    SystemEnd& operator=(const SystemEnd&) = delete;

    // The last signal seen, 0 for none.
    int lastSignal() const { return m_lastSignal; }

private:
    void readSignal();

    std::function<void()> m_store;
    std::function<void()> m_end;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_lastSignal = 0;
    bool m_ended = false;
};

} // namespace tolva
