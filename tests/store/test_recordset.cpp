/*
 * Exercises recordsets over a real database file: moving, adding, editing, deleting, searching,
 * stored queries, transactions and the errors each may raise. The tests build their own database
 * in a temporary folder, fill it with addNames and open sets on it, so none depends on another's
 * rows. What a set reports is often checked against a second connection or a direct read of the
 * file, which tells buffered changes from stored ones. Expected failures run inside codeOf or
 * messageOf, which turn the raised error into a value to compare. Where just some error is wanted,
 * the tests ask for a code other than -1.
 */
#include "enginefixture.h"

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::db;
using tolva::test::addNames;
using tolva::test::codeOf;
using tolva::test::makeEngineDatabase;
using tolva::test::messageOf;
using tolva::test::walk;

namespace {

// A connection of its own sees committed rows only, so the count shows what has reached the file
// and not what the caller's connection still holds back. The connection and its set are local, so
// they are gone on return and cannot get in the way of the caller's next write.
int countOnOwnConnection(const QString& path) {
    auto reader = Database::open(path, false, true);
    auto rs = reader->openRecordset(people::kCountSql, RecordsetType::Snapshot, kForwardOnly);
    return rs->value(0).toInt();
}

} // namespace

// A slot with a twin ending in _data runs once for each row the twin adds; the other slots run
// once.
class TestRecordset : public QObject {
    Q_OBJECT
private slots:
    void positionsAndMoves_data();
    void positionsAndMoves();
    void tableOrderIsPrimaryKeyIgnoringCase();
    void tableKeysetReadsTheIndexWithoutSorting();
    void addNewReservesIdAndJoinsTheEnd();
    void addNewOnEmptySetMakesTheNewRowCurrent();
    void reservedIdIsNeverHandedOutTwice();
    void editUpdateStoresOnlyWhatChanged();
    void deleteThenMove_data();
    void deleteThenMove();
    void refusalsKeepTheBuffer_data();
    void refusalsKeepTheBuffer();
    void sizesCountCharacters_data();
    void sizesCountCharacters();
    void sqlTextIsNeverFilledInTwice();
    void valuesConvertAndNullStaysApartFromEmpty();
    void rowDeletedElsewhereShowsAsNoCurrentRecord();
    void findFirst_data();
    void findFirst();
    void findFirstSeesRowsEditedAndAddedThroughTheSet();
    void otherConnectionsSeeOnlyCommittedRows();
    void transactionsCommitAndRollBack();
    void forwardOnlyStreams();
    void snapshotIsACopy();
    void storedQueryByNameWithParameter();
    void storedQueryOfThousandsOfTermsOpens();
    void keyableQueryIsEditableThroughBaseColumns();
    void computedColumnsAndReadOnlySetsRefuseEdits();
    void badPatternSurfacesAsError();
    void closedDatabaseMakesSetsUnusable();
};

void TestRecordset::positionsAndMoves_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    // The type travels as an int, which a test data column takes without registering the enum; the
    // test casts it back. Two types and three sizes give six runs.
    for (int type : {int(RecordsetType::Dynaset), int(RecordsetType::Snapshot)}) {
        const char* kind = type == int(RecordsetType::Dynaset) ? "dynaset" : "snapshot";
        for (int rows : {0, 1, 3})
            QTest::addRow("%s with %d rows", kind, rows) << type << rows;
    }
}

void TestRecordset::positionsAndMoves() {
    QFETCH(int, type);
    QFETCH(int, rows);
    // Declared before the database and so destroyed after it: the folder outlives the open file.
    // The other tests keep the same order.
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    QStringList names;
    // The names sort in the order they are added, so the row at position i holds "Name" followed
    // by i.
    for (int i = 0; i < rows; ++i)
        names << QStringLiteral("Name%1").arg(i);
    addNames(*database, names);
    auto rs = database->openRecordset("Data", RecordsetType(type));

    QCOMPARE(rs->recordCount(), rows);
    // An empty set is at both ends at once and has no position. All four moves raise an error
    // here, while on a filled set the first step past an end is allowed. The steps after this
    // block need a row, hence the return.
    if (rows == 0) {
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

    // Stepping off the last row reaches EOF without an error; only a further step raises one. With
    // 3 rows the position goes 2, then -1, and movePrevious brings it back to 2.
    rs->moveLast();
    QCOMPARE(rs->absolutePosition(), rows - 1);
    rs->moveNext();
    QVERIFY(rs->eof() && !rs->bof());
    QCOMPARE(rs->absolutePosition(), -1);
    QCOMPARE(codeOf([&] { rs->moveNext(); }), Error::Code::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs->value(0); }), Error::Code::NoCurrentRecord);
    rs->movePrevious();
    QCOMPARE(rs->absolutePosition(), rows - 1);

    // The same at the front: one step back reaches BOF, a second is refused, and moveNext returns
    // to position 0.
    rs->moveFirst();
    rs->movePrevious();
    QVERIFY(rs->bof() && !rs->eof());
    QCOMPARE(rs->absolutePosition(), -1);
    QCOMPARE(codeOf([&] { rs->movePrevious(); }), Error::Code::NoCurrentRecord);
    rs->moveNext();
    QCOMPARE(rs->absolutePosition(), 0);

    // Relative moves, with 3 rows: +2 lands on 2, -2 goes back to 0, and +8 overshoots to EOF
    // without raising an error.
    rs->move(rows - 1);
    QCOMPARE(rs->absolutePosition(), rows - 1);
    rs->move(-(rows - 1));
    QCOMPARE(rs->absolutePosition(), 0);
    rs->move(rows + 5);
    QVERIFY(rs->eof());

    // An absolute position works from EOF too, but unlike move() it is checked: with 3 rows, 3 and
    // -1 are both errors and do not lead to EOF or BOF.
    rs->setAbsolutePosition(rows - 1);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Name%1").arg(rows - 1));
    QVERIFY(codeOf([&] { rs->setAbsolutePosition(rows); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { rs->setAbsolutePosition(-1); }) != Error::Code(-1));
}

