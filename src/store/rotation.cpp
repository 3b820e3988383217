// Step 6 of the start-up: the copy into rosttemp.mdb (compacted, or page for
// page when there is little to compact) and the backup rotation, which never
// removes or replaces the only good copy.

#include "store/copymethod.h"
#include "store/earlycopy.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/keepbackup.h"
#include "store/peopledb.h"
#include "store/startup.h"
#include "store/storelog.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tolva {
namespace {

// True when the copy's findings show a sound database that holds as many
// people as the original: only then may the rotation put it in the
// original's place. The same check for either way of making it.
bool copyMatches(const QString& original, const CopyFindings& copy) {
    if (copy.check != QLatin1String("ok")) {
        qCWarning(lcStore) << "the copy fails its check:" << copy.check;
        return false;
    }
    try {
        const int inOriginal = CountPeople(original);
        if (copy.people == inOriginal)
            return true;
        qCWarning(lcStore) << "the copy holds" << copy.people << "people, the data file" << inOriginal;
    } catch (const Error& e) {
        qCWarning(lcStore) << "cannot count the people of the data file:" << e.message();
    }
    return false;
}

// The user's name for the copy, in the reason a backup was not refreshed.
QString copyName(CopyMethod method) {
    return method == CopyMethod::PageCopy ? QStringLiteral("The copy") : QStringLiteral("The compacted copy");
}

// While the rotation works, nobody else may write to the database: a write
// would land in the file that is about to become the backup. Another
// program already writing makes the lock Busy.
std::unique_ptr<db::Connection> lockOutWriters(const QString& database) {
    auto guard = std::make_unique<db::Connection>(database, db::Connection::Mode::ReadWrite);
    guard->exec(QStringLiteral("BEGIN IMMEDIATE"));
    return guard;
}

// The mode bits of `from` on `to`. (QFileInfo's permissions would add what
// the current user may do, which for root is everything.)
void keepModeOf(const QString& from, const QString& to) {
    struct stat st {};
    if (::stat(QFile::encodeName(from).constData(), &st) != 0 ||
        ::chmod(QFile::encodeName(to).constData(), st.st_mode & 07777) != 0)
        qCWarning(lcStore) << "cannot give" << to << "the mode of" << from;
}

} // namespace

std::optional<QString> StartupSequence::compactAndRotate(const StartupPaths& paths) {
    std::optional<QString> failure = rotate(paths);
    processEvents();
    return failure;
}

std::optional<QString> StartupSequence::rotate(const StartupPaths& paths) {
    std::unique_ptr<db::Connection> guard;
    try {
        guard = lockOutWriters(paths.database);
    } catch (const Error& e) {
        if (e.code() == Error::Code::Busy) {
            m_inUse = true;
            dropEarlyCopy(paths);
            return QStringLiteral("roster.mdb is in use by another program.");
        }
        // A read-only file cannot be locked for writing, nor written by anyone.
        qCInfo(lcStore) << "rotating without a write lock:" << e.message();
    }

    const CopyPlan plan = planCopy(paths.database);
    const bool madeEarly = m_earlyCopy && m_earlyCopy->serves(paths.database, plan);
    CopyFindings findings;
    if (madeEarly) {
        findings = m_earlyCopy->wait().findings;
    } else if (std::optional<QString> failure = makeCopy(paths, plan, findings)) {
        return failure;
    }
    if (!copyMatches(paths.database, findings)) {
        clearFile(paths.temp, *m_ops);
        return QStringLiteral("%1 rosttemp.mdb does not match roster.mdb.").arg(copyName(plan.method));
    }
    qCInfo(lcStore).noquote() << "rosttemp.mdb made by" << describe(plan.method)
                              << (madeEarly ? "while the file was checked (" : "(") + plan.basis + ")";
    // The copy takes the database's place: it takes its permissions too, so a
    // file made read-only stays read-only.
    keepModeOf(paths.database, paths.temp);
    refBar(50);

    if (const std::optional<QString> failure = removeOrKeepBackup(paths)) {
        clearFile(paths.temp, *m_ops);
        return failure;
    }
    refBar(60);

    // The database read cleanly twice above, so whatever journal is still
    // beside it holds nothing to play back; left there, it would be taken
    // for the journal of the copy that comes in under the same name.
    if (!clearCompanions(paths.database, *m_ops) || !m_ops->rename(paths.database, paths.backup)) {
        clearFile(paths.temp, *m_ops);
        return QStringLiteral("roster.mdb cannot be renamed to rostback.mdb.");
    }
    refBar(65);

    if (!m_ops->rename(paths.temp, paths.database)) {
        // Put the database back; should even that fail, the backup and the
        // copy both still hold every person, and the next start restores.
        if (m_ops->rename(paths.backup, paths.database))
            clearFile(paths.temp, *m_ops);
        return QStringLiteral("rosttemp.mdb cannot take the place of roster.mdb.");
    }
    return std::nullopt;
}

std::optional<QString> StartupSequence::makeCopy(const StartupPaths& paths, const CopyPlan& plan,
                                                 CopyFindings& findings) {
    // A copy left by an interrupted start (or one made early that cannot
    // serve) would make the compaction fail.
    if (!clearFile(paths.temp, *m_ops))
        return QStringLiteral("rosttemp.mdb, left by an earlier start, cannot be removed.");
    try {
        findings = writeCopy(paths.database, paths.temp, plan, *m_ops);
    } catch (const Error& e) {
        clearFile(paths.temp, *m_ops);
        return QStringLiteral("%1 rosttemp.mdb cannot be written (%2).")
            .arg(copyName(plan.method), e.message());
    }
    return std::nullopt;
}

std::optional<QString> StartupSequence::removeOrKeepBackup(const StartupPaths& paths) {
    if (!backupMarkedToKeep(paths.folder) || !m_ops->exists(paths.backup)) {
        if (!clearFile(paths.backup, *m_ops))
            return QStringLiteral("The old rostback.mdb cannot be removed.");
    } else {
        // A repair may have dropped people the backup still holds, so the
        // backup is kept under a new name instead of being removed.
        const QString kept = setAsideName(paths.backup, QStringLiteral("before-repair"),
                                          [this](const QString& p) { return m_ops->exists(p); });
        if (!clearCompanions(paths.backup, *m_ops) || !m_ops->rename(paths.backup, kept))
            return QStringLiteral("The backup from before the repair cannot be kept as %1.")
                .arg(QFileInfo(kept).fileName());
        qCInfo(lcStore) << "backup from before the repair kept as" << kept;
    }
    // Only now is the marker's work done; should it stay, the next start
    // keeps one backup more than it needs, which loses nothing.
    if (!clearBackupToKeep(paths.folder))
        qCWarning(lcStore) << "cannot remove the marker" << kKeepBackupMarkerFile;
    return std::nullopt;
}

} // namespace tolva
