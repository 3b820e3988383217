/*
 * Runs the store's engine on real files, each test in a scratch folder of its own: which files it
 * refuses to open or create, whether a table definition survives a round trip, which rules the
 * file enforces without the engine, and how names and SQL text are resolved. Slots ending in _data
 * fill the rows that Qt Test then feeds to the slot of the same name. Refusals are read through
 * codeOf, where Error::Code(-1) stands for a call that threw nothing. Several tests close the
 * engine's database before they read or change its file by other means.
 */
#include "damagedfile.h"
#include "enginefixture.h"
#include "ordinaryuser.h"

#include "base/error.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/textindex.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

#include <sys/wait.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::db;
using tolva::test::addNames;
using tolva::test::codeOf;
using tolva::test::makeEngineDatabase;
using tolva::test::readAll;
using tolva::test::rowsInData;
using tolva::test::walk;
using tolva::test::writeFile;

namespace {

// A real database file of several pages.
QByteArray realDatabaseBytes(const QString& folder) {
    // Kept under another name than the roster.mdb that callers write into the same folder from
    // these bytes.
    const QString path = folder + "/real.mdb";
    {
        // The block ends the database's life before the file is read, so the bytes are those of a
        // closed file.
        auto database = makeEngineDatabase(path);
        QStringList names;
        // Both markers take the same number, so i = 7 gives "Person number 7,First name 7", last
        // name before the comma and first name after it. The 300 rows are there to push the file
        // past the four pages that the truncation test insists on.
        for (int i = 0; i < 300; ++i)
            names << QStringLiteral("Person number %1,First name %1").arg(i);
        addNames(*database, names);
    }
    return readAll(path);
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void openRefusesWhatIsNotADatabase_data();
    void openRefusesWhatIsNotADatabase();
    void openRefusesAnUnreadableFile();
    void createRefusesAnExistingFile();
    void tableDefComesBackAsAppended();
    void appendTableDefRefusesBadDefinitions_data();
    void appendTableDefRefusesBadDefinitions();
    void fileItselfEnforcesSizesKeysAndZeroLength_data();
    void fileItselfEnforcesSizesKeysAndZeroLength();
    void stockShellReadsAndAddsRows();
    void openRecordsetResolvesNamesAndText();
    void quickCheckReportsOk();
    void failedOpenFreesItsHandle_data();
    void failedOpenFreesItsHandle();
    void missingColumnIsAnErrorNotItsName();
};

void TestDatabase::openRefusesWhatIsNotADatabase_data() {
    // This call has to come first: it sets up the kind and code columns that the two rows below
    // rely on. Those two kinds are built in the test itself, the others by makeNotADatabase.
    tolva::test::addNotADatabaseRows();
    QTest::newRow("header then garbage") << "header" << int(Error::Code::NotADatabase);
    QTest::newRow("truncated after two pages") << "truncated" << int(Error::Code::NotADatabase);
}

void TestDatabase::openRefusesWhatIsNotADatabase() {
    QFETCH(QString, kind);
    QFETCH(int, code);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    if (kind == "header") {
        QByteArray bytes = realDatabaseBytes(tmp.path());
        // SQLite's file header is the first 100 bytes and stays whole, so the damage shows only
        // once a page is read. Byte 100, the type of the first b-tree page, becomes (3700 + 11) &
        // 0xff = 127, which is no valid page type. The formula gives the same bytes on every run.
        for (int i = 100; i < bytes.size(); ++i)
            bytes[i] = char((i * 37 + 11) & 0xff);
        writeFile(path, bytes);
    } else if (kind == "truncated") {
        const QByteArray bytes = realDatabaseBytes(tmp.path());
        // Makes sure that the cut loses something: more than 16384 bytes go in and 8192 stay, with
        // an intact header in front.
        QVERIFY(bytes.size() > 4 * 4096);
        writeFile(path, bytes.left(2 * 4096));
    } else {
        tolva::test::makeNotADatabase(kind, path);
    }
    const QByteArray before = readAll(path);
    // Both modes run on the same file with a comparison after each, so a refused read-write open
    // is also shown to have changed no byte.
    for (bool readOnly : {true, false}) {
        QCOMPARE(int(codeOf([&] { Database::open(path, false, readOnly); })), code);
        QCOMPARE(readAll(path), before);
    }
    if (kind == "missing")
        QVERIFY(!QFileInfo::exists(path)); // nothing created
    // SQLite names its rollback journal after the database, so a file here would mean that the
    // refused open had begun to write.
    QVERIFY(!QFileInfo::exists(path + "-journal"));
}

void TestDatabase::openRefusesAnUnreadableFile() {
    tolva::test::TempFolder tmp;
    // The ordinary user must be able to reach the folder, so that the file's own permissions are
    // what stops the open.
    tolva::test::openToEverybody(tmp.path());
    const QString path = tmp.file("roster.mdb");
    makeEngineDatabase(path);
    // An empty set of permissions takes reading and writing away from everybody, the owner
    // included.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    // Starts as the "nothing thrown" value and is declared outside the block, because it is
    // checked after the ordinary user's part has ended.
    Error::Code code = Error::Code(-1);
    {
        // Root may read a file whatever its permission bits say, so the open has to run as
        // somebody else. The change of user lasts until the block ends, before the permissions are
        // given back.
        tolva::test::AsOrdinaryUser nobody;
        if (!QFileInfo::exists(path))
            QSKIP("the ordinary user cannot reach the scratch folder");
        code = codeOf([&] { Database::open(path, false, true); });
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Either code is an acceptable answer to a file that cannot be read; an open that succeeded
    // leaves -1 and fails here.
    QVERIFY(code == Error::Code::NotADatabase || code == Error::Code::Io);
}

void TestDatabase::createRefusesAnExistingFile() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    // Plain text, not a database: create has to refuse because the file exists, whatever is in it,
    // and the comparison below shows that the text was not overwritten.
    writeFile(path, "keep me");
    QCOMPARE(codeOf([&] { Database::create(path); }), Error::Code::FileExists);
    QCOMPARE(readAll(path), QByteArray("keep me"));
    // Missing parent folders are not made on the way; the failure is reported as Io, distinct from
    // FileExists.
    QCOMPARE(codeOf([&] { Database::create(tmp.file("no/such/folder/x.mdb")); }), Error::Code::Io);
}

void TestDatabase::tableDefComesBackAsAppended() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    // The returned database is dropped at the end of this statement, so everything below is read
    // back from the file by a new connection and not from memory.
    makeEngineDatabase(path);
    auto database = Database::open(path);
    QCOMPARE(database->tableNames(), QStringList({"Data"}));
    QCOMPARE(database->queryDefNames(), QStringList({"REFER", "TolvaIT"}));
    QCOMPARE(database->queryDef("refer").sql(), people::kReferSql);

