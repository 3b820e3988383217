#pragma once

// Writes cut short the hard way: a child process does the work and is killed
// with SIGKILL part way, as a power cut or the out-of-memory killer would end
// the program, with no destructor, flush or rollback run. The moments are
// spread over the time the work takes when left alone, from a fixed seed, so
// a failure names a kill that can be repeated.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

#include <signal.h>
#include <sqlite3.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace tolva::test {

struct ChildEnd {
    bool killed = false; // false: the work ran to its end
    int exitCode = 0;    // when not killed: 0 done, 3 the work raised
};

// Runs work in a child process and kills it `after` the work began; a
// negative delay lets it finish. The child reports the start of the work
// through a pipe, so the delay counts from there and not from the fork.
inline ChildEnd runChild(const std::function<void()>& work, std::chrono::microseconds after) {
    int ready[2];
    if (pipe(ready) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("no fork");
    if (child == 0) {
        close(ready[0]);
        const char go = 'g';
        if (write(ready[1], &go, 1) != 1)
            _exit(4);
        int code = 0;
        try {
            work();
        } catch (const std::exception&) {
            code = 3;
        }
        _exit(code); // no atexit handlers, no destructors of the parent's objects
    }
    close(ready[1]);
    char go = 0;
    const bool started = read(ready[0], &go, 1) == 1;
    close(ready[0]);
    if (started && after.count() >= 0) {
        const timespec wait{time_t(after.count() / 1000000), long(after.count() % 1000000) * 1000};
        nanosleep(&wait, nullptr);
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ChildEnd end;
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

// Kills this process with SIGKILL `after` from its making unless it goes
// first: a kill inside one step of the work, timed from that step's start
// and not from the start of the whole work. Only for a child of runChild.
class KillTimer {
public:
    explicit KillTimer(std::chrono::microseconds after) {
        struct sigaction action {};
        action.sa_handler = [](int) { kill(getpid(), SIGKILL); };
        sigaction(SIGALRM, &action, nullptr);
        const qint64 us = std::max<qint64>(1, after.count()); // a zero timer would be no timer
        itimerval timer{};
        timer.it_value = {time_t(us / 1000000), suseconds_t(us % 1000000)};
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~KillTimer() {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
    }
    KillTimer(const KillTimer&) = delete;
    KillTimer& operator=(const KillTimer&) = delete;
};

// How long the work takes in a child left alone, measured `runs` times
// (the longest counts). prepare() runs before each, in this process.
inline std::chrono::microseconds timeUnkilled(const std::function<void()>& prepare,
                                              const std::function<void()>& work, int runs = 2) {
    std::chrono::microseconds longest{0};
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        const ChildEnd end = runChild(work, std::chrono::microseconds(-1));
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        if (end.killed || end.exitCode != 0)
            throw std::runtime_error("the work fails even when left alone");
        longest = std::max(longest, took);
    }
    return longest;
}

// Kill moments drawn at random over [0, 1.1 * the time the work takes]
// until `kills` of them landed before the work ended. A moment at which the
// work had already finished shows that it takes less time, so the span
// shrinks to it and the later moments land inside. A few still land after
// the end, where the work must be complete.
class KillSchedule {
public:
    KillSchedule(std::chrono::microseconds full, int kills, quint32 seed = 20261220)
        : m_full(std::max<qint64>(1, full.count())), m_kills(kills), m_random(seed) {}

    bool more() const { return m_inside < m_kills && m_tries < m_kills * 6; }
    std::chrono::microseconds next() {
        return std::chrono::microseconds(m_random.bounded(m_full * 11 / 10 + 1));
    }
    void record(std::chrono::microseconds moment, const ChildEnd& end) {
        ++m_tries;
        if (end.killed)
            ++m_inside;
        else
            m_full = std::max<qint64>(1, std::min<qint64>(m_full, moment.count()));
    }
    // One round: prepare() here, then the work in a child killed at the
    // next moment; the outcome is recorded.
    ChildEnd runNext(const std::function<void()>& prepare, const std::function<void()>& work) {
        m_last = next();
        prepare();
        const ChildEnd end = runChild(work, m_last);
        record(m_last, end);
        return end;
    }
    // The moment of the last round, for failure messages.
    QString lastMoment() const { return QStringLiteral("killed after %1 us").arg(m_last.count()); }

    int killedInside() const { return m_inside; }
    int tries() const { return m_tries; }

private:
    qint64 m_full;
    int m_kills;
    int m_inside = 0;
    int m_tries = 0;
    std::chrono::microseconds m_last{0};
    QRandomGenerator m_random;
};

// The user starts the program again some seconds after it died: a lock file
// the dead process left in dataFolder is that old by then.
inline void startedAgainLater(const QString& dataFolder) {
    QFile lock(dataFolder + QStringLiteral("/roster.ldb"));
    if (lock.open(QIODevice::ReadWrite))
        lock.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime);
}

// PRAGMA integrity_check on a connection that may write, so that a journal
// left by the killed process is played back first as the program would.
// "ok" when the file is sound; SQLite's report, or why it cannot open,
// otherwise.
inline QString integrityCheck(const QString& path) {
    sqlite3* h = nullptr;
    QString out = QStringLiteral("cannot open");
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        out = QStringLiteral("cannot run the check");
        if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            QStringList lines;
            while (sqlite3_step(st) == SQLITE_ROW)
                lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            out = lines.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(h)) : lines.join(QLatin1Char('\n'));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

// The rows of table Data, -1 when they cannot be counted.
inline qint64 peopleIn(const QString& path) {
    sqlite3* h = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT count(*) FROM Data", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

} // namespace tolva::test
