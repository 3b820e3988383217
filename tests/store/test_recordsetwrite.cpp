/*
 * Writes through recordsets on one connection and checks the outcome in the set itself and, in
 * many tests, from the file by its path, so that a value merely held in a buffer is not taken for
 * a stored one. The write path runs from addNew or edit through setValue to update; cancelUpdate
 * or moving away drops the buffer. A new row takes its ID at addNew, before anything is stored,
 * and joins the end of the set. Inside a transaction other connections see nothing until the
 * commit, and a Transaction object that goes away uncommitted rolls back.
 */
#include "enginefixture.h"

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"

#include <QtTest>
#include <optional>

// Writing through recordsets: new rows and their IDs, edits, deletes, the
// values a field refuses, what other connections see, transactions, and
// which sets can be edited at all.

using namespace tolva;
using namespace tolva::db;
using tolva::test::addNames;
using tolva::test::codeOf;
using tolva::test::makeEngineDatabase;
using tolva::test::messageOf;
using tolva::test::walk;

namespace {

// Counts the rows as a stranger to the writing connection would, so uncommitted rows do not show.
// A new connection is opened per call and closed on return, and therefore no earlier read can
// colour the result. The count query gives one row even for an empty table, which is why value(0)
// can be read without a move.
int countOnOwnConnection(const QString& path) {
    auto reader = Database::open(path, false, true);
    auto rs = reader->openRecordset(people::kCountSql, RecordsetType::Snapshot, kForwardOnly);
    return rs->value(0).toInt();
}

} // namespace

// As every test makes its own folder and database, IDs start afresh in each and can be worked out
// from the rows added. The slots ending in _data supply rows for the slot of the same name.
class TestRecordsetWrite : public QObject {
    Q_OBJECT
private slots:
    void addNewReservesIdAndJoinsTheEnd();
    void addNewOnEmptySetMakesTheNewRowCurrent();
    void appendOnlySetKeepsOnlyTheRowAddedLast_data();
    void appendOnlySetKeepsOnlyTheRowAddedLast();
    void reservedIdIsNeverHandedOutTwice();
    void numbersInOneTransactionAreNeverGivenTwice_data();
    void numbersInOneTransactionAreNeverGivenTwice();
    void editUpdateStoresOnlyWhatChanged();
    void deleteThenMove_data();
    void deleteThenMove();
    void refusalsKeepTheBuffer_data();
    void refusalsKeepTheBuffer();
    void sizesCountCharacters_data();
    void sizesCountCharacters();
    void sqlTextIsNeverFilledInTwice();
    void valuesConvertAndNullStaysApartFromEmpty();
    void otherConnectionsSeeOnlyCommittedRows();
    void transactionsCommitAndRollBack();
    void keyableQueryIsEditableThroughBaseColumns();
    void computedColumnsAndReadOnlySetsRefuseEdits();
};

void TestRecordsetWrite::addNewReservesIdAndJoinsTheEnd() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    const auto ids = addNames(*database, {"Baker", "Adams", "Carter"});
    auto rs = database->openRecordset("Data");
    // In set order the rows are Adams, Baker, Carter, so one step leads to Baker at position 1.
    // This is the row the set must come back to after the update.
    rs->moveNext(); // Baker
    rs->addNew();
    QCOMPARE(rs->editMode(), EditMode::AddNew);
    // While a new row is being filled in, the set has no position, yet value and currentKey read
    // from the new row. Its ID is there already: three rows were added, so it follows the last of
    // their IDs. Fields not set yet are null.
    QCOMPARE(rs->absolutePosition(), -1);
    const qlonglong id = rs->value("ID").toLongLong();
    QCOMPARE(id, ids.last() + 1);
    QCOMPARE(rs->currentKey(), id);
    QVERIFY(!rs->value("LAST_NAME").isValid());
    QVERIFY(!rs->value("NOTES").isValid());
    rs->setValue("LAST_NAME", "Aaron");
    rs->update();

    // Back on Baker; the new row is at the end although it sorts first.
    QCOMPARE(rs->editMode(), EditMode::None);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Baker"));
    QCOMPARE(rs->absolutePosition(), 1);
    // The count goes from 3 to 4 without reopening the set, and moveLast then lands on the added
    // row.
    QCOMPARE(rs->recordCount(), 4);
    rs->moveLast();
    QCOMPARE(rs->value("ID").toLongLong(), id);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Aaron"));
    // A set opened afterwards has it in its place.
    auto again = database->openRecordset("Data");
    QCOMPARE(walk(*again), QStringList({"Aaron", "Adams", "Baker", "Carter"}));
}