void TestRecordset::tableOrderIsPrimaryKeyIgnoringCase() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    // The part after the comma goes into the first name. Here it marks the order of adding, which
    // tells the three spellings of Baker apart.
    const auto ids = addNames(*database, {"Baker,first", "adams", "Carter", "baker,second", "BAKER,third"});
    // The table is named Data; another case opens it as well.
    auto rs = database->openRecordset("DATA");
    QCOMPARE(walk(*rs), QStringList({"adams", "Baker", "baker", "BAKER", "Carter"}));
    // Equal names (ignoring case) come in ID order.
    QCOMPARE(walk(*rs, "first_name"), QStringList({"", "first", "second", "third", ""}));
    QCOMPARE(rs->fieldName(people::LAST_NAME), QStringLiteral("LAST_NAME"));
    rs->moveFirst();
    // addNames returns the IDs in the order given, so ids[1] belongs to adams, the row that sorts
    // first.
    QCOMPARE(rs->currentKey(), ids[1]);
}

void TestRecordset::tableKeysetReadsTheIndexWithoutSorting() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"B", "A", "C"});
    QStringList selects;
    // Records each statement the connection starts, with its bound values filled in, so that the
    // test can explain the exact SQL that opening the table runs. SQLite allocates the expanded
    // text, so the callback must release it with sqlite3_free.
    sqlite3_trace_v2(
        database->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* stmt, void*) {
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
            static_cast<QStringList*>(ctx)->append(QString::fromUtf8(sql));
            sqlite3_free(sql);
            return 0;
        },
        &selects);
    auto rs = database->openRecordset("Data");
    // Turns the trace off before the EXPLAIN below, which would otherwise be added to the list,
    // and before the list that the callback points to goes out of scope.
    sqlite3_trace_v2(database->handle(), 0, nullptr, nullptr);

    // Opening the table may run several statements; the one that orders the rows of Data is the
    // one that loads the keys.
    QString keysetSql;
    for (const QString& s : selects)
        if (s.contains("ORDER BY") && s.contains("FROM \"Data\""))
            keysetSql = s;
    QVERIFY2(!keysetSql.isEmpty(), qPrintable(selects.join('\n')));
    QString plan;
    auto explain = database->connection().prepare("EXPLAIN QUERY PLAN " + keysetSql);
    // Column 3 of EXPLAIN QUERY PLAN holds the readable description of each step.
    while (explain.step())
        plan += explain.columnText(3) + '\n';
    // A covering index supplies the keys without touching the table rows. A temporary B-tree would
    // mean that SQLite sorts them itself, which costs more as the file grows.
    QVERIFY2(plan.contains("COVERING INDEX"), qPrintable(plan));
    QVERIFY2(!plan.contains("TEMP B-TREE"), qPrintable(plan));
}

void TestRecordset::addNewReservesIdAndJoinsTheEnd() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    const auto ids = addNames(*database, {"Baker", "Adams", "Carter"});
    auto rs = database->openRecordset("Data");
    // The set is ordered Adams, Baker, Carter, so one step leads to position 1, where update()
    // must return to later.
    rs->moveNext(); // Baker
    rs->addNew();
    QCOMPARE(rs->editMode(), EditMode::AddNew);
    // While a row is being added the set has no position, yet value() still answers, from the new
    // row's buffer.
    QCOMPARE(rs->absolutePosition(), -1);
    const qlonglong id = rs->value("ID").toLongLong();
    // The ID is known before anything is stored, so a caller can refer to the new row while it is
    // still being filled in.
    QCOMPARE(id, ids.last() + 1);
    QCOMPARE(rs->currentKey(), id);
    // Fields not yet set read as null, not as empty text.
    QVERIFY(!rs->value("LAST_NAME").isValid());
    QVERIFY(!rs->value("NOTES").isValid());
    rs->setValue("LAST_NAME", "Aaron");
    rs->update();

    // Back on Baker; the new row is at the end although it sorts first.
    QCOMPARE(rs->editMode(), EditMode::None);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Baker"));
    QCOMPARE(rs->absolutePosition(), 1);
    QCOMPARE(rs->recordCount(), 4);
    rs->moveLast();
    QCOMPARE(rs->value("ID").toLongLong(), id);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Aaron"));
    // A set opened afterwards has it in its place.
    auto again = database->openRecordset("Data");
    QCOMPARE(walk(*again), QStringList({"Aaron", "Adams", "Baker", "Carter"}));
}

