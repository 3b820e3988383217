/*
 * Stores people through a record set inside a running transaction, which is committed once it is
 * old enough, before a question and at the end. Each person waits in m_pending until its batch is
 * committed, so that after a failed commit the same people can be stored again, under new IDs if
 * need be. When many have been added, the indexes are dropped within the open batch and built
 * again after the last commit. A value that does not fit or a failed commit leads to a question
 * that ends or continues the import. Callers need finish() for the last batch, as destruction
 * rolls an open one back.
 */
#include "exchange/importsession.h"

#include "base/characters.h"
#include "base/prompter.h"
#include "exchange/fieldfit.h"
#include "store/engine/connection.h"
#include "store/engine/textindex.h"
#include "store/keywordindex.h"
#include "store/plainindexes.h"

#include <span>

namespace tolva::exchange {

Q_LOGGING_CATEGORY(lcImport, "tolva.exchange")

bool askAbortImport(const QString& progressText) {
    return prompter().askYesNo(QStringLiteral("Error loading at ") + progressText +
                                   QStringLiteral("\rAbort the import?"),
                               QStringLiteral("IMPORT ERROR"));
}

ImportSession::ImportSession(db::Database& db, db::Recordset& data, ImportHooks hooks)
    : m_db(db), m_data(data), m_hooks(std::move(hooks)) {
    m_sinceShown.start();
    // If a query here raises, both limits stay at -1 and the import runs with its indexes kept in
    // step.
    try {
        const qint64 people =
            m_db.connection().scalar(QStringLiteral("SELECT count(*) FROM Data")).toLongLong();
        // Building an index again reads every person once; keeping it costs
        // each added one several times that.
        if (db::trustedTextIndex(m_db.connection()))
            m_setAsideAfter = people / 10 + 1000;
        // With 50,000 people in the file this limit is 15,000 and the keyword index's is 6,000, so
        // the keyword index, where there is one, goes first.
        m_plainAsideAfter = kPlainAsideAfter + people / 10;
    } catch (const Error& e) {
        qCWarning(lcImport) << "the indexes cannot be looked at:" << e.message();
    }
}

ImportSession::~ImportSession() {
    // Has to come first: neither index is built again while a transaction is open.
    m_batch.reset();
    // An exception leaving a destructor would end the program, so a failed build is only logged.
    try {
        restorePlainIndexes();
    } catch (const Error& e) {
        qCWarning(lcImport) << "the indexes cannot be built again; the next start builds them:"
                            << e.message();
    }
    restoreKeywordIndex();
    restoreCache();
}

void ImportSession::setPlainIndexesAsideWhenLarge() {
    if (m_plainAside || m_plainAsideAfter < 0 || m_stored <= m_plainAsideAfter || !m_batch)
        return;
    // The flag is set only after the nested transaction has committed, so a drop that fails is not
    // taken for one that worked. useSmallCache() catches its own errors and cannot lead to the
    // handler below.
    try {
        // In the open batch: the drop goes with the people it commits.
        db::Transaction attempt(m_db);
        people::dropPlainIndexes(m_db.connection());
        attempt.commit();
        m_plainAside = true;
        qCInfo(lcImport) << "plain indexes set aside after" << m_stored << "people";
        useSmallCache();
    } catch (const Error& e) {
        m_plainAsideAfter = -1; // kept in step as they are
        qCWarning(lcImport) << "the plain indexes cannot be set aside:" << e.message();
    }
}

void ImportSession::restorePlainIndexes() {
    if (!m_plainAside || m_db.connection().inTransaction())
        return;
    if (m_hooks.showProgress)
        m_hooks.showProgress(QStringLiteral("Building the indexes"));
    m_progressShown = false; // the last name is shown again after
    people::restorePlainIndexes(m_db);
    // Cleared only after the build has worked: when it raises out of finish(), the destructor
    // tries once more.
    m_plainAside = false;
    qCInfo(lcImport) << "plain indexes built again after the import";
}

void ImportSession::useSmallCache() {
    if (m_cacheBefore)
        return;
    // The old size is kept only once the new one is set, so restoreCache() has nothing to undo
    // after a failure. SQLite reads a negative cache_size as KiB: importFile's -65536 is
    // remembered while -8192 applies.
    try {
        db::Connection& conn = m_db.connection();
        const qint64 before = conn.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();
        conn.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kAsideCacheKb));
        m_cacheBefore = before;
    } catch (const Error& e) {
        qCWarning(lcImport) << "the page cache keeps its size:" << e.message();
    }
}