    const TableDef expected = people::dataTableDef();
    // Asked for in odd capitals on purpose: the lookup ignores case, while the name that comes
    // back keeps its stored spelling.
    const TableDef got = database->tableDef("dAtA");
    QCOMPARE(got.name, QStringLiteral("Data"));
    // The counts are compared before the loops because a failed QCOMPARE leaves the test, which
    // keeps the indexing into expected within range.
    QCOMPARE(got.fields.size(), expected.fields.size());
    for (size_t i = 0; i < got.fields.size(); ++i) {
        QCOMPARE(got.fields[i].name, expected.fields[i].name);
        QCOMPARE(got.fields[i].type, expected.fields[i].type);
        QCOMPARE(got.fields[i].size, expected.fields[i].size);
        QCOMPARE(got.fields[i].attributes, expected.fields[i].attributes);
        QCOMPARE(got.fields[i].allowZeroLength, expected.fields[i].allowZeroLength);
    }
    QCOMPARE(got.indexes.size(), expected.indexes.size());
    for (size_t i = 0; i < got.indexes.size(); ++i) {
        QCOMPARE(got.indexes[i].name, expected.indexes[i].name);
        QCOMPARE(got.indexes[i].fields, expected.indexes[i].fields);
        QCOMPARE(got.indexes[i].primary, expected.indexes[i].primary);
        QCOMPARE(got.indexes[i].unique, expected.indexes[i].unique);
    }
    // The indexes are real SQLite indexes under the same names.
    QCOMPARE(tolva::test::sqliteScalar(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                             "tbl_name = 'Data' AND sql IS NOT NULL")
                 .toInt(),
             9);
    QCOMPARE(codeOf([&] { database->tableDef("Nothing"); }), Error::Code::NotFound);
}

void TestDatabase::appendTableDefRefusesBadDefinitions_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("table exists, other case") << "exists";
    QTest::newRow("index on a missing field") << "indexField";
    QTest::newRow("field named twice") << "twice";
    QTest::newRow("text wider than 255") << "wide";
    QTest::newRow("auto-increment text") << "autoText";
}

