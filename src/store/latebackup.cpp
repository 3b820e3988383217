#include "store/latebackup.h"

#include "store/earlycopy.h"
#include "store/keepbackup.h"
#include "store/storelog.h"

namespace tolva {

LateBackup::LateBackup(StartupPaths paths, StartupFileOps& ops) : m_paths(std::move(paths)), m_ops(ops) {}

LateBackup::~LateBackup() {
    finish();
}

void LateBackup::begin() {
    if (m_begun)
        return;
    m_begun = true;
    m_copy = EarlyCopy::start(m_paths.database, m_paths.temp, m_ops);
}

bool LateBackup::ready() const {
    return m_done || (m_begun && (!m_copy || m_copy->finished()));
}

std::optional<QString> LateBackup::finish() {
    if (m_done)
        return m_failure;
    begin();
    m_done = true;
    m_failure = putInPlace();
    m_copy.reset();
    noteBackupRefresh(m_paths.folder, m_failure);
    return m_failure;
}

void LateBackup::finishOrGiveUp() {
    if (m_done)
        return;
    if (ready()) {
        finish();
        return;
    }
    m_done = true;
    m_failure = QStringLiteral("The copy was given up when the program ended.");
    if (!m_copy) // never begun: nothing was written
        return;
    m_copy->stop();
    m_copy->wait();
    m_copy.reset();
    clearFile(m_paths.temp, m_ops);
    qCInfo(lcStore) << "the backup's copy was given up at the end; the next start makes it";
}

std::optional<QString> LateBackup::putInPlace() {
    // No copy began: the file changed since the start (or rosttemp.mdb came
    // back), so that it is no longer one a page copy serves.
    if (!m_copy)
        return QStringLiteral("The copy rosttemp.mdb was not made: roster.mdb changed since the start.");
    const EarlyCopy::Outcome& outcome = m_copy->wait();
    // Whatever stands at rosttemp.mdb now is this copy's own: nothing stood
    // there when it began.
    if (!outcome.made) {
        clearFile(m_paths.temp, m_ops);
        return QStringLiteral("The copy rosttemp.mdb cannot be written (%1).").arg(outcome.failure);
    }
    if (outcome.findings.check != QLatin1String("ok") || outcome.findings.people != outcome.sourcePeople) {
        qCWarning(lcStore) << "the copy fails its check:" << outcome.findings.check << "with"
                           << outcome.findings.people << "people of" << outcome.sourcePeople;
        clearFile(m_paths.temp, m_ops);
        return QStringLiteral("The copy rosttemp.mdb does not match roster.mdb.");
    }
    // A repair since the start (none is made while the program runs, but a
    // marker may have come with a moved folder) keeps the old backup.
    if (backupMarkedToKeep(m_paths.folder)) {
        clearFile(m_paths.temp, m_ops);
        return QStringLiteral("The backup from before the repair is kept until the next start.");
    }
    // The old backup's journal, should a crash have left one, would be taken
    // for the journal of the copy that comes in under its name.
    if (!clearCompanions(m_paths.backup, m_ops) || !m_ops.replace(m_paths.temp, m_paths.backup)) {
        clearFile(m_paths.temp, m_ops);
        return QStringLiteral("rosttemp.mdb cannot take the place of rostback.mdb.");
    }
    qCInfo(lcStore).noquote() << "rostback.mdb made by a page copy after the window showed (" +
                                     outcome.plan.basis + ")";
    return std::nullopt;
}

} // namespace tolva
