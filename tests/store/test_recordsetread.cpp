/*
 * Builds small database files in temporary folders, fills them through addNames and reads them
 * back through recordsets. The checks rest on one model: opening a set fixes its list of rows,
 * positions count from 0, and BOF and EOF lie one step beyond the rows with position -1. In an
 * editable set, later changes show in a row's values but do not move the row; a snapshot keeps the
 * old values too. Errors are compared by code through codeOf, and where the exact code does not
 * matter a test only rules out -1.
 */
#include "enginefixture.h"

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"

#include <QtTest>

// Reading through recordsets: where a set stands and how it moves, the order
// of a table, finding a row, forward-only and snapshot sets, stored queries,
// and sets left behind by a closed database.

using namespace tolva;
using namespace tolva::db;
using tolva::test::addNames;
using tolva::test::codeOf;
using tolva::test::makeEngineDatabase;
using tolva::test::walk;

// The tests share no state: each one makes its own folder and database, so they can run alone or
// in any order. A slot ending in _data supplies the rows for the slot of the same name, which runs
// once per row and reads the columns with QFETCH by name and type.
class TestRecordsetRead : public QObject {
    Q_OBJECT
private slots:
    void positionsAndMoves_data();
    void positionsAndMoves();
    void tableOrderIsPrimaryKeyIgnoringCase();
    void tableKeysetReadsTheIndexWithoutSorting();
    void rowDeletedElsewhereShowsAsNoCurrentRecord();
    void findFirst_data();
    void findFirst();
    void findFirstSeesRowsEditedAndAddedThroughTheSet();
    void forwardOnlyStreams();
    void snapshotIsACopy();
    void storedQueryByNameWithParameter();
    void storedQueryOfThousandsOfTermsOpens();
    void badPatternSurfacesAsError();
    void closedDatabaseMakesSetsUnusable();
};

// Two set types times three row counts give six runs. The type travels as an int and is cast back
// to RecordsetType when the set is opened. The counts cover no row, one row that is both first and
// last, and three rows with a middle.
void TestRecordsetRead::positionsAndMoves_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    for (int type : {int(RecordsetType::Dynaset), int(RecordsetType::Snapshot)}) {
        const char* kind = type == int(RecordsetType::Dynaset) ? "dynaset" : "snapshot";
        for (int rows : {0, 1, 3})
            QTest::addRow("%s with %d rows", kind, rows) << type << rows;
    }
}