void TestRecordset::addNewOnEmptySetMakesTheNewRowCurrent() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    auto rs = database->openRecordset("Data");
    rs->addNew();
    rs->setValue("LAST_NAME", "First");
    // On a filled set update() goes back to the row that was current before addNew. Here there was
    // none, so the new row itself becomes current.
    rs->update();
    QVERIFY(!rs->bof() && !rs->eof());
    QCOMPARE(rs->absolutePosition(), 0);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("First"));
}

void TestRecordset::reservedIdIsNeverHandedOutTwice() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"A"});
    auto other = Database::open(path);
    auto mine = database->openRecordset("Data");
    auto theirs = other->openRecordset("Data");
    // Both rows are open at once on separate connections, so the numbers must differ before either
    // row is stored.
    mine->addNew();
    theirs->addNew();
    const qlonglong a = mine->value("ID").toLongLong();
    const qlonglong b = theirs->value("ID").toLongLong();
    QVERIFY(a != b);
    // Stored in the opposite order to the reservations: each row keeps the ID it was given,
    // whichever is written first.
    theirs->setValue("LAST_NAME", "Theirs");
    theirs->update();
    mine->setValue("LAST_NAME", "Mine");
    mine->update();
    // A cancelled new row uses its number up.
    mine->addNew();
    const qlonglong cancelled = mine->value("ID").toLongLong();
    mine->cancelUpdate();
    mine->addNew();
    // The cancelled number is above both earlier ones and the next is above it in turn, so a
    // number given up is not offered again.
    QVERIFY(mine->value("ID").toLongLong() > cancelled);
    QVERIFY(cancelled > std::max(a, b));
}

void TestRecordset::editUpdateStoresOnlyWhatChanged() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"Adams,Ann", "Baker,Bob"});
    auto rs = database->openRecordset("Data");
    rs->edit();
    QCOMPARE(rs->editMode(), EditMode::Edit);
    // Only CITY is set, so update() must write only CITY. Writing back the whole row would replace
    // the other connection's "Anna" with the "Ann" read earlier.
    rs->setValue("CITY", "Oslo");
    // Another connection changes a field this edit does not touch.
    {
        // The inner scope closes this connection before the first set updates, so both edits are
        // stored one after the other.
        auto other = Database::open(path);
        auto o = other->openRecordset("Data");
        o->edit();
        o->setValue("FIRST_NAME", "Anna");
        o->update();
    }
    rs->update();
    QCOMPARE(rs->absolutePosition(), 0);
    QCOMPARE(rs->value("CITY").toString(), QStringLiteral("Oslo"));
    // Reading "Anna" here also shows that the set does not go on serving the first name it had
    // before the update.
    QCOMPARE(rs->value("FIRST_NAME").toString(), QStringLiteral("Anna"));
    // Moving away without Update drops an edit.
    rs->edit();
    rs->setValue("CITY", "Bergen");
    rs->moveNext();
    rs->movePrevious();
    QCOMPARE(rs->value("CITY").toString(), QStringLiteral("Oslo"));
    QCOMPARE(rs->editMode(), EditMode::None);
}

void TestRecordset::deleteThenMove_data() {
    QTest::addColumn<int>("deleteAt");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("landsOn"); // empty: BOF or EOF
    // The columns are the position deleted, the direction moved and the name reached, in a set of
    // A, B and C.
    QTest::newRow("middle, next goes to the follower") << 1 << true << "C";
    QTest::newRow("middle, previous goes to the one before") << 1 << false << "A";
    QTest::newRow("first, previous reaches BOF") << 0 << false << "";
    QTest::newRow("first, next goes to the new first") << 0 << true << "B";
    QTest::newRow("last, next reaches EOF") << 2 << true << "";
    QTest::newRow("last, previous goes to the new last") << 2 << false << "B";
}

