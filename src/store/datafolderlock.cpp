#include "store/datafolderlock.h"

#include "store/storelog.h"

#include <QDateTime>
#include <QFileInfo>

namespace tolva {
namespace {

// A program writes its lock file's content right after creating it, so a
// lock file that still says nothing after this long was left by a process
// that died in between (a kill, a power cut before the content reached the
// disk). Nobody will ever unlock it.
constexpr qint64 kUnwrittenLockGraceMs = 2000;

bool leftUnwritten(const QLockFile& lock, const QString& path) {
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock.getLockInfo(&pid, &host, &app))
        return false;
    const QFileInfo info(path);
    return info.exists() && info.lastModified().msecsTo(QDateTime::currentDateTime()) > kUnwrittenLockGraceMs;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& dataFolder)
    : m_path(dataFolder + QLatin1Char('/') + kDataFolderLockFile), m_lock(m_path) {
    // A lock is stale only when the process that wrote it has ended, never
    // because it is old: a program may run for weeks.
    m_lock.setStaleLockTime(0);
    bool held = m_lock.tryLock(0);
    if (!held && m_lock.error() == QLockFile::LockFailedError && leftUnwritten(m_lock, m_path)) {
        qCWarning(lcStore) << "taking over the lock file" << m_path << "that its program never wrote";
        held = m_lock.removeStaleLockFile() && m_lock.tryLock(0);
    }
    if (held) {
        m_state = State::Held;
        return;
    }
    m_state = m_lock.error() == QLockFile::LockFailedError ? State::HeldElsewhere : State::Unavailable;
    if (m_state == State::Unavailable)
        qCWarning(lcStore) << "cannot make the lock file" << m_path << "- starting without it";
}

} // namespace tolva