void TestRecordsetWrite::addNewOnEmptySetMakesTheNewRowCurrent() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    // There is no earlier row to return to in an empty set, so after update the new row itself
    // becomes current, at position 0.
    auto rs = database->openRecordset("Data");
    rs->addNew();
    rs->setValue("LAST_NAME", "First");
    rs->update();
    QVERIFY(!rs->bof() && !rs->eof());
    QCOMPARE(rs->absolutePosition(), 0);
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("First"));
}

// The first row checks numbering from 1 in a new file, the second numbering on from existing rows,
// and the third the same when each update commits by itself.
void TestRecordsetWrite::appendOnlySetKeepsOnlyTheRowAddedLast_data() {
    QTest::addColumn<QStringList>("before"); // the rows the file holds already
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("empty table, one transaction") << QStringList() << true;
    QTest::newRow("rows already there, one transaction") << QStringList{"Baker", "Adams", "Carter"} << true;
    QTest::newRow("rows already there, a commit per row") << QStringList{"Baker", "Adams"} << false;
}

// An import adds through a set that reads none of the rows already there
// and keeps only the row it added last, so its memory does not grow with
// the file; every row it added is in the file, numbered on from the others.
void TestRecordsetWrite::appendOnlySetKeepsOnlyTheRowAddedLast() {
    QFETCH(QStringList, before);
    QFETCH(bool, inTransaction);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    // The IDs of the rows already there give the number the import must start from.
    const auto ids = addNames(*database, before);
    // The window's own set, open on the file meanwhile.
    auto window = database->openRecordset("Data");
    const QStringList shownBefore = walk(*window);
    QCOMPARE(shownBefore.size(), before.size());

    // The transaction is optional, so it is held in a std::optional and begun only when the data
    // row asks for it. It must begin before the first row is added and be committed by hand below,
    // or its destructor would undo the import.
    std::optional<Transaction> batch;
    if (inTransaction)
        batch.emplace(*database);
    auto rs = database->openRecordset("Data", RecordsetType::Dynaset, kAppendOnly);
    // The table may hold rows at this point, but an append-only set opens as if empty, at BOF and
    // EOF with a count of 0. It can still be written to.
    QVERIFY(rs->bof() && rs->eof());
    QCOMPARE(rs->recordCount(), 0);
    QVERIFY(rs->isUpdatable());
    // An empty table starts at 1. With Baker, Adams and Carter already there as 1 to 3, the five
    // new rows get 4 to 8.
    qlonglong next = ids.isEmpty() ? 1 : ids.last() + 1;
    const QStringList added{"Zed", "Young", "Xu", "Abbot", "Wu"};
    for (const QString& name : added) {
        rs->addNew();
        QCOMPARE(rs->value("ID").toLongLong(), next);
        rs->setValue("LAST_NAME", name);
        rs->update();
        // The new row is current and the only row the set holds.
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rs->absolutePosition(), 0);
        QCOMPARE(rs->value("LAST_NAME").toString(), name);
        QCOMPARE(rs->currentKey(), next);
        ++next;
    }
    // A new row given up leaves the last one current.
    rs->addNew();
    // This new row is not stored, which is why the total checked below counts just the five names.
    rs->cancelUpdate();
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Wu"));
    // With a single row, first and last are the same: one step forward is EOF, and one step back
    // returns to Wu.
    rs->moveFirst();
    rs->moveNext();
    QVERIFY(rs->eof());
    rs->movePrevious();
    QCOMPARE(rs->value("LAST_NAME").toString(), QStringLiteral("Wu"));
    // The row it holds can be edited as in any set.
    rs->edit();
    rs->setValue("FIRST_NAME", "Lee");
    rs->update();
    if (batch)
        batch->commit();

    // Read from the file after the commit. For the three data rows this is 0 + 5, 3 + 5 and 2 + 5
    // rows.
    QCOMPARE(tolva::test::rowsInData(path), int(before.size() + added.size()));
    auto reopened = database->openRecordset("SELECT * FROM Data ORDER BY LAST_NAME");
    QStringList all = before + added;
    // A plain sort is enough to match the query's order here, since each name starts with one
    // capital followed by small letters.
    all.sort();
    QCOMPARE(walk(*reopened), all);
    QCOMPARE(tolva::test::sqliteScalar(path, "SELECT FIRST_NAME FROM Data WHERE LAST_NAME = 'Wu'").toString(),
             QStringLiteral("Lee"));
    // The window's set still shows and moves through the rows it had.
    QCOMPARE(walk(*window), shownBefore);
}