void TestRecordset::deleteThenMove() {
    QFETCH(int, deleteAt);
    QFETCH(bool, forward);
    QFETCH(QString, landsOn);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"A", "B", "C"});
    auto rs = database->openRecordset("Data");
    rs->setAbsolutePosition(deleteAt);
    const QString gone = rs->value("LAST_NAME").toString();
    // After a delete the set stands in the gap: the count drops to 2, there is no position and no
    // value can be read until a move.
    rs->deleteRow();
    QCOMPARE(rs->recordCount(), 2);
    QCOMPARE(rs->absolutePosition(), -1);
    QCOMPARE(codeOf([&] { rs->value(0); }), Error::Code::NoCurrentRecord);
    // Asks the file itself, so that a row merely hidden from the set would not pass.
    QCOMPARE(
        tolva::test::sqliteScalar(path, "SELECT count(*) FROM Data WHERE LAST_NAME = '" + gone + "'").toInt(),
        0);
    // The move starts from the gap. With B gone, next must land on C and not skip it, and previous
    // on A. With A gone, previous has nowhere to go and ends at BOF.
    if (forward)
        rs->moveNext();
    else
        rs->movePrevious();
    if (landsOn.isEmpty()) {
        QVERIFY(forward ? rs->eof() : rs->bof());
    } else {
        QCOMPARE(rs->value("LAST_NAME").toString(), landsOn);
    }
}

void TestRecordset::refusalsKeepTheBuffer_data() {
    // The message need only be part of the error's text, so a row may give the whole sentence or
    // just the piece that matters.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("text longer than its field")
        << "TITLE" << QVariant(QString(51, 'x')) << int(Error::Code::FieldTooLong)
        << "The value for field 'TITLE' is too long (at most 50 characters).";
    // For this row the test does not pass the value on; it leaves the last name unset or clears
    // it, as the mode requires.
    QTest::newRow("null last name") << "LAST_NAME" << QVariant() << int(Error::Code::NullKey)
                                    << "Field 'LAST_NAME' must have a value: it is part of the primary key.";
    QTest::newRow("letters for a number")
        << "REFERRED" << QVariant("abc") << int(Error::Code::TypeMismatch) << "REFERRED";
    // These 51 characters take 102 UTF-16 units, yet they are refused for being one character over
    // 50.
    QTest::newRow("51 characters beyond the BMP")
        << "TITLE" << QVariant(QStringLiteral("\U0001F600").repeated(51)) << int(Error::Code::FieldTooLong)
        << "at most 50 characters";
}

void TestRecordset::refusalsKeepTheBuffer() {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, code);
    QFETCH(QString, message);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"Adams"});
    // Each refusal is tried on a new row and on an edited one. Each pass opens a fresh set, so
    // nothing pending carries over.
    for (bool adding : {true, false}) {
        auto rs = database->openRecordset("Data");
        if (adding)
            rs->addNew();
        else
            rs->edit();
        const EditMode mode = rs->editMode();
        rs->setValue("FIRST_NAME", "Typed");
        // A new row needs a last name to be stored; giving it one leaves the field under test as
        // the sole cause of refusal.
        if (field != "LAST_NAME" && adding)
            rs->setValue("LAST_NAME", "New");
        // An edited row already holds "Adams", so the null must be set explicitly; a new row has
        // none to begin with.
        if (field == "LAST_NAME" && !adding)
            rs->setValue("LAST_NAME", QVariant());
        // A bad value may be refused when set or only when stored, so both calls are inside.
        const QString msg = messageOf([&] {
            if (field != "LAST_NAME")
                rs->setValue(field, value);
            rs->update();
        });
        QVERIFY2(msg.contains(message), qPrintable(msg));
        // Repeating the same attempt gives the code, and shows that the first refusal left the row
        // open for another try.
        QCOMPARE(int(codeOf([&] {
                     if (field != "LAST_NAME")
                         rs->setValue(field, value);
                     rs->update();
                 })),
                 code);
        // The mode and the typed first name survive both refusals, so a user could correct the
        // field and go on.
        QCOMPARE(rs->editMode(), mode);
        QCOMPARE(rs->value("FIRST_NAME").toString(), QStringLiteral("Typed"));
        // Nothing was written in part: there is still one row, and its first name is still null.
        QCOMPARE(tolva::test::sqliteScalar(path, "SELECT count(*) FROM Data").toInt(), 1);
        QVERIFY(!tolva::test::sqliteScalar(path, "SELECT FIRST_NAME FROM Data").isValid());
    }
}

// A field's size is in characters: a character beyond the BMP, two UTF-16
// units, counts once, for a new row and an edited one alike.
void TestRecordset::sizesCountCharacters_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    const QString emoji = QStringLiteral("\U0001F600");
    // 25 emoji are 50 UTF-16 units, so a check that counted units would refuse a text that fits.
    QTest::newRow("25 emoji in a 25-character first name") << "FIRST_NAME" << emoji.repeated(25);
    // One wide character and 24 plain ones make 25 characters in 26 units, just over the limit if
    // units were counted.
    QTest::newRow("a 25-character last name starting with a wide character")
        << "LAST_NAME" << QStringLiteral("\U00020BB7") + QString(24, 'x');
    QTest::newRow("two wide characters fill the state") << "STATE" << emoji + QStringLiteral("\U00020BB7");
}