void TestDatabase::appendTableDefRefusesBadDefinitions() {
    QFETCH(QString, fault);
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    // A sound definition to begin with: one text field, 10 wide, no index. Each row spoils one
    // thing in it, so a refusal can be put down to that fault. The added field "a" clashes with
    // "A" because names are compared without case, and 256 is one more than the widest text
    // allowed.
    TableDef def{"Other", {FieldDef{"A", FieldType::Text, 10, 0, true}}, {}};
    if (fault == "exists")
        def.name = "DATA";
    else if (fault == "indexField")
        def.indexes.push_back(IndexDef{"ix", {"B"}, false, false});
    else if (fault == "twice")
        def.fields.push_back(FieldDef{"a", FieldType::Long, 0, 0, false});
    else if (fault == "wide")
        def.fields[0].size = 256;
    else if (fault == "autoText")
        def.fields[0].attributes = kAutoIncrField;
    // Asks that something is thrown, not which code, so the kind of error may differ from fault to
    // fault.
    QVERIFY(codeOf([&] { database->appendTableDef(def); }) != Error::Code(-1));
    // Nothing of a refused definition is left behind.
    QCOMPARE(database->tableNames(), QStringList({"Data"}));
}

void TestDatabase::fileItselfEnforcesSizesKeysAndZeroLength_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("accepted");
    // The limits tried here belong to the table T that the test creates: K is 10 wide, N 25, Z 10
    // and P%2 3.
    QTest::newRow("25 characters fit")
        << "INSERT INTO T(K, N) VALUES('k1', '" + QString(25, 'x') + "')" << true;
    QTest::newRow("26 characters do not")
        << "INSERT INTO T(K, N) VALUES('k1', '" + QString(26, 'x') + "')" << false;
    // K is left out and so is null. SQLite by itself accepts nulls in a text key, so the refusal
    // has to come from a rule written into the table.
    QTest::newRow("key field may not be null") << "INSERT INTO T(N) VALUES('n')" << false;
    // Z is the one field of T defined without allowZeroLength; the next row stores the same empty
    // text in N, which has it.
    QTest::newRow("zero length refused where not allowed") << "INSERT INTO T(K, Z) VALUES('k1', '')" << false;
    QTest::newRow("zero length kept where allowed") << "INSERT INTO T(K, N) VALUES('k1', '')" << true;
    // The first insert is valid and the second differs from it in case alone, so the refusal comes
    // from the unique key. sqlite3_exec stops at the first statement that fails.
    QTest::newRow("unique key ignores case")
        << "INSERT INTO T(K) VALUES('a'); INSERT INTO T(K) VALUES('A')" << false;
    // One such character takes two UTF-16 units in a QString and four bytes in UTF-8. 25 of them
    // are 50 units or 100 bytes, so a limit counted in either would refuse text that fits.
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("25 characters beyond the BMP fit")
        << "INSERT INTO T(K, N) VALUES('k1', '" + emoji.repeated(25) + "')" << true;
    QTest::newRow("26 characters beyond the BMP do not")
        << "INSERT INTO T(K, N) VALUES('k1', '" + emoji.repeated(26) + "')" << false;
    // To QString::arg the %2 in this name looks like a marker, so SQL put together with chained
    // arg calls could garble the name or the size. The field is 3 wide: 'abcd' must fail and 'abc'
    // must pass.
    QTest::newRow("a field named with a per cent sign keeps its size")
        << "INSERT INTO T(K, \"P%2\") VALUES('k1', 'abcd')" << false;
    QTest::newRow("and takes what fits") << "INSERT INTO T(K, \"P%2\") VALUES('k1', 'abc')" << true;
}

void TestDatabase::fileItselfEnforcesSizesKeysAndZeroLength() {
    QFETCH(QString, sql);
    QFETCH(bool, accepted);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("t.mdb");
    {
        auto database = Database::create(path);
        // The key index names its field "k" although the field is "K", so the definition also
        // depends on names matching without case.
        database->appendTableDef(TableDef{
            "T",
            {FieldDef{"K", FieldType::Text, 10, 0, true}, FieldDef{"N", FieldType::Text, 25, 0, true},
             FieldDef{"Z", FieldType::Text, 10, 0, false}, FieldDef{"P%2", FieldType::Text, 3, 0, true}},
            {IndexDef{"PrimaryKey", {"k"}, true, true}}});
    }
    // A bare SQLite connection with none of the engine's code in between: whatever is refused here
    // is refused by constraints and indexes stored in the file.
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    // Closed before the comparison, since a failed QCOMPARE returns at once and would skip the
    // close.
    sqlite3_close(h);
    QCOMPARE(rc == SQLITE_OK, accepted);
}