void TestRecordsetWrite::reservedIdIsNeverHandedOutTwice() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"A"});
    auto other = Database::open(path);
    auto mine = database->openRecordset("Data");
    auto theirs = other->openRecordset("Data");
    // Both connections start a new row before either stores one. Their numbers can differ only if
    // addNew records the reservation where the other connection sees it; taking the highest stored
    // ID plus one would give both the same.
    mine->addNew();
    theirs->addNew();
    const qlonglong a = mine->value("ID").toLongLong();
    const qlonglong b = theirs->value("ID").toLongLong();
    QVERIFY(a != b);
    // The later reservation is stored first, so the order of updates need not follow the order of
    // numbers.
    theirs->setValue("LAST_NAME", "Theirs");
    theirs->update();
    mine->setValue("LAST_NAME", "Mine");
    mine->update();
    // A cancelled new row uses its number up.
    mine->addNew();
    const qlonglong cancelled = mine->value("ID").toLongLong();
    mine->cancelUpdate();
    mine->addNew();
    // Only a greater number is asked for, not the next one, so gaps are allowed. Reuse of the
    // cancelled number is not.
    QVERIFY(mine->value("ID").toLongLong() > cancelled);
    QVERIFY(cancelled > std::max(a, b));
}

// Each row names something that happens after the first new row in the transaction and could upset
// the numbering. The text is compared in the test to choose the branch.
void TestRecordsetWrite::numbersInOneTransactionAreNeverGivenTwice_data() {
    QTest::addColumn<QString>("between");
    QTest::newRow("nothing between two new rows") << "nothing";
    QTest::newRow("a new row given up") << "cancelled";
    QTest::newRow("a row added by plain SQL on the same connection") << "raw insert";
    QTest::newRow("a row added by another set on the same connection") << "other set";
    QTest::newRow("the set closed with a new row open") << "closed";
}

// A large import adds its people inside one transaction; what happens
// between two of them never makes a number come round twice, in the
// transaction or after it.
void TestRecordsetWrite::numbersInOneTransactionAreNeverGivenTwice() {
    QFETCH(QString, between);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    // Holds the highest number used so far, whether or not its row was stored. It lives outside
    // the inner block because the last check needs it after the database there is gone.
    qlonglong highest = 0;
    {
        auto database = makeEngineDatabase(path);
        addNames(*database, {"Before"});
        Transaction batch(*database);
        auto rs = database->openRecordset("Data");
        // Adds one row and returns the number it was given at addNew. It works on the one set
        // opened above, so successive calls share that set's state.
        const auto add = [&](const QString& name) {
            rs->addNew();
            const qlonglong id = rs->value("ID").toLongLong();
            rs->setValue("LAST_NAME", name);
            rs->update();
            return id;
        };
        const qlonglong first = add("First");
        highest = first;
        if (between == "cancelled") {
            rs->addNew();
            highest = rs->value("ID").toLongLong();
            rs->cancelUpdate();
        }
        if (between == "raw insert") {
            // Takes the very number the set would give next. If the first row got 2, this row is 3
            // and the following one must be 4; a set that counted on its own would offer 3 again.
            highest = first + 1;
            database->connection().exec(
                QStringLiteral("INSERT INTO Data (ID, LAST_NAME) VALUES (%1, 'Raw')").arg(highest));
        }
        if (between == "other set") {
            auto other = database->openRecordset("Data");
            other->addNew();
            highest = other->value("ID").toLongLong();
            other->setValue("LAST_NAME", "Other");
            other->update();
        }
        if (between == "closed") {
            // The set is closed with its new row neither stored nor cancelled. No second row is
            // added in this branch, so the number is tested only after the transaction.
            rs->addNew();
            highest = rs->value("ID").toLongLong();
            rs->close();
            batch.commit();
        } else {
            const qlonglong second = add("Second");
            QVERIFY2(second > highest, qPrintable(QStringLiteral("%1 after %2").arg(second).arg(highest)));
            // Exactly one more, so none of these events leaves a gap beyond the number it used
            // itself.
            QCOMPARE(second, highest + 1);
            highest = second;
            batch.commit();
        }
    }
    // After the transaction, on a new connection, the count goes on.
    auto database = Database::open(path);
    // The first database was destroyed with its block, so the count can only have come from the
    // file.
    auto rs = database->openRecordset("Data");
    rs->addNew();
    QCOMPARE(rs->value("ID").toLongLong(), highest + 1);
}