void TestRecordsetRead::positionsAndMoves() {
    QFETCH(int, type);
    QFETCH(int, rows);
    // Declared before the database and the set, so that the folder object outlives both: locals
    // are destroyed in reverse order.
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    QStringList names;
    for (int i = 0; i < rows; ++i)
        names << QStringLiteral("Name%1").arg(i);
    addNames(*database, names);
    auto rs = database->openRecordset("Data", RecordsetType(type));

    QCOMPARE(rs->recordCount(), rows);
    if (rows == 0) {
        // An empty set is at BOF and EOF at once. With no row to go to, even moveFirst and
        // moveLast are errors here, not silent no-ops.
        QVERIFY(rs->bof() && rs->eof());
        QCOMPARE(rs->absolutePosition(), -1);
        QCOMPARE(codeOf([&] { rs->moveFirst(); }), Error::Code::NoCurrentRecord);
        QCOMPARE(codeOf([&] { rs->moveLast(); }), Error::Code::NoCurrentRecord);
        QCOMPARE(codeOf([&] { rs->moveNext(); }), Error::Code::NoCurrentRecord);
        QCOMPARE(codeOf([&] { rs->movePrevious(); }), Error::Code::NoCurrentRecord);
        QCOMPARE(codeOf([&] { rs->value(0); }), Error::Code::NoCurrentRecord);
        return;
    }
    // Opens at the first row.
    QVERIFY(!rs->bof() && !rs->eof());
    QCOMPARE(rs->absolutePosition(), 0);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Name0"));

    rs->moveLast();
    QCOMPARE(rs->absolutePosition(), rows - 1);
    // Stepping off the last row is allowed once and leads to EOF. With three rows the position
    // goes from 2 to -1, a further moveNext fails, and movePrevious comes back to 2, so the failed
    // call has not moved the set.
    rs->moveNext();
    QVERIFY(rs->eof() && !rs->bof());
    QCOMPARE(rs->absolutePosition(), -1);
    QCOMPARE(codeOf([&] { rs->moveNext(); }), Error::Code::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs->value(0); }), Error::Code::NoCurrentRecord);
    rs->movePrevious();
    QCOMPARE(rs->absolutePosition(), rows - 1);

    rs->moveFirst();
    // The mirror case at the front: one step before row 0 is BOF, a second is an error, and
    // moveNext returns to row 0.
    rs->movePrevious();
    QVERIFY(rs->bof() && !rs->eof());
    QCOMPARE(rs->absolutePosition(), -1);
    QCOMPARE(codeOf([&] { rs->movePrevious(); }), Error::Code::NoCurrentRecord);
    rs->moveNext();
    QCOMPARE(rs->absolutePosition(), 0);

    // Relative moves count from the current row: with three rows, move(2) goes from 0 to 2 and
    // move(-2) back to 0. With one row both are move(0) and the set stays put.
    rs->move(rows - 1);
    QCOMPARE(rs->absolutePosition(), rows - 1);
    rs->move(-(rows - 1));
    QCOMPARE(rs->absolutePosition(), 0);
    // A move far past the end stops at EOF without an error, unlike moveNext called when already
    // there.
    rs->move(rows + 5);
    QVERIFY(rs->eof());

    // Setting a position works from EOF as well. The valid range is 0 to rows - 1, so both rows
    // and -1 are refused, although -1 is what absolutePosition returns when there is no current
    // row.
    rs->setAbsolutePosition(rows - 1);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Name%1").arg(rows - 1));
    QVERIFY(codeOf([&] { rs->setAbsolutePosition(rows); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { rs->setAbsolutePosition(-1); }) != Error::Code(-1));
}

// The names go in unsorted and in mixed case. A sort by byte value would put adams last, after the
// capitals; here it comes first. The table is also opened as DATA, so its name is found whatever
// the case.
void TestRecordsetRead::tableOrderIsPrimaryKeyIgnoringCase() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    const auto ids = addNames(*database, {"Baker,first", "adams", "Carter", "baker,second", "BAKER,third"});
    auto rs = database->openRecordset("DATA");
    QCOMPARE(walk(*rs), QStringList({"adams", "Baker", "baker", "BAKER", "Carter"}));
    // Equal names (ignoring case) come in ID order.
    QCOMPARE(walk(*rs, "first_name"), QStringList({"", "first", "second", "third", ""}));
    QCOMPARE(rs->fieldName(people::LAST_NAME), QStringLiteral("LAST_NAME"));
    // The first row in set order is adams, which was the second name added, so its key is ids[1].
    rs->moveFirst();
    QCOMPARE(rs->currentKey(), ids[1]);
}

