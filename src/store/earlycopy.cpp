#include "store/earlycopy.h"

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/peopledb.h"
#include "store/storelog.h"

#include <QFileInfo>

namespace tolva {

std::unique_ptr<EarlyCopy> EarlyCopy::start(const QString& database, const QString& temp,
                                            StartupFileOps& ops) {
    const std::optional<FileState> source = fileStateOf(database);
    if (!source || ops.exists(temp) || QFileInfo(temp).isSymLink())
        return nullptr;
    const CopyPlan plan = planCopy(database);
    if (plan.method != CopyMethod::PageCopy)
        return nullptr;
    return std::unique_ptr<EarlyCopy>(new EarlyCopy(database, temp, plan, *source, ops));
}

EarlyCopy::EarlyCopy(QString database, QString temp, CopyPlan plan, FileState source, StartupFileOps& ops)
    : m_database(std::move(database)), m_temp(std::move(temp)), m_ops(ops) {
    m_outcome.plan = std::move(plan);
    m_outcome.source = source;
    m_thread = std::thread([this] { make(); });
}

EarlyCopy::~EarlyCopy() {
    wait();
}

const EarlyCopy::Outcome& EarlyCopy::wait() {
    if (m_thread.joinable())
        m_thread.join();
    return m_outcome;
}

void EarlyCopy::make() {
    db::setThreadStopFlag(&m_stop);
    try {
        m_outcome.findings = writeCopy(m_database, m_temp, m_outcome.plan, m_ops, [this] {
            // A commit by another program between the look at the file in
            // start() and the end of the copy's read would make a copy of a
            // later state than the one noted; the state it left is still
            // there to see. Looked at as soon as the pages are read: a
            // commit while the copy is checked leaves the copy as it was.
            // The people counted in between are the copied file's.
            m_outcome.sourcePeople = countPeopleAnew(m_database);
            const std::optional<FileState> after = fileStateOf(m_database);
            if (!after || *after != m_outcome.source)
                m_outcome.failure = QStringLiteral("roster.mdb changed while it was copied");
        });
        m_outcome.made = m_outcome.failure.isEmpty();
    } catch (const Error& e) {
        m_outcome.failure = e.message();
    }
    m_finished.store(true, std::memory_order_release);
}

bool EarlyCopy::madeFrom(const QString& database, const CopyPlan& plan) const {
    const std::optional<FileState> now = fileStateOf(database);
    return database == m_database && plan.method == m_outcome.plan.method &&
           plan.pageCopiesAfter == m_outcome.plan.pageCopiesAfter && now && *now == m_outcome.source;
}

bool EarlyCopy::serves(const QString& database, const CopyPlan& plan) {
    const Outcome& outcome = wait();
    if (!outcome.made) {
        qCInfo(lcStore).noquote() << "the copy made while the file was checked is not used:"
                                  << outcome.failure;
        return false;
    }
    const bool same = madeFrom(database, plan);
    if (!same)
        qCInfo(lcStore) << "the copy made while the file was checked is not used: roster.mdb changed since";
    return same;
}

} // namespace tolva