void ImportSession::restoreCache() {
    if (!m_cacheBefore)
        return;
    try {
        m_db.connection().exec(
            QStringLiteral("PRAGMA cache_size = %1").arg(*std::exchange(m_cacheBefore, {})));
    } catch (const Error& e) {
        qCWarning(lcImport) << "the page cache keeps its small size:" << e.message();
    }
}

void ImportSession::setKeywordIndexAsideWhenLarge() {
    // With a limit of 6,000 the drop comes with the 6,001st person. Without an open batch, as just
    // after a question has committed it, the drop waits for the next person.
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
    // Cleared before the build, unlike the flag of the plain indexes, so the destructor does not
    // repeat a build that finish() has already tried.
    m_indexAside = false;
    if (!m_db.connection().inTransaction() && addKeywordIndex(m_db))
        qCInfo(lcImport) << "keyword index built again after the import";
}

void ImportSession::beginBatchIfNone() {
    if (!m_batch) {
        // Takes SQLite's write lock at the start, so another writer is met here, before a row has
        // been added.
        m_batch.emplace(m_db, db::Transaction::Lock::Immediate);
        m_sinceCommit.start();
    }
}

void ImportSession::commitWhenDue() {
    // Looked at only after a person or a change, as no timer runs: a batch can outlast batchMs by
    // the length of one step.
    if (m_sinceCommit.elapsed() >= m_hooks.batchMs)
        commit();
}

qint64 ImportSession::addRow(const PersonSlots& person, Fill fill, QList<Error>* leftOut) {
    m_data.addNew();
    try {
        const qint64 id = m_data.value(people::ID).toLongLong();
        // Starts after slot 0, since the ID comes from the database.
        for (int f = people::PREFIX; f < people::FieldCount; ++f) {
            const QString& value = person[size_t(f)];
            if (!(fill == Fill::Every || !value.isEmpty() ||
                  (fill == Fill::FilledAndName && f == people::LAST_NAME)))
                continue;
            // Checked here rather than left to update(), which would refuse
            // the whole row for one value.
            if (!fitsField(people::Field(f), value)) {
                // Null when a batch is stored again: the value was already reported the first
                // time, so it is skipped silently.
                if (leftOut)
                    *leftOut << Error(
                        Error::Code::FieldTooLong,
                        QStringLiteral("%1 is %2 characters long, %3 at most: \"%4\" was left out.")
                            .arg(people::fieldName(people::Field(f)))
                            .arg(characterCount(value))
                            .arg(people::personField(people::Field(f)).width)
                            .arg(value));
                continue;
            }
            try {
                m_data.setValue(f, value);
            } catch (const Error& e) {
                if (!leftOut)
                    throw;
                *leftOut << Error(e.code(),
                                  QStringLiteral("%1: \"%2\" was left out: %3")
                                      .arg(people::fieldName(people::Field(f)), value, e.message()));
            }
        }
        m_data.update();
        return id;
    } catch (const Error&) {
        // Ends the unfinished addNew(), so the record set can take the next person.
        m_data.cancelUpdate();
        throw;
    }
}

qint64 ImportSession::store(const PersonSlots& person, Fill fill, const std::optional<QString>& text) {
    const QString progressText = text.value_or(m_progressText);
    beginBatchIfNone();
    QList<Error> leftOut;
    const qint64 id = addRow(person, fill, &leftOut);
    ++m_read;
    ++m_stored;
    ++m_inBatch;
    ++m_changesInBatch;
    // Queued and counted before any question, because goOnAfter() commits and a failed commit
    // stores again only what is in m_pending. Without a text of its own the person carries the
    // previous one until setProgressText() replaces it.
    m_pending.push_back({person, fill, id, progressText});
    m_textToCome = !text;
    for (const Error& e : leftOut) {
        // The question names the person stored before this one, as it would
        // had it come while the value was set.
        if (!goOnAfter(e, m_read)) {
            m_abandoned = true;
            if (text)
                setProgressText(*text);
            // The person itself stays stored; -1 only tells the caller to stop.
            return -1;
        }
    }
    if (text)
        setProgressText(*text);
    setKeywordIndexAsideWhenLarge();
    setPlainIndexesAsideWhenLarge();
    try {
        // Asked about here rather than raised, since an error from store() means a refused row,
        // while this person has been handled by commit().
        commitWhenDue();
    } catch (const Error& e) {
        if (!goOnAfter(e, m_read)) {
            m_abandoned = true;
            return -1;
        }
    }
    return idNow(id);
}