// Guards the cost of opening a table: the statement that collects the keys is caught while it
// runs, then SQLite is asked how it would execute it. The order has to come from an index and not
// from a sort, which would grow with the table.
void TestRecordsetRead::tableKeysetReadsTheIndexWithoutSorting() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"B", "A", "C"});
    QStringList selects;
    // SQLITE_TRACE_STMT calls back as a statement starts running, with the statement itself as the
    // third argument. The context is the local list, so tracing has to end before that list goes
    // away.
    sqlite3_trace_v2(
        database->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* stmt, void*) {
            // The expanded text has the bound values written in, so it can be prepared again below
            // without binding anything. SQLite allocates it and the caller must release it with
            // sqlite3_free.
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
            static_cast<QStringList*>(ctx)->append(QString::fromUtf8(sql));
            sqlite3_free(sql);
            return 0;
        },
        &selects);
    auto rs = database->openRecordset("Data");
    // A zero mask and a null callback turn tracing off, which also keeps the EXPLAIN statement
    // below out of the list.
    sqlite3_trace_v2(database->handle(), 0, nullptr, nullptr);

    // If several statements match, the last one is kept. The check that follows fails with the
    // full list of statements when none does, so a change in the SQL's wording shows up here and
    // not as a puzzling plan.
    QString keysetSql;
    for (const QString& s : selects)
        if (s.contains("ORDER BY") && s.contains("FROM \"Data\""))
            keysetSql = s;
    QVERIFY2(!keysetSql.isEmpty(), qPrintable(selects.join('\n')));
    QString plan;
    auto explain = database->connection().prepare("EXPLAIN QUERY PLAN " + keysetSql);
    // Column 3 of EXPLAIN QUERY PLAN holds the readable description of a step. COVERING INDEX
    // there means the columns are read from the index alone, and TEMP B-TREE means SQLite sorts
    // the rows itself.
    while (explain.step())
        plan += explain.columnText(3) + '\n';
    QVERIFY2(plan.contains("COVERING INDEX"), qPrintable(plan));
    QVERIFY2(!plan.contains("TEMP B-TREE"), qPrintable(plan));
}

void TestRecordsetRead::rowDeletedElsewhereShowsAsNoCurrentRecord() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"A", "B", "C"});
    auto rs = database->openRecordset("Data");
    {
        // The second connection deletes B, at position 1, while rs still stands on A. The list of
        // rows in rs was fixed when it opened, so B keeps its slot.
        auto other = Database::open(path);
        auto o = other->openRecordset("Data");
        o->moveNext();
        o->deleteRow();
    }
    // Moving onto the deleted row succeeds and gives position 1; reading or editing it is what
    // fails. The set is not stuck there, and the next move reaches C.
    rs->moveNext();
    QCOMPARE(rs->absolutePosition(), 1);
    QCOMPARE(codeOf([&] { rs->value("LAST_NAME"); }), Error::Code::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs->edit(); }), Error::Code::NoCurrentRecord);
    rs->moveNext();
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("C"));
}

// In set order the names are Adams, baker, Brown, Miller, Zorn. 'B*' therefore has to find baker
// at position 1, although Brown was added earlier, and ID 3 is Miller, the third name added.
void TestRecordsetRead::findFirst_data() {
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("found"); // empty: no match
    QTest::newRow("prefix in another case") << "[LAST_NAME] LIKE 'm*'"
                                            << "Miller";
    QTest::newRow("first of several in set order") << "[LAST_NAME] LIKE 'B*'"
                                                   << "baker";
    QTest::newRow("by ID") << "[ID] = 3"
                           << "Miller";
    QTest::newRow("miss") << "[LAST_NAME] LIKE 'Q*'"
                          << "";
    QTest::newRow("miss by ID") << "[ID] = 999"
                                << "";
}

void TestRecordsetRead::findFirst() {
    QFETCH(QString, criteria);
    QFETCH(QString, found);
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Zorn", "Brown", "Miller", "baker", "Adams"});
    auto rs = database->openRecordset("Data");
    // Starting on the last row shows that findFirst searches from the beginning and not onward
    // from the current row. It also makes a miss visible: the set must still be on Zorn
    // afterwards.
    rs->moveLast(); // Zorn
    rs->findFirst(criteria);
    QCOMPARE(rs->noMatch(), found.isEmpty());
    QCOMPARE(rs->value("LAST_NAME").toString(), found.isEmpty() ? QStringLiteral("Zorn") : found);
}