void TestDatabase::stockShellReadsAndAddsRows() {
    // The set-up installs the shell, so its absence is a fault, not a reason
    // to skip the one check that the file needs nothing of ours.
    const QString shell = QStandardPaths::findExecutable("sqlite3", {"/usr/bin"});
    QVERIFY2(!shell.isEmpty(), "/usr/bin/sqlite3 is not installed");
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    {
        auto database = makeEngineDatabase(path);
        addNames(*database, {"baker", "Adams"});
    }
    // Feeds a script to the shell and returns what it printed. A failure comes back as a text too,
    // so it turns up in the message of the check that reads the result.
    const auto runShell = [&](const QString& script) {
        QProcess p;
        // With -bail the shell stops at the first statement that fails instead of carrying on with
        // the rest.
        p.start(shell, {"-bail", path});
        if (!p.waitForStarted())
            return QStringLiteral("shell did not start");
        p.write(script.toUtf8() + '\n');
        // The end of input is what makes the shell quit; without it the wait below would run its
        // full 30 seconds.
        p.closeWriteChannel();
        if (!p.waitForFinished(30000))
            return QStringLiteral("shell did not finish");
        // Anything on the error channel counts as a failure, even with an exit code of 0.
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (p.exitCode() != 0 || !err.isEmpty())
            return QStringLiteral("shell failed: ") + err;
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // Every table the file holds, whatever it is called, and the file's own
    // check, which evaluates every CHECK constraint with the shell's functions.
    const QStringList tables = runShell("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;")
                                   .split('\n', Qt::SkipEmptyParts);
    QVERIFY2(tables.contains("Data"), qPrintable(tables.join(',')));
    // More than one table means that the engine's own tables are read by the plain shell as well,
    // not just the people.
    QVERIFY2(tables.size() > 1, qPrintable(tables.join(',')));
    QStringList script;
    for (const QString& t : tables)
        script << QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1;").arg(t);
    script << "PRAGMA integrity_check;"
           << "INSERT INTO Data(LAST_NAME) VALUES('X');"
           << "SELECT group_concat(LAST_NAME, '|') FROM (SELECT LAST_NAME FROM Data ORDER BY LAST_NAME);";
    const QString out = runShell(script.join('\n'));
    // The line breaks around it make sure that ok is a whole line, not part of a value in some
    // row.
    QVERIFY2(out.contains("\nok\n"), qPrintable(out));
    // Compared byte by byte, X would sort before baker. This order shows that the shell applies
    // the field's case-blind sorting with nothing added to it.
    QVERIFY2(out.contains("Adams|baker|X"), qPrintable(out));

    auto database = Database::open(path);
    auto rs = database->openRecordset("Data");
    QCOMPARE(walk(*rs), QStringList({"Adams", "baker", "X"}));
    rs->moveLast();
    // baker and Adams were added first and hold 1 and 2, so the shell's row got 3. addNew already
    // shows the next number, 4, and cancelUpdate drops that row again.
    QCOMPARE(rs->value("ID").toLongLong(), 3);
    rs->addNew();
    QCOMPARE(rs->value("ID").toLongLong(), 4);
    rs->cancelUpdate();
    // Closed before the shell writes, so that no read lock of this connection stands in its way.
    rs->close();

    // The shell changes and removes people, and the keyword index follows:
    // FTS5's own check compares it with every row, and the keyword group
    // read through the index is the one the changes make.
    const QString changed =
        runShell("UPDATE Data SET NOTES = 'knows Kennedy' WHERE LAST_NAME = 'baker';\n"
                 "UPDATE Data SET ID = 7, NOTES = 'a Kennedy fan' WHERE LAST_NAME = 'X';\n"
                 "DELETE FROM Data WHERE LAST_NAME = 'Adams';\n"
                 "INSERT INTO Data(LAST_NAME, CITY) VALUES('Young', 'Kennedyville');\n"
                 "INSERT INTO tolva_keyword(tolva_keyword, rank) VALUES('integrity-check', 1);\n"
                 "PRAGMA integrity_check;\n");
    // The check is the one statement that prints anything, so a bare ok also means that all the
    // others ran without error.
    QCOMPARE(changed, QStringLiteral("ok\n"));
    QueryDef keyword = database->queryDef("TolvaIT");
    // The word is found in NOTES for baker and X and in CITY for Young, there as part of the
    // longer Kennedyville, and the capitals of the pattern do not matter.
    keyword.setParameter(0, "*KENNEDY*");
    QCOMPARE(walk(*keyword.openRecordset()), QStringList({"baker", "X", "Young"}));
    // A new recordset stands on its first row, baker, so one step leads to X and its new ID.
    auto group = keyword.openRecordset();
    group->moveNext();
    QCOMPARE(group->value("ID").toLongLong(), 7);
    QVERIFY(db::trustedTextIndex(database->connection()).has_value());
}

void TestDatabase::openRecordsetResolvesNamesAndText() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"Adams,Ann"});
    // The same table by a name in other case and by a name in brackets; both must give all 17
    // fields.
    QCOMPARE(database->openRecordset("data")->fieldCount(), 17);
    QCOMPARE(database->openRecordset("[Data]")->fieldCount(), 17);
    QCOMPARE(database->openRecordset("refer")->fieldCount(), 2);
    QCOMPARE(database->openRecordset("SELECT Data.FIRST_NAME FROM Data;")->value(0).toString(),
             QStringLiteral("Ann"));
    QCOMPARE(codeOf([&] { database->openRecordset("Nothing"); }), Error::Code::NotFound);
    // The name is found in spite of its case, so the error is Engine and not NotFound.
    QCOMPARE(codeOf([&] { database->openRecordset("tolvait"); }),
             Error::Code::Engine); // its parameter has no value
    // Text that does not select rows is turned down before it runs: the count below still finds
    // the one person.
    QCOMPARE(codeOf([&] { database->openRecordset("DELETE FROM Data"); }), Error::Code::Untranslatable);
    QCOMPARE(database->openRecordset("Data")->recordCount(), 1);
}