void TestRecordsetWrite::editUpdateStoresOnlyWhatChanged() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"Adams,Ann", "Baker,Bob"});
    auto rs = database->openRecordset("Data");
    rs->edit();
    QCOMPARE(rs->editMode(), EditMode::Edit);
    rs->setValue("CITY", "Oslo");
    // Another connection changes a field this edit does not touch.
    {
        // The other connection can store a change while this edit is open, so edit itself does not
        // lock the row against writers.
        auto other = Database::open(path);
        auto o = other->openRecordset("Data");
        o->edit();
        o->setValue("FIRST_NAME", "Anna");
        o->update();
    }
    rs->update();
    QCOMPARE(rs->absolutePosition(), 0);
    QCOMPARE(rs->value("CITY").toString(), QStringLiteral("Oslo"));
    // The edit began when the first name was Ann. If update wrote back the whole row, Anna would
    // be lost. Reading it here also shows that the set picks up the stored row again after the
    // update.
    QCOMPARE(rs->value("FIRST_NAME").toString(), QStringLiteral("Anna"));
    // Moving away without Update drops an edit.
    rs->edit();
    rs->setValue("CITY", "Bergen");
    rs->moveNext();
    rs->movePrevious();
    QCOMPARE(rs->value("CITY").toString(), QStringLiteral("Oslo"));
    QCOMPARE(rs->editMode(), EditMode::None);
}

// The six rows pair the first, middle and last place with both directions. What matters is that
// the row after the deleted one is not skipped and that the ends are still reached.
void TestRecordsetWrite::deleteThenMove_data() {
    QTest::addColumn<int>("deleteAt");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("landsOn"); // empty: BOF or EOF
    QTest::newRow("middle, next goes to the follower") << 1 << true << "C";
    QTest::newRow("middle, previous goes to the one before") << 1 << false << "A";
    QTest::newRow("first, previous reaches BOF") << 0 << false << "";
    QTest::newRow("first, next goes to the new first") << 0 << true << "B";
    QTest::newRow("last, next reaches EOF") << 2 << true << "";
    QTest::newRow("last, previous goes to the new last") << 2 << false << "B";
}

void TestRecordsetWrite::deleteThenMove() {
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
    // The delete leaves the set between two rows with position -1. Of A, B and C with B deleted, C
    // moves up to position 1; going next must give C and going back A. A plain increase of the old
    // position would step past C.
    rs->deleteRow();
    QCOMPARE(rs->recordCount(), 2);
    QCOMPARE(rs->absolutePosition(), -1);
    QCOMPARE(codeOf([&] { rs->value(0); }), Error::Code::NoCurrentRecord);
    // Counted from the file, so the delete is already stored when deleteRow returns, with no
    // update call.
    QCOMPARE(
        tolva::test::sqliteScalar(path, "SELECT count(*) FROM Data WHERE LAST_NAME = '" + gone + "'").toInt(),
        0);
    if (forward)
        rs->moveNext();
    else
        rs->movePrevious();
    if (landsOn.isEmpty()) {
        // An empty landsOn stands for the end in the direction of the move, since there is no row
        // left on that side.
        QVERIFY(forward ? rs->eof() : rs->bof());
    } else {
        QCOMPARE(rs->value("LAST_NAME").toString(), landsOn);
    }
}

