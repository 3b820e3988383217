#pragma once

#include "base/error.h"
#include "store/engine/database.h"
#include "store/engine/transaction.h"
#include "store/personfields.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tolva::exchange {

// Import failures the user is not told the details of: which field, which
// value and what the engine said, with the person's place in the file.
Q_DECLARE_LOGGING_CATEGORY(lcImport)

// One person's values on the way in: sixteen text slots numbered like the
// fields of table Data (1 PREFIX .. 16 NOTES, 15 REFERRED); slot 0 (ID) is
// never stored.
using PersonSlots = std::array<QString, people::FieldCount>;

// How long a batch of an import runs before it is committed.
inline constexpr int kImportBatchMs = 250;

// What an import tells the windows around it.
struct ImportHooks {
    // Shows the latest progress text in the progress window. Called at most
    // about thirty times a second, and always before a question and at the
    // end, so what the window shows is never far behind.
    std::function<void(const QString& text)> showProgress;
    // After each commit: how many people this import has stored so far.
    std::function<void(int stored)> committed;
    // How long a batch runs before it is committed. A crash test shortens it
    // so a small file still takes several commits.
    int batchMs = kImportBatchMs;
};

// The import's one error question: "Error loading at " + progressText +
// CR + "Abort the import?", titled "IMPORT ERROR", No the default. True on
// Yes (abandon the import).
bool askAbortImport(const QString& progressText);

// What every import shares: people stored through a record set of table
// Data in batches, the progress text, and the one error question.
//
// Batches: the people stored go into one transaction that is committed
// once it has run for kBatchMs milliseconds (ImportHooks::batchMs), before every error question
// and at the end. So a large file does not cost one synchronous commit per
// person, and a crash loses at most the last quarter second's people:
// whatever was committed stays after an abandonment or a crash. (A batch
// bounded by a count of people instead costs several times as much: with
// a rollback journal every commit writes out again each index page the
// batch touched, and people arrive in no index's order.) A batch left open
// when the session is destroyed without finish() is rolled back.
class ImportSession {
public:
    static constexpr int kBatchMs = kImportBatchMs;
    static constexpr int kProgressMs = 33;

    // db and data (a record set of table Data, or of a query on it alone)
    // must outlive the session.
    ImportSession(db::Database& db, db::Recordset& data, ImportHooks hooks = {});
    // Rolls back a batch left open and gives a keyword index it set aside
    // back to the file.
    ~ImportSession();
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    // Runs one step of the import. When it raises tolva::Error, commits
    // what was stored and asks "Error loading at " + the progress text + CR
    // + "Abort the import?" titled "IMPORT ERROR". False when the user
    // answered Yes (abandon); true when the step worked or the user chose
    // to go on (No, the default).
    template <class Step> bool attempt(Step&& step) {
        try {
            step();
            return true;
        } catch (const Error& e) {
            return goOnAfter(e);
        }
    }

    // Which slots store sets.
    enum class Fill {
        Filled,        // the non-empty ones; the others stay without a value
        FilledAndName, // the same, and the last name always (as the empty text when empty)
        Every,         // all, an empty one as the empty text (REFERRED: without a value)
    };
    // Adds one person and returns the ID the database gave it; once it is
    // stored, progressText (its name) becomes the progress text (nullopt:
    // the caller sets it with setProgressText when a step of its own is
    // done). A value
    // that does not fit its field (too long, or not a number for REFERRED)
    // is left out and the person stored without it; each such value then
    // gets the error question, naming the person stored before. A refused
    // row is not stored and raises. -1 when the user abandoned the import
    // at one of those questions, or at the question after a failed commit
    // (see commit()); abandoned() then says so.
    qint64 store(const PersonSlots& person, Fill fill, const std::optional<QString>& progressText);

    // The ID a person stored under id has now: a batch stored again after a
    // failed commit may give its people other numbers; -1 for a person that
    // could not be stored again.
    qint64 idNow(qint64 id) const { return m_movedIds.value(id, id); }
    bool abandoned() const { return m_abandoned; }

