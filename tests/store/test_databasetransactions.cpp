/*
 * Puts a second party on the same file, be it another connection, a read-only reader or a forked
 * child that dies, and checks what each side can see and write. Every test builds its own
 * roster.mdb, so neither rows nor locks pass from one to the next. Where a lock conflict is
 * provoked, the busy timeout of the blocked connection is first cut to 10 milliseconds so that it
 * fails quickly. Stored rows are mostly checked through a fresh connection, which sees committed
 * work alone.
 */
#include "enginefixture.h"

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"

#include <QFileInfo>
#include <QtTest>

#include <optional>

#include <sys/wait.h>
#include <unistd.h>

// What a database connection promises about its writes: the journal and the
// sync that make a commit last, read-only connections, a crash's journal
// played back, failed commits, the change stamp and nested transactions.

using namespace tolva;
using namespace tolva::db;
using tolva::test::addNames;
using tolva::test::codeOf;
using tolva::test::makeEngineDatabase;
using tolva::test::rowsInData;
using tolva::test::walk;

class TestDatabaseTransactions : public QObject {
    Q_OBJECT
private slots:
    void connectionsJournalAndSyncForDurability();
    void readOnlyConnectionCannotWrite();
    void journalLeftByACrashIsPlayedBack_data();
    void journalLeftByACrashIsPlayedBack();
    void failedCommitRollsBackAndRaises_data();
    void failedCommitRollsBackAndRaises();
    void changeStampFollowsCommits();
    void transactionsNest_data();
    void transactionsNest();
    void immediateTransactionHoldsTheWriteLock_data();
    void immediateTransactionHoldsTheWriteLock();
};

void TestDatabaseTransactions::connectionsJournalAndSyncForDurability() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    makeEngineDatabase(path);
    for (bool readOnly : {false, true}) {
        auto database = Database::open(path, false, readOnly);
        Connection& c = database->connection();
        QCOMPARE(c.scalar("PRAGMA journal_mode").toString(), QStringLiteral("delete"));
        // This setting belongs to the connection and is not stored in the file, so each open has
        // to make it anew; hence the loop over both modes.
        QCOMPARE(c.scalar("PRAGMA synchronous").toInt(), 2); // FULL
        // With a timeout of 0 SQLite would report a busy file at once instead of waiting for the
        // other connection to finish.
        QVERIFY(c.scalar("PRAGMA busy_timeout").toInt() > 0);
    }
}

void TestDatabaseTransactions::readOnlyConnectionCannotWrite() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    makeEngineDatabase(path);
    auto database = Database::open(path, false, true);
    QVERIFY(database->isReadOnly());
    // Asks SQLite itself, where 1 means read-only, so the promise does not rest on the engine's
    // own flag.
    QCOMPARE(sqlite3_db_readonly(database->handle(), "main"), 1);
    QVERIFY(codeOf([&] { database->createQueryDef("Q", "SELECT * FROM Data"); }) != Error::Code(-1));
}

void TestDatabaseTransactions::journalLeftByACrashIsPlayedBack_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only open after the crash") << true;
    QTest::newRow("read-write open after the crash") << false;
}

void TestDatabaseTransactions::journalLeftByACrashIsPlayedBack() {
    QFETCH(bool, readOnly);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    // The database is dropped at the end of this statement, before the fork: an open SQLite
    // connection must not be carried into a child process.
    addNames(*makeEngineDatabase(path), {"Committed"});
    const pid_t child = ::fork();
    if (child == 0) {
        // Writes enough that pages reach the file, then dies mid-transaction.
        auto database = Database::open(path);
        // With room for a single page in the cache, changed pages are pushed out to the file
        // before any commit, and their old content has to be in the journal by then.
        database->connection().exec("PRAGMA cache_size=1");
        database->beginTrans();
        QStringList names;
        for (int i = 0; i < 2000; ++i)
            names << QStringLiteral("Uncommitted %1").arg(i);
        // The _exit that follows runs no destructors, so nothing rolls the transaction back or
        // removes the journal.
        addNames(*database, names);
        ::_exit(0);
    }
    int status = 0;
    // The child must be gone before the file is opened again: its locks end with it, and SQLite
    // does not play back a journal whose writer still holds the file.
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Without a journal left behind, the rest would pass and prove nothing.
    QVERIFY(QFileInfo::exists(path + "-journal"));
    // Playing the journal back writes to the file, so the read-only row asks for more than a plain
    // read-only open could do.
    auto database = Database::open(path, false, readOnly);
    QCOMPARE(walk(*database->openRecordset("Data", RecordsetType::Snapshot)), QStringList({"Committed"}));
    QCOMPARE(database->quickCheck(), QStringLiteral("ok"));
}

void TestDatabaseTransactions::failedCommitRollsBackAndRaises_data() {
    QTest::addColumn<bool>("guarded");
    QTest::newRow("CommitTrans") << false;
    QTest::newRow("a Transaction guard") << true;
}