// The message column is a part that must occur in the error text, so some rows give the full
// sentence and others just the piece that matters. An invalid QVariant stands for null.
void TestRecordsetWrite::refusalsKeepTheBuffer_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("text longer than its field")
        << "TITLE" << QVariant(QString(51, 'x')) << int(Error::Code::FieldTooLong)
        << "The value for field 'TITLE' is too long (at most 50 characters).";
    QTest::newRow("null last name") << "LAST_NAME" << QVariant() << int(Error::Code::NullKey)
                                    << "Field 'LAST_NAME' must have a value: it is part of the primary key.";
    QTest::newRow("letters for a number")
        << "REFERRED" << QVariant("abc") << int(Error::Code::TypeMismatch) << "REFERRED";
    // Each of these characters takes two UTF-16 units, 102 in all. They are refused because there
    // are 51 characters, one more than the field holds.
    QTest::newRow("51 characters beyond the BMP")
        << "TITLE" << QVariant(QStringLiteral("\U0001F600").repeated(51)) << int(Error::Code::FieldTooLong)
        << "at most 50 characters";
}

void TestRecordsetWrite::refusalsKeepTheBuffer() {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, code);
    QFETCH(QString, message);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"Adams"});
    // The same refusal is tried on a new row and on an existing one. A new set is opened each time
    // round, and the new row left open in the first pass is not stored, so the count below is 1 in
    // both.
    for (bool adding : {true, false}) {
        auto rs = database->openRecordset("Data");
        if (adding)
            rs->addNew();
        else
            rs->edit();
        const EditMode mode = rs->editMode();
        rs->setValue("FIRST_NAME", "Typed");
        // A new row needs a last name, so it gets a valid one here; otherwise the null key could
        // be reported in place of the fault under test. When the last name is itself the field
        // tested, a new row simply leaves it unset and an edited row sets it to null.
        if (field != "LAST_NAME" && adding)
            rs->setValue("LAST_NAME", "New");
        if (field == "LAST_NAME" && !adding)
            rs->setValue("LAST_NAME", QVariant());
        // The refusal may come from setValue or from update, so both are inside the call. The same
        // steps run again for the code, which also shows that a first refusal does not wear off or
        // end the edit.
        const QString msg = messageOf([&] {
            if (field != "LAST_NAME")
                rs->setValue(field, value);
            rs->update();
        });
        QVERIFY2(msg.contains(message), qPrintable(msg));
        QCOMPARE(int(codeOf([&] {
                     if (field != "LAST_NAME")
                         rs->setValue(field, value);
                     rs->update();
                 })),
                 code);
        // The row is still being edited in the same mode and the valid value typed earlier is
        // still in the buffer, so a user could correct the one field and go on.
        QCOMPARE(rs->editMode(), mode);
        QCOMPARE(rs->value("FIRST_NAME").toString(), QStringLiteral("Typed"));
        // Nothing of it has reached the file: there is one row, and its first name is still null.
        QCOMPARE(tolva::test::sqliteScalar(path, "SELECT count(*) FROM Data").toInt(), 1);
        QVERIFY(!tolva::test::sqliteScalar(path, "SELECT FIRST_NAME FROM Data").isValid());
    }
}

// A field's size is in characters: a character beyond the BMP, two UTF-16
// units, counts once, for a new row and an edited one alike.
void TestRecordsetWrite::sizesCountCharacters_data() {
    // The values fill their fields exactly when counted in characters, but not in UTF-16 units: 25
    // characters are 50 units, 1 + 24 characters are 26, and 2 characters are 4. A check by
    // QString length would refuse all three.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("25 emoji in a 25-character first name") << "FIRST_NAME" << emoji.repeated(25);
    QTest::newRow("a 25-character last name starting with a wide character")
        << "LAST_NAME" << QStringLiteral("\U00020BB7") + QString(24, 'x');
    QTest::newRow("two wide characters fill the state") << "STATE" << emoji + QStringLiteral("\U00020BB7");
}

void TestRecordsetWrite::sizesCountCharacters() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    auto rs = database->openRecordset("Data");
    rs->addNew();
    // The last name is part of the key and must have a value. In the data row that tests LAST_NAME
    // itself, the next line replaces this one.
    rs->setValue("LAST_NAME", "Adams");
    rs->setValue(field, value);
    rs->update();
    rs->moveFirst();
    QCOMPARE(rs->value(field).toString(), value);
    rs->edit();
    rs->setValue(field, value);
    rs->update();
    // Read from the file to show that the text was stored whole and not cut between the two units
    // of a pair.
    QCOMPARE(tolva::test::sqliteScalar(path, "SELECT " + field + " FROM Data").toString(), value);
    rs->edit();
    // One more character, even a narrow one, goes over the limit: 26 where 25 fit, or 3 where 2
    // fit.
    QCOMPARE(codeOf([&] {
                 rs->setValue(field, value + "y");
                 rs->update();
             }),
             Error::Code::FieldTooLong);
}