void TestRecordset::sizesCountCharacters() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    auto rs = database->openRecordset("Data");
    rs->addNew();
    rs->setValue("LAST_NAME", "Adams");
    // When the field is LAST_NAME this replaces the "Adams" set just before, which is there for
    // the rows that test another field.
    rs->setValue(field, value);
    rs->update();
    rs->moveFirst();
    QCOMPARE(rs->value(field).toString(), value);
    // Storing the same full-width text again takes it through the path of an edit, which must
    // count as the path of a new row does.
    rs->edit();
    rs->setValue(field, value);
    rs->update();
    QCOMPARE(tolva::test::sqliteScalar(path, "SELECT " + field + " FROM Data").toString(), value);
    rs->edit();
    // One plain character more is over the width: 26 in a first name, 3 in a state.
    QCOMPARE(codeOf([&] {
                 rs->setValue(field, value + "y");
                 rs->update();
             }),
             Error::Code::FieldTooLong);
}

// The SQL of a set is joined from its parts: a text in the select list
// that looks like a placeholder ('50%1') stays as written, and the row
// statement still finds each row by its own key.
void TestRecordset::sqlTextIsNeverFilledInTwice() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Adams", "Baker", "Clark", "Davis", "Evans"});
    // Had the statement been built with QString::arg, the %1 inside the literal would be taken for
    // a marker and replaced, changing the text or pushing the real argument out of its place.
    auto rs = database->openRecordset(
        "SELECT Data.LAST_NAME, '50%1' AS Rate, '%4%3%2' AS Marks FROM Data ORDER BY Data.LAST_NAME");
    QVERIFY(rs->isUpdatable());
    QStringList seen;
    for (; !rs->eof(); rs->moveNext()) {
        QCOMPARE(rs->value("Rate").toString(), QStringLiteral("50%1"));
        QCOMPARE(rs->value("Marks").toString(), QStringLiteral("%4%3%2"));
        // Collecting the names shows that the walk reaches five different rows; a row statement
        // with a mangled key could repeat or lose some.
        seen << rs->value("LAST_NAME").toString();
    }
    QCOMPARE(seen, QStringList({"Adams", "Baker", "Clark", "Davis", "Evans"}));

    // A field whose name looks like a placeholder is edited like any other.
    database->appendTableDef(TableDef{"T",
                                      {FieldDef{"ID", FieldType::Long, 0, kAutoIncrField, false},
                                       FieldDef{"Rate%1", FieldType::Text, 10, 0, true},
                                       FieldDef{"B%2", FieldType::Text, 10, 0, true}},
                                      {IndexDef{"T_Key", {"ID"}, true, true}}});
    auto t = database->openRecordset("T");
    t->addNew();
    t->setValue("Rate%1", "one");
    t->update();
    t->moveFirst();
    t->edit();
    // Both fields change in one edit, so both odd names have to pass through the same update.
    t->setValue("Rate%1", "two");
    t->setValue("B%2", "three");
    t->update();
    QCOMPARE(t->value("Rate%1").toString(), QStringLiteral("two"));
    QCOMPARE(t->value("B%2").toString(), QStringLiteral("three"));
}

void TestRecordset::valuesConvertAndNullStaysApartFromEmpty() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    auto rs = database->openRecordset("Data");
    rs->addNew();
    rs->setValue("LAST_NAME", "Adams");
    // Empty text and null go into two fields of one row, so the file can be asked whether it kept
    // them apart.
    rs->setValue("FIRST_NAME", QString(""));
    rs->setValue("REFERRED", "12");
    // The text "12" already reads back as a number from the buffer, before update() stores it.
    QCOMPARE(rs->value("REFERRED"), QVariant(qlonglong(12)));
    rs->setValue("ZIP", QVariant());
    rs->update();
    // The three type names are joined without a separator: text for the empty first name, null for
    // the ZIP and integer for the converted number.
    QCOMPARE(tolva::test::sqliteScalar(
                 path, "SELECT typeof(FIRST_NAME) || typeof(ZIP) || typeof(REFERRED) FROM Data")
                 .toString(),
             QStringLiteral("textnullinteger"));
    // A second set reads the stored row, so the types checked below come from the file and not
    // from the buffer that was filled above.
    auto again = database->openRecordset("Data");
    QVERIFY(again->value("FIRST_NAME").isValid());
    QCOMPARE(again->value("FIRST_NAME").toString(), QString(""));
    QVERIFY(!again->value("ZIP").isValid());
    QCOMPARE(again->value("REFERRED").metaType().id(), QMetaType::LongLong);
    QCOMPARE(again->value("LAST_NAME").metaType().id(), QMetaType::QString);
    // An empty text in a number field means no number.
    again->edit();
    again->setValue("REFERRED", QString(""));
    QVERIFY(!again->value("REFERRED").isValid());
}

