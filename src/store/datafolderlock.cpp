#include "store/datafolderlock.h"

#include "store/storelog.h"

namespace tolva {

DataFolderLock::DataFolderLock(const QString& dataFolder)
    : m_path(dataFolder + QLatin1Char('/') + kDataFolderLockFile), m_lock(m_path) {
    // A lock is stale only when the process that wrote it has ended, never
    // because it is old: a program may run for weeks.
    m_lock.setStaleLockTime(0);
    if (m_lock.tryLock(0)) {
        m_state = State::Held;
        return;
    }
    m_state = m_lock.error() == QLockFile::LockFailedError ? State::HeldElsewhere : State::Unavailable;
    if (m_state == State::Unavailable)
        qCWarning(lcStore) << "cannot make the lock file" << m_path << "- starting without it";
}

} // namespace tolva