// The SQL of a set is joined from its parts: a text in the select list
// that looks like a placeholder ('50%1') stays as written, and the row
// statement still finds each row by its own key.
void TestRecordsetWrite::sqlTextIsNeverFilledInTwice() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Adams", "Baker", "Clark", "Davis", "Evans"});
    // QString::arg also replaces markers in text that an earlier arg call put in. With chained
    // calls, the 1 after 50% could be swapped for some other part of the statement. The key is not
    // in the select list, and the set can be edited all the same.
    auto rs = database->openRecordset(
        "SELECT Data.LAST_NAME, '50%1' AS Rate, '%4%3%2' AS Marks FROM Data ORDER BY Data.LAST_NAME");
    QVERIFY(rs->isUpdatable());
    QStringList seen;
    // Reading all five rows checks the row statement as well as the list: were its key condition
    // damaged, rows would come back wrong or not at all.
    for (; !rs->eof(); rs->moveNext()) {
        QCOMPARE(rs->value("Rate").toString(), QStringLiteral("50%1"));
        QCOMPARE(rs->value("Marks").toString(), QStringLiteral("%4%3%2"));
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
    // Two fields with such names change in one update, so both names stand in the same statement
    // and could be taken for places to fill in.
    t->edit();
    t->setValue("Rate%1", "two");
    t->setValue("B%2", "three");
    t->update();
    QCOMPARE(t->value("Rate%1").toString(), QStringLiteral("two"));
    QCOMPARE(t->value("B%2").toString(), QStringLiteral("three"));
}

void TestRecordsetWrite::valuesConvertAndNullStaysApartFromEmpty() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    auto rs = database->openRecordset("Data");
    rs->addNew();
    rs->setValue("LAST_NAME", "Adams");
    // QString("") is empty but not null, so it is stored as text. The invalid QVariant given to
    // ZIP below is stored as NULL.
    rs->setValue("FIRST_NAME", QString(""));
    rs->setValue("REFERRED", "12");
    // The text is turned into a number by setValue already, before update, so reading the buffer
    // gives the type a stored row would give.
    QCOMPARE(rs->value("REFERRED"), QVariant(qlonglong(12)));
    rs->setValue("ZIP", QVariant());
    rs->update();
    // typeof shows how SQLite holds the values: text, null and integer joined into one string, so
    // a single query checks all three.
    QCOMPARE(tolva::test::sqliteScalar(
                 path, "SELECT typeof(FIRST_NAME) || typeof(ZIP) || typeof(REFERRED) FROM Data")
                 .toString(),
             QStringLiteral("textnullinteger"));
    auto again = database->openRecordset("Data");
    // A new set reads the values back from the table: the empty text is still a value and ZIP is
    // still null, so the two are told apart after storing too.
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

void TestRecordsetWrite::otherConnectionsSeeOnlyCommittedRows() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    auto rs = database->openRecordset("Data");
    rs->addNew();
    rs->setValue("LAST_NAME", "Pending");
    // The row exists only in the buffer, although its ID is already taken. A reader on another
    // connection must not count it.
    QCOMPARE(countOnOwnConnection(path), 0);
    rs->update();
    QCOMPARE(countOnOwnConnection(path), 1);
    database->beginTrans();
    rs->addNew();
    rs->setValue("LAST_NAME", "InTransaction");
    rs->update();
    // update has run, but inside a transaction that does not publish the row; the count stays at 1
    // until commitTrans makes it 2.
    QCOMPARE(countOnOwnConnection(path), 1);
    database->commitTrans();
    QCOMPARE(countOnOwnConnection(path), 2);
}

