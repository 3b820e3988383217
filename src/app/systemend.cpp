/*
 * Turns end signals and the desktop's session end into one call of the end callback. The signal
 * handler writes a byte into a socket pair, and a notifier on the other end picks it up in the
 * event loop, where ordinary code may run. Both routes share m_ended; a quit that came by neither
 * runs the store callback instead. The socket pair is global, so one object at a time can use it.
 */
#include "app/systemend.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolva {
namespace {

Q_LOGGING_CATEGORY(lcSystemEnd, "tolva.systemend")

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// [0] is written by the handler, [1] read by the event loop.
int g_pipe[2] = {-1, -1};

extern "C" void onSignal(int signo) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const unsigned char c = static_cast<unsigned char>(signo);
    // Nothing to do when the pipe is full: an end is on its way already.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &c, 1);
    errno = saved;
}

} // namespace

SystemEnd::SystemEnd(std::function<void()> store, std::function<void()> end, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_end(std::move(end)) {
    // Non-blocking at both ends: a full buffer cannot hang the handler, and the read loop in
    // readSignal stops once it is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qCWarning(lcSystemEnd) << "no pipe for the signals:" << strerror(errno);
        g_pipe[0] = g_pipe[1] = -1;
    } else {
        m_notifier = std::make_unique<QSocketNotifier>(g_pipe[1], QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &SystemEnd::readSignal);
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int s : kSignals)
            ::sigaction(s, &action, nullptr);
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
            qCInfo(lcSystemEnd) << "the desktop session is ending";
            if (!m_ended) {
                // Set before the call, so a quit started by m_end does not store again through
                // aboutToQuit.
                m_ended = true;
                m_end();
            }
        });
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_ended)
            m_store();
    });
}

SystemEnd::~SystemEnd() {
    struct sigaction action {};
    // Default handling comes back before the descriptors close, so onSignal no longer writes to
    // them.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
    m_notifier.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SystemEnd::readSignal() {
    unsigned char c = 0;
    // Empties the socket: SIGINT then SIGTERM leave bytes 2 and 15, m_lastSignal becomes 15, and
    // m_end runs once.
    while (::read(g_pipe[1], &c, 1) == 1)
        m_lastSignal = c;
    qCInfo(lcSystemEnd) << "ended by signal" << m_lastSignal;
    if (m_ended)
        return;
    m_ended = true;
    m_end();
}

} // namespace tolva