    // Runs edit (a change to rows already stored, through database())
    // inside the open batch, which counts it towards the commit.
    template <class Edit> void change(Edit&& edit) {
        beginBatchIfNone();
        edit();
        ++m_changesInBatch;
        commitWhenDue();
    }

    // ImportProgressText: "Import file header" until a person is stored.
    const QString& progressText() const { return m_progressText; }
    void setProgressText(const QString& text);

    // Commits the open batch, as before an error question, leaving the
    // indexes aside: a pass over the people stored (the referrals of a
    // vCard file) then changes them without keeping the indexes in step.
    // Raises when the commit fails, its people stored again as far as they
    // go (see commit()).
    void commitNow() { commit(); }

    // Commits the last batch, builds again the indexes the import set aside
    // (the progress window says so meanwhile), and shows the last progress
    // text.
    void finish();

    int stored() const { return m_stored; }
    // How many error questions the user answered No (go on).
    int goneOn() const { return m_goneOn; }
    // Why each question was asked, as logged to tolva.exchange.
    const QStringList& reasons() const { return m_reasons; }
    db::Database& database() { return m_db; }

private:
    // One person of the open batch, kept so the batch can be stored again
    // when its commit fails.
    struct Pending {
        PersonSlots person;
        Fill fill;
        qint64 id;
        QString progressText;
    };

    // place: the person's place in the file, for the log (by default the
    // person being read after the last one stored).
    bool goOnAfter(const Error& e, int place = -1);
    void beginBatchIfNone();
    void commitWhenDue();
    // Adds the row; the values that do not fit are left out and returned.
    qint64 addRow(const PersonSlots& person, Fill fill, QList<Error>* leftOut);

    // Commits the open batch. When the commit fails the engine has rolled
    // the batch back: its people are stored again, all in one transaction or
    // else one by one, the progress text goes back to the last person that is
    // in the file, and the commit's error is raised.
    void commit();
    void storeBatchAgain(std::vector<Pending> batch);
    void showProgressNow();
    void setKeywordIndexAsideWhenLarge();
    void restoreKeywordIndex();
    void setPlainIndexesAsideWhenLarge();
    void restorePlainIndexes();

    db::Database& m_db;
    db::Recordset& m_data;
    ImportHooks m_hooks;
    std::optional<db::Transaction> m_batch;
    QElapsedTimer m_sinceCommit;
    QElapsedTimer m_sinceShown;
    int m_inBatch = 0;        // people stored in the open batch
    int m_changesInBatch = 0; // people and referrals
    int m_stored = 0;
    int m_goneOn = 0;
    int m_read = 0; // people handed to store(): the place in the file of the last one
    bool m_abandoned = false;
    bool m_textToCome = false;      // the last person stored gets its progress text from setProgressText
    std::vector<Pending> m_pending; // the open batch's people
    QString m_committedText = QStringLiteral("Import file header"); // the last person committed
    QHash<qint64, qint64> m_movedIds;
    QStringList m_reasons;
    QString m_progressText = QStringLiteral("Import file header");
    bool m_progressShown = true;
    // The keyword index's triggers cost each added person far more than the
    // person itself; an import large for its file drops them and builds the
    // index once at the end (a crash in between leaves a file without an
    // index, which the next start builds).
    qint64 m_setAsideAfter = -1; // people stored; -1: the file has no index to set aside
    bool m_indexAside = false;
    // So do the plain indexes of Data for an import of more than about
    // kPlainAsideAfter people (more for a large file: building them again
    // reads it whole); they are built again at the end, and by the next
    // start after a crash.
    static constexpr qint64 kPlainAsideAfter = 10000;
    qint64 m_plainAsideAfter = -1; // people stored; -1: never
    bool m_plainAside = false;
    // With the plain indexes aside the batches only append to the table, so
    // a small page cache does as well as a large one; it also bounds what
    // the sorts that build the indexes again hold in memory (SQLite sorts in
    // runs of the cache's size), and the keyword index's build. So a large
    // import's memory stays flat.
    static constexpr int kAsideCacheKb = 8192;
    std::optional<qint64> m_cacheBefore; // PRAGMA cache_size while the indexes are aside
    void useSmallCache();
    void restoreCache();
};

} // namespace tolva::exchange
