/*
 * Tests how the data file of people is created and how an existing one is judged. A test prepares
 * a scratch folder, puts a sound, damaged or odd thing at the path of roster.mdb, and then calls
 * CreateFile or FileOK. Where questions matter, a ScriptedPrompter is set up before the call, with
 * its answer if one is needed, and its recorded questions and messages are compared afterwards.
 * The files left in the folder count as much as the return value, since the old file may hold the
 * people's only copy. Some damage is done through SQLite directly, because the db classes would
 * not write it.
 */
#include "base/error.h"
#include "base/scriptedprompter.h"
#include "damagedfile.h"
#include "filesizelimit.h"
#include "ordinaryuser.h"
#include "store/dbfiles.h"
#include "store/peopledb.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tolva;
using namespace tolva::test;

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no fields, so a test can be run alone or in another order.
class TestPeopleDb : public QObject {
    Q_OBJECT
private slots:
    // The rows carry the position as well as the name, so a field that moves within the table
    // fails even if its definition is unchanged.
    void freshFileHasTheFieldsOfTableData_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("autoIncrement");
        QTest::addColumn<bool>("zeroLength");
        const int L = int(db::FieldType::Long), T = int(db::FieldType::Text), M = int(db::FieldType::Memo);
        // The size is the text length. Long and Memo entries hold 0, which the test does not
        // compare.
        const struct {
            const char* name;
            int type, size;
        } fields[] = {{"ID", L, 0},          {"PREFIX", T, 10},  {"FIRST_NAME", T, 25}, {"LAST_NAME", T, 25},
                      {"SUFFIX", T, 10},     {"COMPANY", T, 50}, {"ADDR", T, 60},       {"CITY", T, 30},
                      {"STATE", T, 2},       {"ZIP", T, 10},     {"PHONE", T, 20},      {"FAX_PHONE", T, 20},
                      {"HOME_PHONE", T, 20}, {"E_MAIL", T, 40},  {"TITLE", T, 50},      {"REFERRED", L, 0},
                      {"NOTES", M, 0}};
        // The bound must equal the number of entries above and the field count compared in the
        // test. For i = 1 the row is position 1, PREFIX, Text, size 10, not auto-increment, zero
        // length allowed.
        for (int i = 0; i < 17; ++i) {
            // Anything but a Long counts as text here, so the memo NOTES is also expected to allow
            // an empty string.
            const bool isText = fields[i].type != L;
            QTest::newRow(fields[i].name)
                << i << QString(fields[i].name) << fields[i].type << fields[i].size << (i == 0) << isText;
        }
    }
    void freshFileHasTheFieldsOfTableData() {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(bool, autoIncrement);
        QFETCH(bool, zeroLength);

        // The file is built anew for each row, so a single field's row can be run by itself.
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        QVERIFY(CreateFile(path));
        auto database = db::Database::open(path, false, true);
        const db::TableDef def = database->tableDef("Data");
        // The count is compared first because a failed QCOMPARE leaves the function, which keeps
        // the index below from reading past a short list.
        QCOMPARE(int(def.fields.size()), 17);
        const db::FieldDef& f = def.fields[size_t(position)];
        // Upper case on the stored side makes the comparison ignore how the table spells the name.
        QCOMPARE(f.name.toUpper(), name);
        QCOMPARE(int(f.type), type);
        if (type == int(db::FieldType::Text))
            QCOMPARE(f.size, size);
        // Masking out one bit lets the field carry other attributes without failing.
        QCOMPARE((f.attributes & db::kAutoIncrField) != 0, autoIncrement);
        if (type != int(db::FieldType::Long))
            QCOMPARE(f.allowZeroLength, zeroLength);
    }

    // Covers what the field test leaves out: silence towards the user, progress, indexes, stored
    // queries and the final verdict on a new file.
    void freshFileIsEmptyWithNineIndexesAndBothQueries() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        ScriptedPrompter prompts;
        QList<int> progress;
        // The callback collects the reported numbers in order, so a step that is skipped, repeated
        // or reported late fails the comparison with 25, 30, 35.
        QVERIFY(CreateFile(path, [&progress](int p) { progress << p; }));

        QVERIFY(prompts.questions.isEmpty()); // nothing to replace, nothing asked
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(progress, QList<int>({25, 30, 35}));
        QCOMPARE(CountPeople(path), 0);

        auto database = db::Database::open(path, false, true);
        const db::TableDef def = database->tableDef("data");
        QStringList indexNames;
        for (const db::IndexDef& ix : def.indexes)
            indexNames << ix.name;
        // The order matters as well as the names: the checks below take the first index as the
        // primary key and the rest as plain ones.
        QCOMPARE(indexNames, QStringList({"PrimaryKey", "Company", "First_Name", "ID", "LAST_NAME", "PHONE",
                                          "CITY", "STATE", "ZIP"}));
        const db::IndexDef& pk = def.indexes.front();
        QVERIFY(pk.primary);
        QVERIFY(pk.unique);
        // The key is the pair of last name and ID in that order, so two people called Smith can
        // both be stored, told apart by their IDs.
        QCOMPARE(QStringList({pk.fields[0].toUpper(), pk.fields[1].toUpper()}),
                 QStringList({"LAST_NAME", "ID"}));
        // Starts at 1 to pass over the primary key. The other indexes must not be unique, or two
        // people could not share a city or a company.
        for (size_t i = 1; i < def.indexes.size(); ++i) {
            QVERIFY(!def.indexes[i].primary);
            QVERIFY(!def.indexes[i].unique);
            QCOMPARE(def.indexes[i].fields.size(), 1);
        }

        QCOMPARE(database->queryDef("REFER").sql(), people::kReferSql);
        QCOMPARE(database->queryDef("TolvaIT").sql(), people::kTolvaItSql);
        QCOMPARE(database->queryDef("TolvaIT").parameterCount(), 1);
        // This connection is closed before FileOK examines the same file.
        database->close();

        DatabaseCheck check;
        QVERIFY(check.FileOK(path));
    }

    // Answering No must end the creation before anything is built. The bytes, the progress list
    // and the folder listing together show that.
    void createFileOnAnExistingFileAsksAndNoLeavesItUntouched() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, samplePeople());
        const QByteArray before = readAll(path);
        ScriptedPrompter prompts;
        // The answer has to be set before CreateFile asks, and false stands for No.
        prompts.setNextAnswer(false);
        QList<int> progress;

        QVERIFY(!CreateFile(path, [&progress](int p) { progress << p; }));
        // The carriage return is the line break within the prompt, and the path is shown in full.
        QCOMPARE(prompts.questions, QStringList{"Replace the corrupt data file\r" + path + " ?"});
        QCOMPARE(prompts.questionTitles, QStringList{"Overwrite file"});
        QCOMPARE(prompts.messages, QStringList{"File needs to be recreated, exiting..."});
        // An empty list means the question came before the first step of building.
        QVERIFY(progress.isEmpty());
        QCOMPARE(readAll(path), before);
        // The listing also rules out a journal or a set-aside copy left beside the file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"roster.mdb"});
    }

    // Answering Yes must give a new, empty, usable file and still keep the old bytes under another
    // name.
    void createFileOnAnExistingFileReplacesItOnYes() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        writeFile(path, garbage());
        ScriptedPrompter prompts;
        prompts.setNextAnswer(true);

        QVERIFY(CreateFile(path));
        QCOMPARE(prompts.questions.size(), 1);
        // Where the replaced file went, and that none of it could be read.
        QCOMPARE(prompts.messages.size(), 1);
        // The pattern accepts whatever digits and hyphens stand in the kept file's name, while the
        // rest of the text must match from start to end.
        QVERIFY2(
            QRegularExpression("^The corrupt data file is kept as roster-damaged-[0-9-]+\\.mdb\rNone of its "
                               "people can be read$")
                .match(prompts.messages[0])
                .hasMatch(),
            qPrintable(prompts.messages[0]));
        QCOMPARE(CountPeople(path), 0);
        DatabaseCheck check;
        QVERIFY(check.FileOK(path));
        // Yes replaces the file, yet it may be the only copy of the people:
        // it is kept beside the new one.
        const QStringList aside = QDir(folder.path()).entryList({"roster-damaged-*.mdb"}, QDir::Files);
        // Exactly one kept file is required before the list is indexed.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(folder.file(aside[0])), garbage());
    }

    // If the old file cannot be moved aside, creation has to stop with an error even though the
    // user said Yes, because building would destroy that file.
    void createFileReplacesNothingWhenTheOldFileCannotBeKept() {
        // Overrides rename alone and reports failure, so the other file operations behave as in
        // StartupFileOps.
        struct NoRenames : StartupFileOps {
            bool rename(const QString&, const QString&) override { return false; }
        } ops;
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        writeFile(path, garbage());
        ScriptedPrompter prompts;
        prompts.setNextAnswer(true);

        // The operations are passed as the third argument, with an empty progress callback before
        // them. Only the start of the message is compared, so its ending is free to differ.
        const QString message = messageOf([&] { CreateFile(path, {}, &ops); });
        QVERIFY2(message.startsWith("The damaged data file cannot be set aside\r" + path),
                 qPrintable(message));
        QCOMPARE(readAll(path), garbage());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"roster.mdb"});
    }

    // SQLite finds a journal by the database's name and rolls it back when the file is next
    // opened. A journal left from the old file would put old pages into the new one.
    void createFileDoesNotPlayAnOldJournalIntoTheNewFile() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, samplePeople());
        // The journal is made after the people are stored, so it belongs to the file that is about
        // to be replaced.
        leaveHotJournal(path);
        ScriptedPrompter prompts;
        prompts.setNextAnswer(true);

        QVERIFY(CreateFile(path));
        QVERIFY(!QFile::exists(path + "-journal"));
        DatabaseCheck check;
        QVERIFY(check.FileOK(path));
        QCOMPARE(CountPeople(path), 0);
        // Storing and reading back one person shows that the new file also takes writes: 0 rows
        // before, 1 after.
        addPeople(path, {person("Fresh")});
        QCOMPARE(allRows(path).size(), 1);
    }

    // A missing folder is reported, with its path in the message, and is not created on the user's
    // behalf.
    void createFileFailsWhenTheFolderIsMissing() {
        TempFolder folder;
        const QString path = folder.file("no-such-folder/roster.mdb");
        ScriptedPrompter prompts;
        QCOMPARE(messageOf([&] { CreateFile(path); }), "The data folder does not exist\r" +
                                                           folder.file("no-such-folder") +
                                                           "\rCreate it, then start Tolva again");
        QVERIFY(!QFile::exists(path));
    }

    // Neither is a file, so nothing is asked; the engine refuses to build
    // over them, and what stands there is nobody else's to remove.
    void createFileOverWhatIsNoFileRaisesAndLeavesIt_data() {
        // The %1 in a message is replaced by the full path in the test, since the scratch folder
        // is not known when the rows are made.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder named roster.mdb")
            << "folder"
            << "A folder has the name of the data file\r%1\rRename or move that folder, then start "
               "Tolva again";
        QTest::newRow("a link to nowhere named roster.mdb")
            << "dangling link"
            << "A link to a missing file has the name of the data file\r%1\rRemove the link, then start "
               "Tolva again";
    }
    void createFileOverWhatIsNoFileRaisesAndLeavesIt() {
        QFETCH(QString, kind);
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        if (kind == "folder") {
            QVERIFY(QDir(folder.path()).mkdir("roster.mdb"));
            // The file inside gives the folder contents that would be lost if it were removed or
            // replaced.
            writeFile(path + "/inside.txt", "kept");
        } else {
            // The target never exists. QFile::exists follows links and would answer false here
            // although the name is taken, which is why this case needs its own message.
            QVERIFY(QFile::link(folder.file("gone.mdb"), path));
        }
        ScriptedPrompter prompts;
        QFETCH(QString, message);
        QCOMPARE(messageOf([&] { CreateFile(path); }), message.arg(path));
        QVERIFY(prompts.questions.isEmpty());
        if (kind == "folder")
            QCOMPARE(readAll(path + "/inside.txt"), QByteArray("kept"));
        else
            QCOMPARE(QFileInfo(path).symLinkTarget(), folder.file("gone.mdb"));
        // SQLite opening the path could create the target through the link, so the target's
        // absence is checked too.
        QVERIFY(!QFile::exists(folder.file("gone.mdb")));
    }

    void createFileInAFolderThatCannotBeWrittenSaysSo() {
        TempFolder folder;
        // The call below runs as another user, who must be able to get as far as the data folder
        // for its own permissions to decide the outcome.
        openToEverybody(folder.path());
        const QString data = folder.file("data");
        QVERIFY(QDir().mkdir(data));
        // Reading and entering are allowed to owner, group and others, and writing to none of
        // them.
        QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        ScriptedPrompter prompts;
        QString message;
        {
            // Root is not held back by permission bits, so the refusal shows only under an
            // ordinary user. The inner braces limit that to the one call.
            AsOrdinaryUser nobody;
            message = messageOf([&] { CreateFile(data + "/roster.mdb"); });
        }
        QCOMPARE(message, "A new data file cannot be made in the data folder\r" + data +
                              "\rMake the folder writable, then start Tolva again");
        QVERIFY(!QFile::exists(data + "/roster.mdb"));
    }

    // The kind picks the preparation in the test. The verdict travels as an int, because a column
    // type must be known to Qt's meta-type system.
    void fileOkJudgesTheFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("verdict");
        const int usable = int(FileVerdict::Usable), damaged = int(FileVerdict::Damaged);
        QTest::newRow("a sound people database") << "sound" << true << usable;
        QTest::newRow("a missing file") << "missing" << false << int(FileVerdict::Missing);
        QTest::newRow("garbage bytes") << "garbage" << false << damaged;
        QTest::newRow("a zero-byte file") << "empty" << false << damaged;
        QTest::newRow("the first half of a database") << "truncated" << false << damaged;
        // A folder is judged Missing while a pipe is judged Damaged, so not everything that is no
        // regular file gets the same verdict.
        QTest::newRow("a folder named roster.mdb") << "folder" << false << int(FileVerdict::Missing);
        QTest::newRow("a named pipe called roster.mdb") << "pipe" << false << damaged;
        QTest::newRow("a database without table Data") << "no data table" << false << damaged;
        QTest::newRow("an unreadable file") << "unreadable" << false << damaged;
        // Usable, because SQLite restores the state before the unfinished write from the journal
        // when the file is opened.
        QTest::newRow("a write cut short by a crash") << "hot journal" << true << usable;
        // The engine's checks are bypassed as another tool could: the
        // quick check of a read-only connection does not see either.
        QTest::newRow("a last name longer than its field") << "too long" << false << damaged;
        QTest::newRow("table Data without its NOTES column") << "no notes column" << false << damaged;
        // Damage to the text that defines a bookkeeping table reads well
        // until a stored query is written or a collation is used.
        QTest::newRow("the stored queries' sql column renamed")
            << "queries column renamed" << false << damaged;
        QTest::newRow("a bookkeeping collation name changed") << "bookkeeping collation" << false << damaged;
        QTest::newRow("a CHECK of table Data damaged") << "bookkeeping check" << false << damaged;
    }
    // Runs in three stages: prepare the path for the kind, call FileOK once, then check that
    // nothing was asked, created, removed or changed.
    void fileOkJudgesTheFile() {
        QFETCH(QString, kind);
        QFETCH(bool, ok);
        QFETCH(int, verdict);
        TempFolder folder;
        openToEverybody(folder.path());
        const QString path = folder.file("roster.mdb");
        ScriptedPrompter prompts;
        // These kinds begin as a sound database and are spoiled afterwards. The others start from
        // an empty folder.
        if (kind == "sound" || kind == "truncated" || kind == "hot journal" || kind == "unreadable" ||
            kind == "too long" || kind == "no notes column" || kind.startsWith("queries") ||
            kind.startsWith("bookkeeping"))
            makePeopleDatabase(path, manyPeople(300));
        // Runs SQL on a plain SQLite connection, past the db classes, so it can make changes that
        // they would refuse.
        const auto shell = [&path](const char* sql) {
            sqlite3* handle = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
            QCOMPARE(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(handle);
        };
        if (kind == "too long")
            shell("PRAGMA ignore_check_constraints = 1; "
                  "UPDATE Data SET LAST_NAME = printf('%.300c', 'x') WHERE ID = 7;");
        if (kind == "no notes column")
            shell("ALTER TABLE Data DROP COLUMN NOTES;");
        // With writable_schema on, the UPDATE edits the stored table definition as text. The pages
        // stay well formed, and only the column name sql becomes sqx.
        if (kind == "queries column renamed")
            shell("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'sql TEXT', "
                  "'sqx TEXT') WHERE name = 'tolva_queries';");
        // NOCASF is not a collation SQLite knows, and it complains only when the collation is
        // needed.
        if (kind == "bookkeeping collation")
            shell("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'NOCASE', "
                  "'NOCASF') WHERE name = 'tolva_fields';");
        // The changed text still parses, as l multiplied by a call of ngth, but neither name
        // exists.
        if (kind == "bookkeeping check")
            shell("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                  "'CHECK(length(\"FIRST_NAME\")', 'CHECK(l*ngth(\"FIRST_NAME\")') WHERE name = 'Data';");
        if (kind == "garbage")
            writeFile(path, garbage());
        if (kind == "empty")
            writeFile(path, QByteArray());
        // Both reads finish before writeFile starts, so the half is taken from the complete file.
        if (kind == "truncated")
            writeFile(path, readAll(path).left(readAll(path).size() / 2));
        if (kind == "folder")
            QVERIFY(QDir(folder.path()).mkdir("roster.mdb"));
        // Opening a pipe for reading waits for a writer that never comes.
        if (kind == "pipe")
            QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        // sqlite3_open creates the file, which gives a valid SQLite database that merely lacks the
        // table Data.
        if (kind == "no data table") {
            sqlite3* handle = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
            QCOMPARE(sqlite3_exec(handle, "CREATE TABLE Other(x INTEGER);", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(handle);
        }
        if (kind == "unreadable")
            QFile::setPermissions(path, QFileDevice::Permissions());
        // The rows are read before the journal is left, since opening the file afterwards would
        // already roll it back.
        const QList<QStringList> rowsBefore = kind == "hot journal" ? allRows(path) : QList<QStringList>{};
        if (kind == "hot journal")
            leaveHotJournal(path);
        // Taken after the preparation, so a later difference comes from the check itself.
        const QByteArray before = readAll(path);

        DatabaseCheck check;
        {
            // The optional switches user for the unreadable file alone, and the closing brace
            // switches back before the results are examined.
            std::optional<AsOrdinaryUser> nobody;
            if (kind == "unreadable") {
                nobody.emplace();
                if (!QFileInfo::exists(path))
                    QSKIP("the ordinary user cannot reach the scratch folder");
            }
            QCOMPARE(check.FileOK(path), ok);
        }
        // The verdict belongs to the last FileOK call on the same object, so it is read
        // afterwards.
        QCOMPARE(int(check.verdict()), verdict);

        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(prompts.questions.isEmpty());
        if (kind == "missing") {
            // Opening a missing database with SQLite can create it, so the folder must still be
            // empty.
            QVERIFY(QDir(folder.path()).isEmpty());
        } else if (kind == "folder") {
            QVERIFY(QFileInfo(path).isDir());
        } else if (kind == "pipe") {
            // QDir lists a pipe only with the System flag, so the plain Files listing used for the
            // other kinds would not show it.
            QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
            QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                     QStringList{"roster.mdb"});
        } else {
            QVERIFY(QFile::exists(path)); // FileOK never removes the file
        }
        // FileOK only reads: whatever it finds, the file stays as it was.
        if (kind != "hot journal" && kind != "missing" && kind != "folder" && kind != "pipe")
            QCOMPARE(readAll(path), before);
        if (kind != "folder" && kind != "pipe")
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                     kind == "missing" ? QStringList{} : QStringList{"roster.mdb"});
        // The rollback rewrites the file, so for this kind the rows are compared instead of the
        // bytes.
        if (kind == "hot journal")
            QCOMPARE(allRows(path), rowsBefore);
        if (kind == "unreadable") {
            // Nothing of it could be copied, so nothing was repaired or kept.
            QCOMPARE(readAll(path), before);
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"roster.mdb"});
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
};

// Supplies a main without a GUI application, so the tests need no display. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPeopleDb)
#include "test_peopledb.moc"
