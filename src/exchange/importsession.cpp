#include "exchange/importsession.h"

#include "base/prompter.h"
#include "store/engine/connection.h"
#include "store/engine/textindex.h"
#include "store/keywordindex.h"

namespace tolva::exchange {

Q_LOGGING_CATEGORY(lcImport, "tolva.exchange.import")

bool askAbortImport(const QString& progressText) {
    return prompter().askYesNo(QStringLiteral("Error loading at ") + progressText +
                                   QStringLiteral("\rAbort the import?"),
                               QStringLiteral("IMPORT ERROR"));
}

ImportSession::ImportSession(db::Database& db, db::Recordset& data, ImportHooks hooks)
    : m_db(db), m_data(data), m_hooks(std::move(hooks)) {
    m_sinceShown.start();
    try {
        if (db::trustedTextIndex(m_db.connection())) {
            // Building the index again reads every person once; keeping it
            // costs each added one several times that.
            const qint64 people =
                m_db.connection().scalar(QStringLiteral("SELECT count(*) FROM Data")).toLongLong();
            m_setAsideAfter = people / 10 + 1000;
        }
    } catch (const Error& e) {
        qCWarning(lcImport) << "the keyword index cannot be looked at:" << e.message();
    }
}

ImportSession::~ImportSession() {
    m_batch.reset();
    restoreKeywordIndex();
}

void ImportSession::setKeywordIndexAsideWhenLarge() {
    if (m_indexAside || m_setAsideAfter < 0 || m_stored <= m_setAsideAfter || !m_batch)
        return;
    try {
        // In the open batch: the index goes with the people it commits.
        db::dropTextIndex(m_db.connection());
        m_indexAside = true;
        qCInfo(lcImport) << "keyword index set aside after" << m_stored << "people";
    } catch (const Error& e) {
        m_setAsideAfter = -1; // kept, and kept in step, as it is
        qCWarning(lcImport) << "the keyword index cannot be set aside:" << e.message();
    }
}

void ImportSession::restoreKeywordIndex() {
    if (!m_indexAside)
        return;
    m_indexAside = false;
    if (!m_db.connection().inTransaction() && addKeywordIndex(m_db))
        qCInfo(lcImport) << "keyword index built again after the import";
}

void ImportSession::beginBatchIfNone() {
    if (!m_batch) {
        m_batch.emplace(m_db, db::Transaction::Lock::Immediate);
        m_sinceCommit.start();
    }
}

void ImportSession::commitWhenDue() {
    if (m_sinceCommit.elapsed() >= m_hooks.batchMs)
        commit();
}

qint64 ImportSession::store(const PersonSlots& person, Fill fill) {
    beginBatchIfNone();
    m_data.addNew();
    try {
        const qint64 id = m_data.value(people::ID).toLongLong();
        for (int f = people::PREFIX; f < people::FieldCount; ++f)
            if (fill == Fill::Every || !person[size_t(f)].isEmpty() ||
                (fill == Fill::FilledAndName && f == people::LAST_NAME))
                m_data.setValue(f, person[size_t(f)]);
        m_data.update();
        ++m_stored;
        ++m_inBatch;
        ++m_changesInBatch;
        setKeywordIndexAsideWhenLarge();
        commitWhenDue();
        return id;
    } catch (const Error&) {
        m_data.cancelUpdate();
        throw;
    }
}

void ImportSession::commit() {
    if (!m_batch)
        return;
    try {
        m_batch->commit();
    } catch (const Error&) {
        m_stored -= m_inBatch; // the engine rolled the batch back
        m_inBatch = 0;
        m_changesInBatch = 0;
        m_batch.reset();
        throw;
    }
    m_batch.reset();
    const bool any = m_changesInBatch > 0;
    m_inBatch = 0;
    m_changesInBatch = 0;
    if (any && m_hooks.committed)
        m_hooks.committed(m_stored);
}

void ImportSession::setProgressText(const QString& text) {
    m_progressText = text;
    m_progressShown = false;
    if (m_sinceShown.elapsed() >= kProgressMs)
        showProgressNow();
}

void ImportSession::showProgressNow() {
    if (!m_progressShown && m_hooks.showProgress)
        m_hooks.showProgress(m_progressText);
    m_progressShown = true;
    m_sinceShown.restart();
}

bool ImportSession::goOnAfter(const Error& e) {
    qCInfo(lcImport) << "import error after" << m_progressText << ":" << e.message();
    try {
        commit();
    } catch (const Error& failed) {
        // The batch is gone; the question still lets the user decide.
        qCWarning(lcImport) << "commit before the error question failed:" << failed.message();
    }
    showProgressNow();
    return !askAbortImport(m_progressText);
}

void ImportSession::finish() {
    commit();
    restoreKeywordIndex();
    showProgressNow();
}

} // namespace tolva::exchange