void TestRecordset::rowDeletedElsewhereShowsAsNoCurrentRecord() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"A", "B", "C"});
    auto rs = database->openRecordset("Data");
    {
        auto other = Database::open(path);
        auto o = other->openRecordset("Data");
        // The order is A, B, C, so this deletes B while the first set still has it among its rows.
        o->moveNext();
        o->deleteRow();
    }
    rs->moveNext();
    // The first set keeps a place for B: the position counts it, but reading or editing it fails.
    // This differs from a delete through the set itself, which lowers the count at once.
    QCOMPARE(rs->absolutePosition(), 1);
    QCOMPARE(codeOf([&] { rs->value("LAST_NAME"); }), Error::Code::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs->edit(); }), Error::Code::NoCurrentRecord);
    // The missing row does not block the way; the next step reaches C as usual.
    rs->moveNext();
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("C"));
}

void TestRecordset::findFirst_data() {
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("found"); // empty: no match
    QTest::newRow("prefix in another case") << "[LAST_NAME] LIKE 'm*'"
                                            << "Miller";
    // The rows sort as Adams, baker, Brown, Miller, Zorn, so baker comes before Brown although
    // Brown was added first.
    QTest::newRow("first of several in set order") << "[LAST_NAME] LIKE 'B*'"
                                                   << "baker";
    // IDs follow the order of adding, and Miller is the third name given.
    QTest::newRow("by ID") << "[ID] = 3"
                           << "Miller";
    QTest::newRow("miss") << "[LAST_NAME] LIKE 'Q*'"
                          << "";
    QTest::newRow("miss by ID") << "[ID] = 999"
                                << "";
}

void TestRecordset::findFirst() {
    QFETCH(QString, criteria);
    QFETCH(QString, found);
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Zorn", "Brown", "Miller", "baker", "Adams"});
    auto rs = database->openRecordset("Data");
    // Starting on the last row shows that the search begins at the front and not at the current
    // row: each name to be found lies before Zorn.
    rs->moveLast(); // Zorn
    rs->findFirst(criteria);
    QCOMPARE(rs->noMatch(), found.isEmpty());
    // A miss leaves the current row alone, so the set still stands on Zorn.
    QCOMPARE(rs->value("LAST_NAME").toString(), found.isEmpty() ? QStringLiteral("Zorn") : found);
}

void TestRecordset::findFirstSeesRowsEditedAndAddedThroughTheSet() {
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
    // The search must look at the edited name. Going by the old "Carter" it would pass over
    // position 2 and stop at Miller, at 3.
    QCOMPARE(rs->absolutePosition(), 2);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Mason"));
    // Miller becomes Young: no longer a match.
    rs->setAbsolutePosition(3);
    rs->edit();
    rs->setValue("LAST_NAME", "Young");
    rs->update();
    // With Mason renamed too, the set reads Adams, Baker, Clark, Young and no name begins with M.
    // A search still going by the earlier names would find one.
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
    // Four rows came first, so the added row is at position 4.
    QCOMPARE(rs->absolutePosition(), 4);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Moore"));
}

void TestRecordset::otherConnectionsSeeOnlyCommittedRows() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    auto rs = database->openRecordset("Data");
    rs->addNew();
    rs->setValue("LAST_NAME", "Pending");
    // Until update() the new row exists only in the set's buffer, so the other connection counts
    // 0.
    QCOMPARE(countOnOwnConnection(path), 0);
    rs->update();
    QCOMPARE(countOnOwnConnection(path), 1);
    // Inside a transaction update() alone is not enough: the count stays at 1 until commitTrans
    // and then becomes 2.
    database->beginTrans();
    rs->addNew();
    rs->setValue("LAST_NAME", "InTransaction");
    rs->update();
    QCOMPARE(countOnOwnConnection(path), 1);
    database->commitTrans();
    QCOMPARE(countOnOwnConnection(path), 2);
}

void TestRecordset::transactionsCommitAndRollBack() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    {
        auto database = makeEngineDatabase(path);
        addNames(*database, {"Keep"});
        database->beginTrans();
        addNames(*database, {"Dropped"});
        // An explicit rollback drops the row added since beginTrans and leaves "Keep", which was
        // stored before it.
        database->rollback();
        {
            // The guard leaves its scope without commit(), so its destructor rolls the row back;
            // the next block commits and keeps its row.
            Transaction t(*database);
            addNames(*database, {"GuardDropped"});
        }
        {
            Transaction t(*database);
            addNames(*database, {"GuardKept"});
            t.commit();
        }
        // This transaction is still open when the database leaves the scope, and its row is lost
        // with it.
        database->beginTrans();
        addNames(*database, {"LostWithTheConnection"});
    }
    // Opened only after the writing connection is gone, so it reads what the file really kept: two
    // of the five names.
    auto reader = Database::open(path, false, true);
    auto rs = reader->openRecordset("Data", RecordsetType::Snapshot);
    QCOMPARE(walk(*rs), QStringList({"GuardKept", "Keep"}));
}

