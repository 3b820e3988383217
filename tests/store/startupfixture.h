#pragma once

// Start-ups on real files: a settings file pointing at a data folder, file
// steps that fail on demand or end the process, and a record of progress.

#include "base/error.h"
#include "damagedfile.h"
#include "store/settings.h"
#include "store/startup.h"
#include "support/peoplefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace tolva::test {

inline const QString kRestoreMessage =
    QStringLiteral("Data file missing or damaged\rAbout to restore from auto-backup");

// The program's folder with a settings file that points at dataFolder.
inline void writeSettings(const QString& programFolder, const QString& dataFolder) {
    SaveSettings(Settings{"Ann Owner", 0, dataFolder, "", "", ""}, programFolder);
}

inline QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

inline QStringList setAsideFiles(const QString& folder) {
    return QDir(folder).entryList({"roster-damaged-*.mdb"}, QDir::Files, QDir::Name);
}

// The file steps of the start-up with a name each, e.g.
// "rename roster.mdb rostback.mdb"; a set-aside name reads as roster-damaged.
inline QString describe(const QString& op, const QString& from, const QString& to = {}) {
    const auto name = [](const QString& path) {
        QString n = QFileInfo(path).fileName();
        n.replace(
            QRegularExpression("^(roster-damaged|roster-repaired|rostback-before-repair)-[0-9-]+\\.mdb"),
            "\\1");
        return n;
    };
    return to.isEmpty() ? op + ' ' + name(from) : op + ' ' + name(from) + ' ' + name(to);
}

// File steps that fail on demand, and a log of every step taken.
class FaultyOps : public StartupFileOps {
public:
    QStringList failing; // steps (as describe() names them) that fail
    enum class BadCopy { None, Garbage, MissingRows } badCopy = BadCopy::None;
    QStringList log;

    bool remove(const QString& path) override {
        return step(describe("remove", path), [&] { return StartupFileOps::remove(path); });
    }
    bool rename(const QString& from, const QString& to) override {
        return step(describe("rename", from, to), [&] { return StartupFileOps::rename(from, to); });
    }
    bool copy(const QString& from, const QString& to) override {
        return step(describe("copy", from, to), [&] { return StartupFileOps::copy(from, to); });
    }
    bool replace(const QString& from, const QString& to) override {
        return step(describe("replace", from, to), [&] { return StartupFileOps::replace(from, to); });
    }
    void compact(const QString& from, const QString& to) override {
        copyStep(describe("compact", from, to), to, [&] { StartupFileOps::compact(from, to); });
    }
    void copyPages(const QString& from, const QString& to) override {
        copyStep(describe("copy pages", from, to), to, [&] { StartupFileOps::copyPages(from, to); });
    }

private:
    bool step(const QString& name, const std::function<bool()>& doIt) {
        log << name;
        if (failing.contains(name))
            return false;
        return doIt();
    }
    // The copy made, then spoilt as badCopy asks.
    void copyStep(const QString& name, const QString& to, const std::function<void()>& makeCopy) {
        const bool done = step(name, [&] {
            makeCopy();
            if (badCopy == BadCopy::Garbage)
                writeFile(to, garbage());
            if (badCopy == BadCopy::MissingRows) {
                auto database = db::Database::open(to);
                auto rs = database->openRecordset("Data", db::RecordsetType::Dynaset);
                rs->deleteRow();
            }
            return true;
        });
        if (!done)
            throw Error(Error::Code::Io, "disk full");
    }
};

// File steps that end the process, as a crash would, right after the k-th.
class KillingOps : public StartupFileOps {
public:
    explicit KillingOps(int k) : m_left(k) {}
    bool remove(const QString& path) override { return after(StartupFileOps::remove(path)); }
    bool rename(const QString& from, const QString& to) override {
        return after(StartupFileOps::rename(from, to));
    }
    bool copy(const QString& from, const QString& to) override {
        return after(StartupFileOps::copy(from, to));
    }
    bool replace(const QString& from, const QString& to) override {
        return after(StartupFileOps::replace(from, to));
    }
    void compact(const QString& from, const QString& to) override {
        copyStep([&] { StartupFileOps::compact(from, to); });
    }
    void copyPages(const QString& from, const QString& to) override {
        copyStep([&] { StartupFileOps::copyPages(from, to); });
    }
    static constexpr int kKilled = 42;

private:
    void copyStep(const std::function<void()>& makeCopy) {
        try {
            makeCopy();
        } catch (const Error&) {
            after(false);
            throw;
        }
        after(true);
    }
    bool after(bool result) {
        if (--m_left == 0)
            _exit(kKilled);
        return result;
    }
    int m_left;
};

struct Recorder {
    QList<int> progress;
    int eventRuns = 0;
    StartupSequence::Hooks hooks() {
        return {[this](int p) { progress << p; }, [this] { ++eventRuns; }};
    }
};

// A second process that takes something (a lock on a file or a folder) and
// holds it until the object goes, as another program would.
class HeldByAnotherProcess {
public:
    // take runs in the child; true when it got what it wanted.
    explicit HeldByAnotherProcess(const std::function<bool()>& take) {
        if (::pipe(m_up) != 0 || ::pipe(m_down) != 0)
            throw std::runtime_error("no pipe");
        m_child = fork();
        if (m_child == 0) {
            ::close(m_up[0]);
            ::close(m_down[1]); // else the read below never sees the parent let go
            const char ok = take() ? 1 : 0;
            (void)!::write(m_up[1], &ok, 1);
            char end = 0;
            (void)!::read(m_down[0], &end, 1); // until the parent lets go
            _exit(0);
        }
        ::close(m_up[1]);
        ::close(m_down[0]);
        char ok = 0;
        m_taken = ::read(m_up[0], &ok, 1) == 1 && ok == 1;
    }
    ~HeldByAnotherProcess() { release(); }
    HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
    HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;

    bool taken() const { return m_taken; }
    void release() {
        if (m_child <= 0)
            return;
        ::close(m_down[1]);
        ::close(m_up[0]);
        int status = 0;
        waitpid(m_child, &status, 0);
        m_child = 0;
    }

private:
    int m_up[2] = {-1, -1};
    int m_down[2] = {-1, -1};
    pid_t m_child = 0;
    bool m_taken = false;
};

} // namespace tolva::test