// Searches must go by the values rows have now, not by those they had when the set was opened. The
// test renames a row into a match, renames both matches away, and then adds a new one.
void TestRecordsetRead::findFirstSeesRowsEditedAndAddedThroughTheSet() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Adams", "Baker", "Carter", "Miller"});
    auto rs = database->openRecordset("Data");
    // Carter becomes Mason: the keyset keeps it third, before Miller.
    rs->setAbsolutePosition(2);
    rs->edit();
    rs->setValue("LAST_NAME", "Mason");
    rs->update();
    rs->moveFirst();
    rs->findFirst("[LAST_NAME] LIKE 'M*'");
    QCOMPARE(rs->absolutePosition(), 2);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Mason"));
    // Miller becomes Young: no longer a match.
    rs->setAbsolutePosition(3);
    rs->edit();
    rs->setValue("LAST_NAME", "Young");
    rs->update();
    // Mason, at position 2, was the other match. Once it is Clark, none of the four rows starts
    // with M.
    rs->setAbsolutePosition(2);
    rs->edit();
    rs->setValue("LAST_NAME", "Clark");
    rs->update();
    rs->findFirst("[LAST_NAME] LIKE 'M*'");
    QVERIFY(rs->noMatch());
    // A row added through the set is found at the end.
    rs->addNew();
    rs->setValue("LAST_NAME", "Moore");
    rs->update();
    rs->moveFirst();
    rs->findFirst("[LAST_NAME] LIKE 'M*'");
    QVERIFY(!rs->noMatch());
    // Four rows were there at opening, so the added row is at position 4, after Young at 3,
    // whatever its name.
    QCOMPARE(rs->absolutePosition(), 4);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Moore"));
}

// A forward-only set gives the rows in table order and can only go on. Stepping back, and even
// moveFirst while still on the first row, is refused.
void TestRecordsetRead::forwardOnlyStreams() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"B", "A", "C"});
    auto rs = database->openRecordset("Data", RecordsetType::Snapshot, kForwardOnly);
    QStringList seen;
    while (!rs->eof()) {
        seen << rs->value("LAST_NAME").toString();
        rs->moveNext();
    }
    QCOMPARE(seen, QStringList({"A", "B", "C"}));
    QVERIFY(codeOf([&] { rs->moveNext(); }) == Error::Code::NoCurrentRecord);
    auto again = database->openRecordset("Data", RecordsetType::Snapshot, kForwardOnly);
    QVERIFY(codeOf([&] { again->movePrevious(); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { again->moveFirst(); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { again->edit(); }) == Error::Code::NotUpdatable);
    // This set still stands on its first row, so it is closed before the write below. The first
    // set, rs, stays open at its end.
    again->close();
    // Once passed its end it holds no lock: a writer can commit.
    addNames(*database, {"D"});
    auto empty = database->openRecordset("SELECT * FROM Data WHERE LAST_NAME = 'none'",
                                         RecordsetType::Snapshot, kForwardOnly);
    QVERIFY(empty->bof() && empty->eof());
}

void TestRecordsetRead::snapshotIsACopy() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"B", "A"});
    auto snap = database->openRecordset("Data", RecordsetType::Snapshot);
    QCOMPARE(snap->value("LAST_NAME").toString(), QStringLiteral("A"));
    // Two changes are made after the snapshot opened: a row C added on the same connection, and A
    // renamed on another. Neither may show in it.
    addNames(*database, {"C"});
    {
        auto other = Database::open(path);
        auto o = other->openRecordset("Data");
        o->edit();
        o->setValue("LAST_NAME", "Changed");
        o->update();
    }
    QCOMPARE(walk(*snap), QStringList({"A", "B"}));
    QVERIFY(!snap->isUpdatable());
    QCOMPARE(codeOf([&] { snap->addNew(); }), Error::Code::NotUpdatable);
    // Searches in a snapshot also ignore case and look only at the copy: 'b' finds B at position
    // 1, while C, which is in the table by now, is not found and leaves the position at 1.
    snap->findFirst("[LAST_NAME] = 'b'");
    QVERIFY(!snap->noMatch());
    QCOMPARE(snap->absolutePosition(), 1);
    snap->findFirst("[LAST_NAME] = 'C'");
    QVERIFY(snap->noMatch());
    QCOMPARE(snap->absolutePosition(), 1);
}