void ImportSession::commit() {
    if (!m_batch)
        return;
    try {
        m_batch->commit();
    } catch (const Error& failed) {
        // The engine rolled the batch back.
        m_batch.reset();
        // With 100 stored and 12 of them in the batch this falls to 88, and storeBatchAgain()
        // counts up again each person it saves.
        m_stored -= m_inBatch;
        m_inBatch = 0;
        m_changesInBatch = 0;
        m_indexAside = false; // its drop went with the batch
        m_plainAside = false;
        qCWarning(lcImport) << "a commit failed after" << m_committedText << ":" << failed.message()
                            << "- its" << m_pending.size() << "people are stored again";
        storeBatchAgain(std::exchange(m_pending, {}));
        throw;
    }
    m_batch.reset();
    // Read before the counters are cleared; a batch without changes is not announced.
    const bool any = m_changesInBatch > 0;
    m_inBatch = 0;
    m_changesInBatch = 0;
    if (!m_pending.empty())
        m_committedText = m_pending.back().progressText;
    m_pending.clear();
    if (any && m_hooks.committed)
        m_hooks.committed(m_stored);
}

void ImportSession::storeBatchAgain(std::vector<Pending> batch) {
    const auto storeAll = [&](std::span<Pending> people) {
        db::Transaction again(m_db, db::Transaction::Lock::Immediate);
        std::vector<qint64> ids;
        for (const Pending& p : people)
            ids.push_back(addRow(p.person, p.fill, nullptr));
        again.commit();
        // Counts and IDs change only after the commit, so a failed try leaves nothing to undo
        // before the people are tried singly.
        for (size_t i = 0; i < people.size(); ++i) {
            if (ids[i] != people[i].id)
                m_movedIds.insert(people[i].id, ids[i]);
            ++m_stored;
            m_committedText = people[i].progressText;
        }
    };
    try {
        storeAll(batch);
    } catch (const Error& e) {
        qCWarning(lcImport) << "the batch could not be stored again at once:" << e.message();
        // One transaction each, so a row that is refused again costs only itself. If A and B are
        // saved and C is not, C's ID maps to -1 and the progress text becomes B's.
        for (Pending& p : batch) {
            try {
                storeAll(std::span<Pending>(&p, 1));
            } catch (const Error& lost) {
                m_movedIds.insert(p.id, -1);
                qCWarning(lcImport) << "not stored:" << p.progressText << ":" << lost.message();
            }
        }
    }
    m_progressText = m_committedText;
    m_progressShown = false;
    if (m_hooks.committed)
        m_hooks.committed(m_stored);
}

void ImportSession::setProgressText(const QString& text) {
    if (std::exchange(m_textToCome, false)) {
        // The person stored last, in the open batch or committed already.
        if (!m_pending.empty())
            m_pending.back().progressText = text;
        else
            m_committedText = text;
    }
    m_progressText = text;
    m_progressShown = false;
    // A text that comes too soon is kept, and shown by a later call unless a newer one replaces
    // it.
    if (m_sinceShown.elapsed() >= kProgressMs)
        showProgressNow();
}

void ImportSession::showProgressNow() {
    if (!m_progressShown && m_hooks.showProgress)
        m_hooks.showProgress(m_progressText);
    m_progressShown = true;
    m_sinceShown.restart();
}

bool ImportSession::goOnAfter(const Error& e, int place) {
    // Put together before the commit, which on failure sets m_progressText back to the last person
    // saved.
    const QString reason = QStringLiteral("person %1 of the file (after %2): %3")
                               .arg(place < 0 ? m_read + 1 : place)
                               .arg(m_progressText, e.message());
    try {
        // The question may stand for any length of time, so no transaction is held open and no
        // stored person left uncommitted behind it.
        commit();
    } catch (const Error& failed) {
        // Stored again as far as it goes; the question names the last person in the file.
        m_reasons << QStringLiteral("a commit failed: %1").arg(failed.message());
        qCWarning(lcImport) << "commit before the error question failed:" << failed.message();
    }
    m_reasons << reason;
    qCWarning(lcImport).noquote() << reason;
    showProgressNow();
    const bool goOn = !askAbortImport(m_progressText);
    if (goOn)
        ++m_goneOn;
    return goOn;
}

void ImportSession::finish() {
    // When this raises, the indexes and the cache are left to the destructor.
    commit();
    restorePlainIndexes();
    // The keyword index too is built with the small cache.
    restoreKeywordIndex();
    restoreCache();
    showProgressNow();
}

} // namespace tolva::exchange
