#include "store/startup.h"

#include "base/prompter.h"
#include "store/dbfiles.h"
#include "store/engine/database.h"
#include "store/peopledb.h"

#include <QFile>

namespace tolva {
namespace {

const QString kRestoreMessage = QStringLiteral("Data file missing or damaged") + QLatin1Char('\r') +
                                QStringLiteral("About to restore from auto-backup");

// True when copy is a sound database that holds as many people as the
// original: only then may the rotation put it in the original's place.
bool copyMatches(const QString& original, const QString& copy) {
    try {
        {
            auto database = db::Database::open(copy, false, true);
            if (database->quickCheck() != QLatin1String("ok"))
                return false;
        }
        return CountPeople(copy) == CountPeople(original);
    } catch (...) {
        return false;
    }
}

} // namespace

bool StartupFileOps::exists(const QString& path) {
    return FileExists(path);
}

bool StartupFileOps::remove(const QString& path) {
    return QFile::remove(path);
}

bool StartupFileOps::rename(const QString& from, const QString& to) {
    // QFile::rename never replaces an existing file, which is what every
    // caller here relies on.
    return QFile::rename(from, to);
}

bool StartupFileOps::compact(const QString& from, const QString& to) {
    try {
        db::Database::compact(from, to);
        return true;
    } catch (...) {
        return false;
    }
}

StartupPaths StartupPaths::forFolder(const QString& dataFolder) {
    const QString prefix = dataFolder + QLatin1Char('/');
    return {prefix + people::kDatabaseFile, prefix + people::kTempFile, prefix + people::kBackupFile};
}

StartupSequence::StartupSequence(QString programFolder, Hooks hooks, StartupFileOps* ops)
    : m_programFolder(std::move(programFolder)), m_hooks(std::move(hooks)), m_ops(ops ? ops : &m_defaultOps) {
}

void StartupSequence::refBar(int per) {
    if (m_hooks.refBar)
        m_hooks.refBar(per);
}

void StartupSequence::processEvents() {
    if (m_hooks.processEvents)
        m_hooks.processEvents();
}

std::optional<Settings> StartupSequence::run() {
    refBar(2);
    std::optional<Settings> settings = LoadSettings(m_programFolder, m_defaultDataFolder);
    if (!settings)
        return std::nullopt;

    const StartupPaths paths = StartupPaths::forFolder(settings->dataFolder);
    processEvents();
    refBar(20);

    if (!ensureDatabase(paths))
        return std::nullopt;
    refBar(40);

    // After a failed restore the backup is the only copy of the people: a
    // rotation would delete it, so it is left alone this time.
    if (!m_backupKept)
        compactAndRotate(paths);
    else
        processEvents();
    refBar(80);
    return settings;
}

bool StartupSequence::ensureDatabase(const StartupPaths& paths) {
    const std::function<void(int)> bar = [this](int per) { refBar(per); };
    bool restoreTried = false;
    for (;;) {
        DatabaseCheck check;
        if (check.FileOK(paths.database)) {
            m_repaired = check.repaired();
            refBar(30);
            return true;
        }
        // Each restore uses the backup up, so a second failure builds anew.
        if (restoreTried || !m_ops->exists(paths.backup))
            return CreateFile(paths.database, bar);

        prompter().message(kRestoreMessage);
        restoreTried = true;
        if (!restoreBackup(paths)) {
            m_backupKept = true;
            prompter().message(QStringLiteral("Auto-backup could not be restored") + QLatin1Char('\r') +
                               QStringLiteral("It is kept as ") + paths.backup);
            return CreateFile(paths.database, bar);
        }
    }
}

bool StartupSequence::restoreBackup(const StartupPaths& paths) {
    if (m_ops->exists(paths.database)) {
        // The damaged file is kept under a new name, with its journal, so
        // that nothing of it is lost and nothing of it is played back into
        // the restored file.
        const QString aside =
            setAsideName(paths.database, QStringLiteral("damaged"), [this](const QString& p) {
                return m_ops->exists(p) || m_ops->exists(p + QStringLiteral("-journal"));
            });
        QStringList movedCompanions;
        bool companionsMoved = true;
        for (const QString& suffix : companionSuffixes()) {
            if (!m_ops->exists(paths.database + suffix))
                continue;
            if (!m_ops->rename(paths.database + suffix, aside + suffix)) {
                companionsMoved = false;
                break;
            }
            movedCompanions << suffix;
        }
        if (!companionsMoved || !m_ops->rename(paths.database, aside)) {
            for (const QString& suffix : movedCompanions)
                m_ops->rename(aside + suffix, paths.database + suffix);
            return false;
        }
    } else if (!clearCompanions(paths.database)) {
        // A journal whose database is gone would be played into the backup.
        return false;
    }
    return m_ops->rename(paths.backup, paths.database);
}

bool StartupSequence::clearCompanions(const QString& path) {
    for (const QString& suffix : companionSuffixes())
        if (m_ops->exists(path + suffix) && !m_ops->remove(path + suffix))
            return false;
    return true;
}

bool StartupSequence::clearFile(const QString& path) {
    if (m_ops->exists(path) && !m_ops->remove(path))
        return false;
    return clearCompanions(path);
}

bool StartupSequence::removeOrKeepBackup(const StartupPaths& paths) {
    if (!m_repaired || !m_ops->exists(paths.backup))
        return clearFile(paths.backup);
    // A repair may have dropped people the backup still holds, so the backup
    // is kept under a new name instead of being removed.
    const QString kept = setAsideName(paths.backup, QStringLiteral("before-repair"),
                                      [this](const QString& p) { return m_ops->exists(p); });
    return clearCompanions(paths.backup) && m_ops->rename(paths.backup, kept);
}

void StartupSequence::compactAndRotate(const StartupPaths& paths) {
    rotate(paths);
    processEvents();
}

bool StartupSequence::rotate(const StartupPaths& paths) {
    // A copy left by an interrupted start would make the compaction fail.
    if (!clearFile(paths.temp))
        return false;
    if (!m_ops->compact(paths.database, paths.temp) || !copyMatches(paths.database, paths.temp)) {
        clearFile(paths.temp);
        return false;
    }
    refBar(50);

    if (!removeOrKeepBackup(paths)) {
        clearFile(paths.temp);
        return false;
    }
    refBar(60);

    // The database read cleanly twice above, so whatever journal is still
    // beside it holds nothing to play back; left there, it would be taken
    // for the journal of the copy that comes in under the same name.
    if (!clearCompanions(paths.database) || !m_ops->rename(paths.database, paths.backup)) {
        clearFile(paths.temp);
        return false;
    }
    refBar(65);

    if (!m_ops->rename(paths.temp, paths.database)) {
        // Put the database back; should even that fail, the backup and the
        // copy both still hold every person, and the next start restores.
        if (m_ops->rename(paths.backup, paths.database))
            clearFile(paths.temp);
        return false;
    }
    return true;
}

} // namespace tolva