void TestRecordsetRead::storedQueryByNameWithParameter() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Smith,Ann", "Jones,Bob", "Adams"});
    // Query and parameter names are found whatever their case: tolvait gives TolvaIT with its
    // stored spelling, and F below sets the parameter f.
    QueryDef q = database->queryDef("tolvait");
    QCOMPARE(q.name(), QStringLiteral("TolvaIT"));
    QCOMPARE(q.sql(), people::kTolvaItSql);
    QCOMPARE(q.parameterCount(), 1);
    QCOMPARE(q.parameterName(0), QStringLiteral("f"));
    QCOMPARE(codeOf([&] { q.openRecordset(); }), Error::Code::Engine); // no value yet
    q.setParameter("F", "*N*"); // in the last name of Jones, the first name of Ann Smith
    auto rs = q.openRecordset();
    QCOMPARE(walk(*rs), QStringList({"Jones", "Smith"}));
    QCOMPARE(codeOf([&] { q.setParameter("g", 1); }), Error::Code::NotFound);
    QCOMPARE(codeOf([&] { database->queryDef("nothing"); }), Error::Code::NotFound);

    auto refer = database->openRecordset("Refer");
    QCOMPARE(refer->fieldName(1), QStringLiteral("Name"));
    // The comparison is exact, trailing spaces included. Adams has no first name, and the computed
    // Name still has a value instead of turning null.
    QCOMPARE(walk(*refer, "Name"), QStringList({"Adams,   ", "Jones, Bob  ", "Smith, Ann  "}));
}

// A stored query of 10,000 OR terms, deeper than the stack took when each
// OR nested the one before, opens as an editable set like any other.
void TestRecordsetRead::storedQueryOfThousandsOfTermsOpens() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    const QList<qlonglong> ids = addNames(*database, {"Adams", "Baker", "Clark"});
    QStringList terms;
    // Only term 5000 names a real row, Baker. The others ask for IDs from 1000 up, which a new
    // table with three rows does not have, so one match in the middle of the chain decides the
    // result.
    for (int k = 0; k < 10000; ++k)
        terms << QStringLiteral("Data.ID = ") + QString::number(k == 5000 ? ids[1] : k + 1000);
    database->createQueryDef("Wide", "SELECT Data.ID, Data.LAST_NAME FROM Data WHERE " + terms.join(" OR "));
    auto rs = database->openRecordset("Wide");
    QVERIFY(rs->isUpdatable());
    QCOMPARE(walk(*rs), QStringList({"Baker"}));
}

void TestRecordsetRead::badPatternSurfacesAsError() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Adams"});
    QueryDef q = database->queryDef("TolvaIT");
    // The bracket is opened and not closed. Setting the parameter accepts the text; the error
    // comes when the query is opened with it.
    q.setParameter(0, "*[AB*");
    QCOMPARE(codeOf([&] { q.openRecordset(); }), Error::Code::BadPattern);
    auto rs = database->openRecordset("Data");
    QCOMPARE(codeOf([&] { rs->findFirst("[LAST_NAME] LIKE '[A*'"); }), Error::Code::BadPattern);
    // A search that fails with an error leaves the set on the row where it was.
    QCOMPARE(rs->absolutePosition(), 0);
}

// A query and a set may outlive their database. They must then report an error when used, first
// while the Database object exists but is closed, then after it is destroyed.
void TestRecordsetRead::closedDatabaseMakesSetsUnusable() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Adams"});
    auto rs = database->openRecordset("Data");
    QueryDef kept = database->queryDef("TolvaIT");
    // With the parameter set, the errors below cannot be the one for a missing value.
    kept.setParameter(0, "*");
    database->close();
    QVERIFY(!database->isOpen());
    QVERIFY(codeOf([&] { kept.openRecordset(); }) != Error::Code(-1));
    database.reset();
    QVERIFY(codeOf([&] { kept.openRecordset(); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { rs->value(0); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { rs->moveNext(); }) != Error::Code(-1));
    rs.reset(); // finalizing after the close is safe
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is there
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestRecordsetRead)
#include "test_recordsetread.moc"