void TestDatabaseTransactions::failedCommitRollsBackAndRaises() {
    QFETCH(bool, guarded);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"A", "B"});
    // The commit below is meant to be blocked; this makes it give up after 10 milliseconds.
    sqlite3_busy_timeout(database->handle(), 10);
    auto reader = Database::open(path, false, true);
    // An optional lets one test body serve both rows, and lets the guard be destroyed at a chosen
    // moment further down.
    std::optional<Transaction> guard;
    if (guarded)
        guard.emplace(*database);
    else
        database->beginTrans();
    addNames(*database, {"C"});
    {
        // A reader in the middle of its rows keeps the commit from finishing.
        auto streaming = reader->openRecordset("Data", RecordsetType::Snapshot, kForwardOnly);
        // Standing on a row means the query is unfinished and keeps its shared lock, which a
        // commit has to wait for.
        QVERIFY(!streaming->eof());
        QVERIFY(codeOf([&] { guarded ? guard->commit() : database->commitTrans(); }) != Error::Code(-1));
    }
    // The failed commit has already rolled back by itself. Destroying the guard afterwards must
    // not upset the connection, so the state is checked again.
    QVERIFY(!database->inTransaction());
    guard.reset();
    QVERIFY(!database->inTransaction());
    addNames(*database, {"D"}); // the connection goes on as before
    // A, B and D remain; C went with the failed commit.
    QCOMPARE(rowsInData(path), 3);
}

void TestDatabaseTransactions::changeStampFollowsCommits() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    const quint64 start = database->changeStamp();
    QCOMPARE(database->changeStamp(), start);
    addNames(*database, {"A"});
    const quint64 afterOwn = database->changeStamp();
    // Stamps are compared for being different, not for being larger: no order between them is
    // promised.
    QVERIFY(afterOwn != start);
    {
        auto other = Database::open(path);
        addNames(*other, {"B"});
    }
    QVERIFY(database->changeStamp() != afterOwn);
}

// A guard inside an open transaction is a savepoint: what it rolls back is
// its own work only, what it commits lands with the outer transaction.
void TestDatabaseTransactions::transactionsNest_data() {
    QTest::addColumn<bool>("innerCommits");
    QTest::addColumn<bool>("outerCommits");
    QTest::addColumn<QStringList>("kept");
    // The names come back sorted, so Inner stands before Outer although it was added second.
    QTest::newRow("both commit") << true << true << QStringList{"Inner", "Outer"};
    QTest::newRow("inner rolls back, outer commits") << false << true << QStringList{"Outer"};
    QTest::newRow("inner commits, outer rolls back") << true << false << QStringList{};
}

void TestDatabaseTransactions::transactionsNest() {
    QFETCH(bool, innerCommits);
    QFETCH(bool, outerCommits);
    QFETCH(QStringList, kept);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    try {
        Transaction outer(*database);
        addNames(*database, {"Outer"});
        try {
            // Asking for the write lock at once must also work inside a transaction that is
            // already open, where a savepoint is made instead of a new transaction.
            Transaction inner(*database, Transaction::Lock::Immediate);
            addNames(*database, {"Inner"});
            // The throw destroys inner without a commit, which rolls its savepoint back before the
            // handler runs; the check there finds the outer transaction still open.
            if (!innerCommits)
                throw Error(Error::Code::Engine, "inner work fails");
            inner.commit();
        } catch (const Error&) {
            QVERIFY(database->inTransaction()); // the outer one goes on
        }
        if (!outerCommits)
            throw Error(Error::Code::Engine, "outer work fails");
        outer.commit();
    } catch (const Error&) {
    }
    QVERIFY(!database->inTransaction());
    auto reader = Database::open(path, false, true);
    QCOMPARE(walk(*reader->openRecordset("Data", RecordsetType::Snapshot)), kept);
}

// An immediate transaction takes the write lock when it begins, so no other
// connection can write between its first read and its first write; a
// deferred one takes it only at its first write.
void TestDatabaseTransactions::immediateTransactionHoldsTheWriteLock_data() {
    QTest::addColumn<bool>("immediate");
    QTest::newRow("immediate") << true;
    QTest::newRow("deferred") << false;
}

void TestDatabaseTransactions::immediateTransactionHoldsTheWriteLock() {
    QFETCH(bool, immediate);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    auto other = Database::open(path);
    sqlite3_busy_timeout(other->handle(), 10);
    Transaction t(*database, immediate ? Transaction::Lock::Immediate : Transaction::Lock::Deferred);
    // In the immediate row this write meets the held lock and fails after 10 milliseconds. In the
    // deferred row the transaction has not touched the file yet, so the write goes through.
    const Error::Code otherWrites = codeOf([&] { addNames(*other, {"Other"}); });
    QCOMPARE(otherWrites == Error::Code(-1), !immediate);
    addNames(*database, {"Mine"});
    t.commit();
    // Immediate leaves Mine alone; deferred leaves Other and Mine.
    QCOMPARE(rowsInData(path), immediate ? 1 : 2);
}

QTEST_GUILESS_MAIN(TestDatabaseTransactions)
#include "test_databasetransactions.moc"