void TestRecordset::forwardOnlyStreams() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"B", "A", "C"});
    auto rs = database->openRecordset("Data", RecordsetType::Snapshot, kForwardOnly);
    QStringList seen;
    // A forward-only set is read by the plain loop: it opens on its first row and each step goes
    // on until eof().
    while (!rs->eof()) {
        seen << rs->value("LAST_NAME").toString();
        rs->moveNext();
    }
    QCOMPARE(seen, QStringList({"A", "B", "C"}));
    QVERIFY(codeOf([&] { rs->moveNext(); }) == Error::Code::NoCurrentRecord);
    auto again = database->openRecordset("Data", RecordsetType::Snapshot, kForwardOnly);
    // Going back is refused, and so is moveFirst, even though the set is still on its first row.
    QVERIFY(codeOf([&] { again->movePrevious(); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { again->moveFirst(); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { again->edit(); }) == Error::Code::NotUpdatable);
    // This set has not reached its end, so it is closed by hand before the write below. The first
    // set stays open, and the write shows that being past its end is enough.
    again->close();
    // Once passed its end it holds no lock: a writer can commit.
    addNames(*database, {"D"});
    auto empty = database->openRecordset("SELECT * FROM Data WHERE LAST_NAME = 'none'",
                                         RecordsetType::Snapshot, kForwardOnly);
    // With no rows the set reports both ends at once, just as the other kinds do.
    QVERIFY(empty->bof() && empty->eof());
}

void TestRecordset::snapshotIsACopy() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"B", "A"});
    auto snap = database->openRecordset("Data", RecordsetType::Snapshot);
    QCOMPARE(snap->value("LAST_NAME").toString(), QStringLiteral("A"));
    addNames(*database, {"C"});
    {
        auto other = Database::open(path);
        auto o = other->openRecordset("Data");
        // The first row in order is A, so A becomes "Changed" in the file while the snapshot is
        // open.
        o->edit();
        o->setValue("LAST_NAME", "Changed");
        o->update();
    }
    // Neither the row added on the same connection nor the change made on another one shows in the
    // snapshot.
    QCOMPARE(walk(*snap), QStringList({"A", "B"}));
    QVERIFY(!snap->isUpdatable());
    QCOMPARE(codeOf([&] { snap->addNew(); }), Error::Code::NotUpdatable);
    // The comparison ignores case, so 'b' finds B at position 1. The search for C then misses,
    // since C came after the snapshot, and the position stays at 1.
    snap->findFirst("[LAST_NAME] = 'b'");
    QVERIFY(!snap->noMatch());
    QCOMPARE(snap->absolutePosition(), 1);
    snap->findFirst("[LAST_NAME] = 'C'");
    QVERIFY(snap->noMatch());
    QCOMPARE(snap->absolutePosition(), 1);
}

void TestRecordset::storedQueryByNameWithParameter() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Smith,Ann", "Jones,Bob", "Adams"});
    // The query is found whatever the case of the name asked for; name() gives the stored
    // spelling.
    QueryDef q = database->queryDef("tolvait");
    QCOMPARE(q.name(), QStringLiteral("TolvaIT"));
    QCOMPARE(q.sql(), people::kTolvaItSql);
    QCOMPARE(q.parameterCount(), 1);
    QCOMPARE(q.parameterName(0), QStringLiteral("f"));
    // Opening with the parameter unset is an error, not a search for nothing.
    QCOMPARE(codeOf([&] { q.openRecordset(); }), Error::Code::Engine); // no value yet
    q.setParameter("F", "*N*"); // in the last name of Jones, the first name of Ann Smith
    auto rs = q.openRecordset();
    QCOMPARE(walk(*rs), QStringList({"Jones", "Smith"}));
    // Parameter names ignore case, as "F" for "f" showed, but an unknown name is refused and not
    // silently dropped.
    QCOMPARE(codeOf([&] { q.setParameter("g", 1); }), Error::Code::NotFound);
    QCOMPARE(codeOf([&] { database->queryDef("nothing"); }), Error::Code::NotFound);

    auto refer = database->openRecordset("Refer");
    QCOMPARE(refer->fieldName(1), QStringLiteral("Name"));
    // A missing first name counts as empty text and does not turn the whole name into null. Adams
    // keeps the space before the first name and the two after it, hence three after the comma.
    QCOMPARE(walk(*refer, "Name"), QStringList({"Adams,   ", "Jones, Bob  ", "Smith, Ann  "}));
}

// A stored query of 10,000 OR terms, deeper than the stack took when each
// OR nested the one before, opens as an editable set like any other.
void TestRecordset::storedQueryOfThousandsOfTermsOpens() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    const QList<qlonglong> ids = addNames(*database, {"Adams", "Baker", "Clark"});
    QStringList terms;
    // Only term 5000 names a real row, Baker's. The others ask for IDs from 1000 to 10999, far
    // above the three in the table, so one row must come back.
    for (int k = 0; k < 10000; ++k)
        terms << QStringLiteral("Data.ID = ") + QString::number(k == 5000 ? ids[1] : k + 1000);
    database->createQueryDef("Wide", "SELECT Data.ID, Data.LAST_NAME FROM Data WHERE " + terms.join(" OR "));
    auto rs = database->openRecordset("Wide");
    QVERIFY(rs->isUpdatable());
    QCOMPARE(walk(*rs), QStringList({"Baker"}));
}

