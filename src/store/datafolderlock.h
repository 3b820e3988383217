#pragma once

#include <QDir>
#include <QLockFile>
#include <QString>

namespace tolva {

inline const QString kDataFolderLockFile = QStringLiteral("roster.ldb");

// What the user is told when another running Tolva holds dataFolder.
inline QString alreadyRunningMessage(const QString& dataFolder) {
    return QStringLiteral("Tolva is already running with this data folder") + QLatin1Char('\r') +
           QDir::toNativeSeparators(dataFolder) + QLatin1Char('\r') +
           QStringLiteral("Use the Tolva that is open, or close it and start Tolva again");
}

// One program per data folder: a lock file beside roster.mdb, held for as
// long as the object lives. A lock left behind by a process that has ended
// (a crash, a kill) is taken over.
class DataFolderLock {
public:
    enum class State {
        Held,          // this program now holds the folder
        HeldElsewhere, // another running program holds it
        Unavailable,   // no lock file can be made there (a read-only folder)
    };

    explicit DataFolderLock(const QString& dataFolder);
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State state() const { return m_state; }
    QString path() const { return m_path; }

private:
    QString m_path;
    QLockFile m_lock;
    State m_state;
};

} // namespace tolva