// Five writes end in different ways: a plain one, an explicit rollback, a guard that goes out of
// scope uncommitted, a guard that commits, and a transaction still open when its connection
// closes.
void TestRecordsetWrite::transactionsCommitAndRollBack() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    {
        auto database = makeEngineDatabase(path);
        addNames(*database, {"Keep"});
        database->beginTrans();
        addNames(*database, {"Dropped"});
        database->rollback();
        {
            Transaction t(*database);
            addNames(*database, {"GuardDropped"});
        }
        {
            Transaction t(*database);
            addNames(*database, {"GuardKept"});
            t.commit();
        }
        database->beginTrans();
        // The block ends here with the transaction open, so destroying the database must discard
        // the row.
        addNames(*database, {"LostWithTheConnection"});
    }
    // A fresh connection sees what the file really holds. Of the five names, the plain write and
    // the committed guard remain.
    auto reader = Database::open(path, false, true);
    auto rs = reader->openRecordset("Data", RecordsetType::Snapshot);
    QCOMPARE(walk(*rs), QStringList({"GuardKept", "Keep"}));
}

void TestRecordsetWrite::keyableQueryIsEditableThroughBaseColumns() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    // Ref is the person the others point to. The loop below gives A and B its ID in REFERRED and
    // gives C a 0, so the query that follows has exactly two rows.
    const auto ids = addNames(*database, {"Ref", "A", "B", "C"});
    {
        auto all = database->openRecordset("Data");
        while (!all->eof()) {
            if (all->value("LAST_NAME").toString() != "Ref") {
                all->edit();
                all->setValue("REFERRED", all->value("LAST_NAME").toString() == "C" ? 0 : ids[0]);
                all->update();
            }
            all->moveNext();
        }
    }
    // The select list has only REFERRED and no key, and yet each update has to reach the right
    // row. The set must therefore keep the key of each row by itself.
    auto detach = database->openRecordset(
        QStringLiteral("SELECT DISTINCTROW Data.REFERRED From Data WHERE ((Data.REFERRED=%1));").arg(ids[0]));
    QVERIFY(detach->isUpdatable());
    QCOMPARE(detach->recordCount(), 2);
    {
        Transaction t(*database);
        // After its update a row no longer meets the query's condition. The set still steps on to
        // the second row because its list of rows was fixed at opening; a list that followed the
        // condition would shrink during the loop.
        while (!detach->eof()) {
            detach->edit();
            detach->setValue(0, 0);
            detach->update();
            detach->moveNext();
        }
        t.commit();
    }
    // Counted from the file after the commit: no row still points to Ref.
    QCOMPARE(tolva::test::sqliteScalar(
                 path, QStringLiteral("SELECT count(*) FROM Data WHERE REFERRED = %1").arg(ids[0]))
                 .toInt(),
             0);
}

void TestRecordsetWrite::computedColumnsAndReadOnlySetsRefuseEdits() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    auto database = makeEngineDatabase(path);
    addNames(*database, {"Adams,Ann"});
    auto refer = database->openRecordset("REFER");
    // Either behaviour is accepted. If the stored query opens as an editable set, its computed
    // Name must refuse a value; if not, the refusal has to come from edit.
    if (refer->isUpdatable()) {
        refer->edit();
        QCOMPARE(codeOf([&] { refer->setValue("Name", "x"); }), Error::Code::NotUpdatable);
    } else {
        QCOMPARE(codeOf([&] { refer->edit(); }), Error::Code::NotUpdatable);
    }
    // The same table that is editable on the first connection is not on one opened like this, and
    // all three ways to begin a change are refused with the same code.
    auto reader = Database::open(path, false, true);
    auto rs = reader->openRecordset("Data");
    QVERIFY(!rs->isUpdatable());
    QCOMPARE(codeOf([&] { rs->edit(); }), Error::Code::NotUpdatable);
    QCOMPARE(codeOf([&] { rs->addNew(); }), Error::Code::NotUpdatable);
    QCOMPARE(codeOf([&] { rs->deleteRow(); }), Error::Code::NotUpdatable);
    // A count stands for many rows at once, so it has no single row to write to, even on a
    // writable connection. Its value can still be read.
    auto counted = database->openRecordset(people::kCountSql);
    QVERIFY(!counted->isUpdatable());
    QCOMPARE(counted->value(0).toInt(), 1);
}

// Runs without a GUI application, like the other test program. The .moc include must follow the
// class, since it holds the generated code for its slots.
QTEST_GUILESS_MAIN(TestRecordsetWrite)
#include "test_recordsetwrite.moc"