void TestRecordset::keyableQueryIsEditableThroughBaseColumns() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    const auto ids = addNames(*database, {"Ref", "A", "B", "C"});
    {
        auto all = database->openRecordset("Data");
        while (!all->eof()) {
            if (all->value("LAST_NAME").toString() != "Ref") {
                all->edit();
                // A and B now refer to Ref, and C holds 0, so the query below has two rows to find
                // and one to leave out.
                all->setValue("REFERRED", all->value("LAST_NAME").toString() == "C" ? 0 : ids[0]);
                all->update();
            }
            all->moveNext();
        }
    }
    // The query selects only REFERRED, without the key, yet the set must still know which row of
    // Data each value belongs to in order to edit it.
    auto detach = database->openRecordset(
        QStringLiteral("SELECT DISTINCTROW Data.REFERRED From Data WHERE ((Data.REFERRED=%1));").arg(ids[0]));
    QVERIFY(detach->isUpdatable());
    QCOMPARE(detach->recordCount(), 2);
    {
        Transaction t(*database);
        while (!detach->eof()) {
            detach->edit();
            // Setting 0 means the row no longer meets the query's condition. The set keeps its
            // rows as they were when opened, so the loop still reaches the second one.
            detach->setValue(0, 0);
            detach->update();
            detach->moveNext();
        }
        t.commit();
    }
    // Counted in the file after the commit, so it covers what was stored and not what the set
    // shows.
    QCOMPARE(tolva::test::sqliteScalar(
                 path, QStringLiteral("SELECT count(*) FROM Data WHERE REFERRED = %1").arg(ids[0]))
                 .toInt(),
             0);
}

void TestRecordset::computedColumnsAndReadOnlySetsRefuseEdits() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"Adams,Ann"});
    auto refer = database->openRecordset("REFER");
    // Either answer is accepted, as long as the computed Name cannot be written: an editable set
    // must refuse the field, a read-only one must refuse edit() itself.
    if (refer->isUpdatable()) {
        refer->edit();
        QCOMPARE(codeOf([&] { refer->setValue("Name", "x"); }), Error::Code::NotUpdatable);
    } else {
        QCOMPARE(codeOf([&] { refer->edit(); }), Error::Code::NotUpdatable);
    }
    // Opened read-only, so even the plain table, editable elsewhere, refuses edit, add and delete
    // alike.
    auto reader = Database::open(path, false, true);
    auto rs = reader->openRecordset("Data");
    QVERIFY(!rs->isUpdatable());
    QCOMPARE(codeOf([&] { rs->edit(); }), Error::Code::NotUpdatable);
    QCOMPARE(codeOf([&] { rs->addNew(); }), Error::Code::NotUpdatable);
    QCOMPARE(codeOf([&] { rs->deleteRow(); }), Error::Code::NotUpdatable);
    // A count stands for no single row of Data, so there is nothing an edit could be written to.
    auto counted = database->openRecordset(people::kCountSql);
    QVERIFY(!counted->isUpdatable());
    QCOMPARE(counted->value(0).toInt(), 1);
}

void TestRecordset::badPatternSurfacesAsError() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Adams"});
    QueryDef q = database->queryDef("TolvaIT");
    // The bracket is never closed. A bad pattern must raise an error, not quietly match nothing.
    q.setParameter(0, "*[AB*");
    QCOMPARE(codeOf([&] { q.openRecordset(); }), Error::Code::BadPattern);
    auto rs = database->openRecordset("Data");
    // The same kind of fault in a search is reported the same way, and the set stays on its first
    // row.
    QCOMPARE(codeOf([&] { rs->findFirst("[LAST_NAME] LIKE '[A*'"); }), Error::Code::BadPattern);
    QCOMPARE(rs->absolutePosition(), 0);
}

void TestRecordset::closedDatabaseMakesSetsUnusable() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Adams"});
    auto rs = database->openRecordset("Data");
    // The query and the set are both kept beyond the life of the database they came from.
    QueryDef kept = database->queryDef("TolvaIT");
    kept.setParameter(0, "*");
    database->close();
    QVERIFY(!database->isOpen());
    QVERIFY(codeOf([&] { kept.openRecordset(); }) != Error::Code(-1));
    database.reset();
    // Tried a second time because the Database object itself is now destroyed, not just closed;
    // the query must report an error and not reach into it.
    QVERIFY(codeOf([&] { kept.openRecordset(); }) != Error::Code(-1));
    // The open set had a current row before the close, yet both reading and moving now fail.
    QVERIFY(codeOf([&] { rs->value(0); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { rs->moveNext(); }) != Error::Code(-1));
    rs.reset(); // finalizing after the close is safe
}

QTEST_GUILESS_MAIN(TestRecordset)
#include "test_recordset.moc"