void TestDatabase::quickCheckReportsOk() {
    tolva::test::TempFolder tmp;
    auto database = makeEngineDatabase(tmp.file("roster.mdb"));
    addNames(*database, {"A"});
    QCOMPARE(database->quickCheck(), QStringLiteral("ok"));
}

// A connection whose set-up fails after the file was opened (a good header
// over damaged pages fails the first read) frees the SQLite handle: memory
// SQLite holds comes back to where it was, open after open.
void TestDatabase::failedOpenFreesItsHandle_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("read-write") << int(Connection::Mode::ReadWrite);
    QTest::newRow("read-only") << int(Connection::Mode::ReadOnly);
}

void TestDatabase::failedOpenFreesItsHandle() {
    QFETCH(int, mode);
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    QByteArray bytes = realDatabaseBytes(tmp.path());
    // Just the 16-byte signature survives, less than in openRefusesWhatIsNotADatabase. Bytes 16
    // and 17 hold the page size and become 91 and 128, which makes 23424, not a power of two, so
    // SQLite rejects the file at its first read.
    for (int i = 16; i < bytes.size(); ++i)
        bytes[i] = char((i * 37 + 11) & 0xff);
    writeFile(path, bytes);
    // SQLite puts off reading a file until it has to, so the query makes sure that the damage is
    // met if the constructor has not met it already.
    auto openAndRead = [&] {
        Connection c(path, Connection::Mode(mode));
        c.scalar("SELECT count(*) FROM sqlite_master");
    };
    // One failure before measuring lets SQLite make any allocation that it keeps for good, which
    // would otherwise look like a leak.
    QVERIFY(codeOf(openAndRead) == Error::Code::NotADatabase);
    const sqlite3_int64 before = sqlite3_memory_used();
    for (int i = 0; i < 20; ++i)
        QVERIFY(codeOf(openAndRead) == Error::Code::NotADatabase);
    // Must match to the byte: a single handle lost in the 20 rounds would leave the figure higher.
    QCOMPARE(sqlite3_memory_used(), before);
}

// A double-quoted name that is no column is an error, never a text: a file
// whose table lacks a field of its definition cannot show the field's name
// as every person's value.
void TestDatabase::missingColumnIsAnErrorNotItsName() {
    tolva::test::TempFolder tmp;
    const QString path = tmp.file("roster.mdb");
    addNames(*makeEngineDatabase(path), {"Adams"});
    tolva::test::sqliteExec(path, "ALTER TABLE Data DROP COLUMN NOTES");
    auto database = Database::open(path);
    // The read sits inside the call with the open, so the error may come from either. The default
    // recordset, a snapshot and plain SQL are each tried.
    QVERIFY(codeOf([&] { database->openRecordset("Data")->value("NOTES"); }) != Error::Code(-1));
    QVERIFY(codeOf([&] { database->openRecordset("Data", RecordsetType::Snapshot)->value("NOTES"); }) !=
            Error::Code(-1));
    // SQLite can fall back to reading an unknown double-quoted name as a string; with that
    // fallback on, this would return the text NOTES.
    QVERIFY(codeOf([&] { database->connection().scalar("SELECT \"NOTES\" FROM Data"); }) != Error::Code(-1));
}

// Makes a main with a QCoreApplication and no display. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
