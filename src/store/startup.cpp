#include "store/startup.h"

#include "base/error.h"
#include "base/prompter.h"
#include "store/backupstreak.h"
#include "store/copymethod.h"
#include "store/earlycopy.h"
#include "store/engine/connection.h"
#include "store/filestate.h"
#include "store/keepbackup.h"
#include "store/keywordindex.h"
#include "store/latebackup.h"
#include "store/nameorderindex.h"
#include "store/peopledb.h"
#include "store/plainindexes.h"
#include "store/storelog.h"
#include "store/usermessages.h"

#include <QDir>
#include <QFileInfo>

namespace tolva {

StartupPaths StartupPaths::forFolder(const QString& dataFolder) {
    const QString prefix = dataFolder + QLatin1Char('/');
    return {dataFolder, prefix + people::kDatabaseFile, prefix + people::kTempFile,
            prefix + people::kBackupFile, prefix + QStringLiteral("rostrepair.mdb")};
}

StartupSequence::StartupSequence(QString programFolder, Hooks hooks, StartupFileOps* ops)
    : m_programFolder(std::move(programFolder)), m_hooks(std::move(hooks)),
      m_ops(ops ? ops : &plainFileOps()) {}

StartupSequence::~StartupSequence() = default;

std::unique_ptr<LateBackup> StartupSequence::takeLateBackup() {
    return std::move(m_lateBackup);
}

void StartupSequence::dropEarlyCopy(const StartupPaths& paths) {
    if (!m_earlyCopy)
        return;
    m_earlyCopy->wait();
    // Nothing stood at rosttemp.mdb when the copy began: what stands there
    // now is the copy's own.
    clearFile(paths.temp, *m_ops);
    m_earlyCopy.reset();
}

void StartupSequence::refBar(int per) {
    if (m_hooks.refBar)
        m_hooks.refBar(per);
}

void StartupSequence::processEvents() {
    if (m_hooks.processEvents)
        m_hooks.processEvents();
}

void StartupSequence::fallBackFromMissingFolder(Settings& settings) {
    // An installed copy whose data folder was removed starts in its first
    // data folder again, never in its settings folder, and says so once:
    // the settings are written with the folder it uses now.
    if (m_defaultDataFolder.isEmpty() || settings.dataFolder == m_defaultDataFolder ||
        QFileInfo(settings.dataFolder).isDir() || !QFileInfo(m_defaultDataFolder).isDir())
        return;
    prompter().message(QStringLiteral("The data folder %1 was not found.").arg(settings.dataFolder) +
                       QLatin1Char('\r') + QStringLiteral("Tolva uses %1.").arg(m_defaultDataFolder));
    settings.dataFolder = m_defaultDataFolder;
    try {
        SaveSettings(settings, m_programFolder);
    } catch (const Error& e) {
        // Told again at the next start; this run works in the folder all the same.
        qCWarning(lcStore) << "settings not written after the data folder fell back:" << e.message();
    }
}

std::optional<Settings> StartupSequence::run() {
    refBar(2);
    std::optional<Settings> settings = LoadSettings(m_programFolder, m_defaultDataFolder);
    if (!settings)
        return std::nullopt;
    fallBackFromMissingFolder(*settings);

    const StartupPaths paths = StartupPaths::forFolder(settings->dataFolder);
    if (!lockFolder(paths.folder))
        return std::nullopt;
    processEvents();
    refBar(20);

    // The check of the database loop and the page copy the rotation will
    // most likely use read the same file side by side.
    // A start that leaves its backup until the windows show copies nothing
    // now: the check has the disk to itself.
    if (!m_backupAfterWindow)
        m_earlyCopy = EarlyCopy::start(paths.database, paths.temp, *m_ops);
    if (!ensureDatabase(paths)) {
        m_lock.reset();
        return std::nullopt;
    }
    if (!m_inUse) {
        try {
            if (restoreStoredQueries(paths.database))
                qCWarning(lcStore) << "stored queries written again in" << paths.database;
        } catch (const Error& e) {
            // The people are sound; only the keyword searches will report it.
            qCWarning(lcStore) << "stored queries cannot be written again:" << e.message();
        }
        people::ensureNameOrderIndex(paths.database);
        people::ensurePlainIndexes(paths.database); // an import cut short may have set them aside
        ensureKeywordIndex(paths.database);
    }
    refBar(40);

    std::optional<QString> failure;
    if (!m_backupKept && (m_lateBackup = backupLater(paths))) {
        refBar(80);
        return settings;
    }
    if (m_backupKept) {
        // After a failed restore the backup is the only copy of the people: a
        // rotation would delete it, so it is left alone this time.
        failure =
            QStringLiteral("The auto-backup rostback.mdb could not be restored, so it is kept as it is.");
        processEvents();
    } else {
        failure = compactAndRotate(paths);
    }
    if (m_inUse) {
        prompter().message(fileInUseMessage(paths.database));
        m_lock.reset();
        return std::nullopt;
    }
    // The rotation has put the early copy in place or removed it, or kept it
    // as the one copy that holds the people when a rename failed.
    m_earlyCopy.reset();
    noteBackupRefresh(paths.folder, failure);
    refBar(80);
    return settings;
}

bool StartupSequence::lockFolder(const QString& dataFolder) {
    m_lock = std::make_unique<DataFolderLock>(dataFolder);
    if (m_lock->state() != DataFolderLock::State::HeldElsewhere)
        return true;
    m_lock.reset();
    qCWarning(lcStore) << "another Tolva holds" << dataFolder;
    prompter().message(alreadyRunningMessage(dataFolder));
    return false;
}

std::unique_ptr<LateBackup> StartupSequence::backupLater(const StartupPaths& paths) {
    // Only a page copy can wait: a compaction must take roster.mdb's place
    // before the windows open it, after a repair the rotation keeps the old
    // backup, and a file left at rosttemp.mdb is the rotation's to judge.
    if (!m_backupAfterWindow || backupMarkedToKeep(paths.folder) || m_ops->exists(paths.temp) ||
        !fileStateOf(paths.database) || planCopy(paths.database).method != CopyMethod::PageCopy)
        return nullptr;
    // Another program writing to the file ends the start as the rotation
    // would; a file that cannot be locked for writing is rotated as before.
    try {
        db::Connection probe(paths.database, db::Connection::Mode::ReadWrite);
        probe.exec(QStringLiteral("BEGIN IMMEDIATE"));
        probe.exec(QStringLiteral("ROLLBACK"));
    } catch (const Error& e) {
        qCInfo(lcStore) << "the backup is rotated now:" << e.message();
        return nullptr;
    }
    return std::make_unique<LateBackup>(paths, *m_ops);
}

void noteBackupRefresh(const QString& dataFolder, const std::optional<QString>& failure) {
    if (!failure) {
        recordRefreshedBackup(dataFolder);
        return;
    }
    qCWarning(lcStore) << "the backup was not refreshed:" << *failure;
    // One failed start is no news (a file briefly in use, say); a backup
    // that stays old start after start is, and the user is told once.
    if (recordMissedBackup(dataFolder, *failure) == kMissedBackupsBeforeTelling)
        prompter().message(QStringLiteral("The automatic backup could not be refreshed") + QLatin1Char('\r') +
                           *failure + QLatin1Char('\r') +
                           QStringLiteral("Make room on the disk or make the data folder writable; Tolva "
                                          "tries again at the next start"));
}

} // namespace tolva
