// The keyword index: TolvaIT reads its candidates from it and gives exactly
// the group a scan of every person gives; the index follows every change,
// new files have it, the start-up gives it to files that lack it or whose
// index cannot be trusted, and a build cut short costs nothing.

#include "base/scriptedprompter.h"
#include "damagedfile.h"
#include "startupfixture.h"
#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/sourceplan.h"
#include "store/engine/textindex.h"
#include "store/engine/transaction.h"
#include "store/keywordindex.h"
#include "store/peopledb.h"
#include "support/killedchild.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace tolva;
using namespace tolva::test;

namespace {

// The IDs of TolvaIT's group for pattern, in the group's order.
QList<qlonglong> groupIds(db::Database& database, const QString& pattern) {
    db::QueryDef query = database.queryDef(QStringLiteral("TolvaIT"));
    query.setParameter(0, pattern);
    auto rs = query.openRecordset(db::RecordsetType::Dynaset);
    QList<qlonglong> ids;
    for (; !rs->eof(); rs->moveNext())
        ids << rs->value(people::ID).toLongLong();
    return ids;
}
QList<qlonglong> groupIds(const QString& path, const QString& pattern) {
    auto database = db::Database::open(path, false, true);
    return groupIds(*database, pattern);
}

// The group as a scan of every person finds it: the Jet LIKE on the nine
// fields, in TolvaIT's order, without the index.
QList<qlonglong> scanIds(const QString& path, const QString& pattern) {
    auto database = db::Database::open(path, false, true);
    QStringList tests;
    for (const QString& f : people::keywordIndexDef().columns)
        tests << QStringLiteral("jet_like(?1, %1)").arg(f);
    db::Statement s = database->connection().prepare(QStringLiteral("SELECT ID FROM Data WHERE ") +
                                                     tests.join(QStringLiteral(" OR ")) +
                                                     QStringLiteral(" ORDER BY LAST_NAME, ID"));
    s.bindText(1, pattern);
    QList<qlonglong> ids;
    while (s.step())
        ids << s.columnInt64(0);
    return ids;
}

// True when TolvaIT reads its candidates from the index for pattern.
bool narrowed(const QString& path, const QString& pattern) {
    auto database = db::Database::open(path, false, true);
    const db::SourcePlan plan =
        db::planForQuery(db::Catalog(database->connection()), people::kTolvaItSql, {pattern});
    return plan.whereSql.contains(QLatin1String("MATCH"));
}

bool trusted(const QString& path) {
    auto database = db::Database::open(path, false, true);
    return db::trustedTextIndex(database->connection()) == people::keywordIndexDef();
}

// FTS5's own check, told to compare the index with the people: empty when
// they agree, else what it reports.
QString indexProblem(const QString& path) {
    try {
        auto database = db::Database::open(path);
        database->connection().exec(
            QStringLiteral("INSERT INTO tolva_keyword(tolva_keyword, rank) VALUES('integrity-check', 1)"));
        return {};
    } catch (const Error& e) {
        return e.message();
    }
}

void runShell(const QString& path, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path, sql});
    QVERIFY(shell.waitForFinished());
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
}

Person withFields(const QString& last, const QMap<int, QString>& fields) {
    Person p = person(last);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        p[it.key()] = it.value();
    return p;
}

// People whose fields hold the words of the cases below in every place that
// matters: first and last in a field, in other letter cases, with accents,
// after a NUL, beside Nulls, and letters that fold onto ASCII elsewhere.
QList<Person> keywordPeople() {
    using namespace people;
    QList<Person> list;
    list << withFields("Kennedy", {{FIRST_NAME, "Ann"}, {NOTES, "met at the fair"}});
    list << withFields("kennedy-smith", {{CITY, "Ann Arbor"}});
    list << withFields("Müller", {{FIRST_NAME, QStringLiteral("Éloïse")}, {CITY, QStringLiteral("Zürich")}});
    list << withFields(QStringLiteral("MÜLLER"), {{TITLE, "Dr"}});
    list << withFields("Mueller", {{PHONE, "555-1234"}});
    list << withFields("Acme", {{COMPANY, QStringLiteral("Acme") + QChar(0) + QStringLiteral("Kennedy")}});
    list << person("Nobody");
    list << withFields("Tail", {{NOTES, "likes to sing with Joann"}});
    list << withFields("Quote", {{TITLE, "O\"Neil & Sons"}});
    list << withFields("Scale", {{NOTES, QStringLiteral("\u212Aelvin scale")}});
    list << withFields(QStringLiteral("ΣΟΦΟΣ"), {{CITY, QStringLiteral("σοφος")}});
    list << withFields("Zip", {{ZIP, "02134"}, {STATE, "MA"}, {ADDR, "Kennedy Street"}});
    list << withFields("Empty", {{FIRST_NAME, ""}, {NOTES, ""}});
    return list;
}

} // namespace

class TestKeywordIndex : public QObject {
    Q_OBJECT
private slots:
    // The index only narrows: every pattern gives the scan's group, in the
    // scan's order, and a plain word of three letters or more is read
    // through the index while the others keep the scan.
    void groupIsTheScansGroup_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("throughIndex");
        QTest::addColumn<int>("people");
        QTest::newRow("a word in another letter case, one after a NUL") << "*KENNEDY*" << true << 3;
        QTest::newRow("three letters, at a field's start and inside") << "*ANN*" << true << 3;
        QTest::newRow("three letters at a field's end") << "*AIR*" << true << 1;
        QTest::newRow("a phrase with a blank") << "*ANN ARBOR*" << true << 1;
        QTest::newRow("digits and a dash") << "*5-12*" << true << 1;
        QTest::newRow("an accented word: its ASCII run narrows") << QStringLiteral("*MÜLLER*") << true << 2;
        QTest::newRow("accents without three ASCII letters") << QStringLiteral("*ÉLOÏ*") << false << 1;
        QTest::newRow("Greek letters, final sigma folded") << QStringLiteral("*ΣΟΦΟΣ*") << false << 1;
        QTest::newRow("a double quote inside the word") << "*O\"NEIL*" << true << 1;
        QTest::newRow("a letter FTS5 alone folds onto ASCII") << "*KELVIN*" << true << 0;
        QTest::newRow("a field that is only the word") << "TAIL" << true << 1;
        QTest::newRow("a whole last name without stars") << "KENNEDY" << true << 1;
        QTest::newRow("a word nobody has") << "*ZQXW*" << true << 0;
        QTest::newRow("a field not searched holds it") << "*STREET*" << true << 0;
        QTest::newRow("two letters keep the scan") << "*AN*" << false << 3;
        QTest::newRow("a question mark inside keeps the scan") << "*KEN?EDY*" << false << 3;
        QTest::newRow("a number sign inside keeps the scan") << "*555-#*" << false << 1;
        QTest::newRow("a set inside keeps the scan") << "*K[AE]NNEDY*" << false << 3;
        QTest::newRow("a star inside keeps the scan") << "*MET*FAIR*" << false << 1;
        QTest::newRow("blanks only: everyone with a value") << "* *" << false << 5;
        QTest::newRow("two stars: every value, even an empty one") << "**" << false << 13;
    }
    void groupIsTheScansGroup() {
        QFETCH(QString, pattern);
        QFETCH(bool, throughIndex);
        QFETCH(int, people);
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, keywordPeople());
        QVERIFY(trusted(path));

        const QList<qlonglong> scan = scanIds(path, pattern);
        QCOMPARE(scan.size(), people);
        QCOMPARE(groupIds(path, pattern), scan);
        QCOMPARE(narrowed(path, pattern), throughIndex);
    }

    // The index names the people who may hold the word, not everyone: an
    // empty field, a Null or a NUL elsewhere makes nobody a candidate for a
    // word they lack.
    void indexNamesOnlyLikelyPeople_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("candidates");
        QTest::newRow("a word nobody has: only the person with a NUL") << "*ZQXW*" << 1;
        QTest::newRow("a word three people have, one of them after a NUL") << "*KENNEDY*" << 3;
    }
    void indexNamesOnlyLikelyPeople() {
        QFETCH(QString, pattern);
        QFETCH(int, candidates);
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, keywordPeople());
        auto database = db::Database::open(path, false, true);
        const std::optional<QString> query = db::textIndexQuery(pattern);
        QVERIFY(query.has_value());
        QCOMPARE(
            database->connection()
                .scalar(QStringLiteral("SELECT count(*) FROM tolva_keyword WHERE tolva_keyword MATCH ?1"),
                        {*query})
                .toInt(),
            candidates);
    }

    // A pattern the engine refuses is refused with the index as without it.
    void malformedPatternIsStillRefused() {
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, keywordPeople());
        QVERIFY(!narrowed(path, "*KEN[NEDY*"));
        try {
            groupIds(path, "*KEN[NEDY*");
            QFAIL("the pattern was taken");
        } catch (const Error& e) {
            QCOMPARE(e.code(), Error::Code::BadPattern);
        }
    }

    // Every change the program makes reaches the index in the same
    // transaction, and a change rolled back leaves it too.
    void indexFollowsEveryChange_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("people");
        QTest::newRow("a person added") << "add" << 4;
        QTest::newRow("the word typed into a person") << "edit in" << 4;
        QTest::newRow("the word edited out of a person") << "edit out" << 2;
        QTest::newRow("a field that is not searched edited") << "other field" << 3;
        QTest::newRow("a person removed") << "remove" << 2;
        QTest::newRow("an edit rolled back") << "rolled back" << 3;
    }
    void indexFollowsEveryChange() {
        QFETCH(QString, change);
        QFETCH(int, people);
        TempFolder folder;
        const QString path = folder.file("roster.mdb");
        makePeopleDatabase(path, keywordPeople());
        {
            auto database = db::Database::open(path);
            auto rs = database->openRecordset(QStringLiteral("Data"));
            const auto goTo = [&](const QString& last) {
                rs->findFirst(QStringLiteral("LAST_NAME = '%1'").arg(last));
                QVERIFY(!rs->noMatch());
            };
            if (change == "add") {
                rs->addNew();
                rs->setValue(people::LAST_NAME, QStringLiteral("Newcomer"));
                rs->setValue(people::NOTES, QStringLiteral("knows the Kennedy family"));
                rs->update();
            } else if (change == "edit in" || change == "rolled back") {
                db::Transaction edit(*database);
                goTo("Mueller");
                rs->edit();
                rs->setValue(people::COMPANY, QStringLiteral("Kennedy Bros"));
                rs->update();
                if (change == "edit in")
                    edit.commit();
            } else if (change == "edit out") {
                goTo("Kennedy");
                rs->edit();
                rs->setValue(people::LAST_NAME, QStringLiteral("Kenedy"));
                rs->update();
            } else if (change == "other field") {
                goTo("Kennedy");
                rs->edit();
                rs->setValue(people::ADDR, QStringLiteral("1 Kennedy Plaza"));
                rs->update();
            } else if (change == "remove") {
                goTo("kennedy-smith");
                rs->deleteRow();
            }
        }
        QCOMPARE(indexProblem(path), QString());
        const QList<qlonglong> scan = scanIds(path, "*KENNEDY*");
        QCOMPARE(scan.size(), people);
        QCOMPARE(groupIds(path, "*KENNEDY*"), scan);
        QVERIFY(narrowed(path, "*KENNEDY*"));
    }

    // A file without an index that can be trusted is accepted by the
    // start-up as it is, keeps every person and gets its index built anew.
    void startupBuildsAnIndexThatCannotBeTrusted_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a file from before the index")
            << "DROP TRIGGER tolva_keyword_insert; DROP TRIGGER tolva_keyword_delete; "
               "DROP TRIGGER tolva_keyword_unindex; DROP TRIGGER tolva_keyword_reindex; "
               "DROP VIEW tolva_keyword_text; DROP TABLE tolva_keyword; "
               "DELETE FROM tolva_properties WHERE name = 'text_index';";
        QTest::newRow("a trigger dropped by a tool") << "DROP TRIGGER tolva_keyword_reindex;";
        QTest::newRow("its table dropped, the triggers left") << "DROP TABLE tolva_keyword;";
        QTest::newRow("a table of FTS5's own gone") << "DROP TABLE tolva_keyword_config;";
        QTest::newRow("no marker: a build that never committed")
            << "DELETE FROM tolva_properties WHERE name = 'text_index';";
        QTest::newRow("a trigger that no longer follows the fields")
            << "DROP TRIGGER tolva_keyword_insert; CREATE TRIGGER tolva_keyword_insert AFTER INSERT ON Data "
               "BEGIN INSERT INTO tolva_keyword(rowid, t) VALUES (new.ID, new.LAST_NAME); END;";
        QTest::newRow("a view the index reads changed")
            << "DROP VIEW tolva_keyword_text; "
               "CREATE VIEW tolva_keyword_text AS SELECT ID AS row_key, LAST_NAME AS t FROM Data;";
    }
    void startupBuildsAnIndexThatCannotBeTrusted() {
        QFETCH(QString, damage);
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, keywordPeople());
        runShell(roster, damage);
        const QList<QStringList> before = allRows(roster);
        QVERIFY(!trusted(roster));
        QCOMPARE(groupIds(roster, "*KENNEDY*"), scanIds(roster, "*KENNEDY*"));
        ScriptedPrompter prompts;

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(setAsideFiles(data.path()).isEmpty());
        QCOMPARE(allRows(roster), before);
        QVERIFY(trusted(roster));
        QCOMPARE(indexProblem(roster), QString());
        addPeople(roster, {withFields("Late", {{people::NOTES, "Kennedy"}})});
        QCOMPARE(indexProblem(roster), QString());
        QVERIFY(narrowed(roster, "*KENNEDY*"));
        QCOMPARE(groupIds(roster, "*KENNEDY*"), scanIds(roster, "*KENNEDY*"));
        QCOMPARE(groupIds(roster, "*KENNEDY*").size(), 4);
    }

    // Damage to the index's own pages fails SQLite's check: the file is
    // repaired, every person kept (the backup, with fewer, is not
    // restored), and the repaired file gets a fresh index.
    void damagedIndexPagesCostNoPerson() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        QList<Person> many = manyPeople(3000);
        many << keywordPeople();
        makePeopleDatabase(roster, many);
        makePeopleDatabase(data.file("rostback.mdb"), manyPeople(10));
        const QList<QStringList> before = allRows(roster);
        QVERIFY(scribbleOverPage(roster, "tolva_keyword_data", "leaf") > 0);
        DatabaseCheck check;
        QVERIFY(!check.FileOK(roster));
        ScriptedPrompter prompts;

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
        QCOMPARE(allRows(roster), before);
        QVERIFY(trusted(roster));
        QCOMPARE(indexProblem(roster), QString());
        QCOMPARE(groupIds(roster, "*KENNEDY*"), scanIds(roster, "*KENNEDY*"));
    }

    // A tool drops the insert trigger, adds people and puts the trigger back
    // as it was: every part is as built, yet the index misses them. The
    // start holds its row count against the table's and rebuilds it.
    void peopleAddedBehindTheTriggerAreFound() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        makePeopleDatabase(roster, keywordPeople());
        const QString trigger =
            sqliteScalar(roster, "SELECT sql FROM sqlite_master WHERE name = 'tolva_keyword_insert'")
                .toString();
        runShell(roster, "DROP TRIGGER tolva_keyword_insert; "
                         "INSERT INTO Data(LAST_NAME, NOTES) VALUES('Behind', 'Kennedy'); " +
                             trigger + ";");
        QVERIFY(trusted(roster));
        QVERIFY(groupIds(roster, "*KENNEDY*") != scanIds(roster, "*KENNEDY*"));
        ScriptedPrompter prompts;

        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(trusted(roster));
        QCOMPARE(indexProblem(roster), QString());
        QVERIFY(narrowed(roster, "*KENNEDY*"));
        QCOMPARE(groupIds(roster, "*KENNEDY*"), scanIds(roster, "*KENNEDY*"));
    }

    // Blocks of the index overwritten inside its rows: SQLite's check passes,
    // FTS5 calls the file malformed at the first search. The search reads
    // every row instead, finds the same group, and leaves the index
    // untrusted, so the next start builds it again.
    void searchInADamagedIndexFallsBackToTheScan() {
        TempFolder program, data;
        writeSettings(program.path(), data.path());
        const QString roster = data.file("roster.mdb");
        QList<Person> many = manyPeople(3000);
        many << keywordPeople();
        makePeopleDatabase(roster, many);
        const QList<qlonglong> group = scanIds(roster, "*KENNEDY*");
        runShell(roster, "UPDATE tolva_keyword_data SET block = randomblob(length(block)) WHERE id > 10;");
        QVERIFY(narrowed(roster, "*KENNEDY*"));

        QCOMPARE(groupIds(roster, "*KENNEDY*"), group);
        QVERIFY(!trusted(roster));
        QVERIFY(!narrowed(roster, "*KENNEDY*"));

        ScriptedPrompter prompts;
        QVERIFY(StartupSequence(program.path(), {}).run().has_value());
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(trusted(roster));
        QCOMPARE(indexProblem(roster), QString());
        QVERIFY(narrowed(roster, "*KENNEDY*"));
        QCOMPARE(groupIds(roster, "*KENNEDY*"), group);
    }

    // The start-up's build killed at any moment: the next start accepts the
    // file with every person, and builds the index whole.
    void buildKilledAtAnyMomentCostsNothing() {
        TempFolder folder;
        const QString pristine = folder.file("pristine.mdb");
        const QString roster = folder.file("roster.mdb");
        // Enough that the build takes some tens of milliseconds to kill
        // inside; each kill costs a build up to its moment and one after.
        QList<Person> many = manyPeople(5000);
        many << keywordPeople();
        makePeopleDatabase(pristine, many);
        {
            auto database = db::Database::open(pristine);
            db::dropTextIndex(database->connection());
        }
        const qint64 everyone = peopleIn(pristine);
        const auto prepare = [&] {
            QFile::remove(roster);
            QFile::remove(roster + "-journal");
            QVERIFY(QFile::copy(pristine, roster));
        };
        const auto work = [&] { ensureKeywordIndex(roster); };
        KillSchedule kills(timeUnkilled(prepare, work), 12);
        int builtWhole = 0;
        while (kills.more()) {
            const ChildEnd end = kills.runNext(prepare, work);
            QVERIFY2(end.killed || end.exitCode == 0, qPrintable(kills.lastMoment()));
            QCOMPARE(integrityCheck(roster), QString("ok"));
            DatabaseCheck check;
            QVERIFY2(check.FileOK(roster), qPrintable(kills.lastMoment() + ": " + check.problem()));
            QCOMPARE(peopleIn(roster), everyone);
            if (trusted(roster)) {
                ++builtWhole;
                QCOMPARE(indexProblem(roster), QString());
            }
            ensureKeywordIndex(roster);
            QVERIFY2(trusted(roster), qPrintable(kills.lastMoment()));
            QCOMPARE(indexProblem(roster), QString());
            QCOMPARE(groupIds(roster, "*KENNEDY*"), scanIds(roster, "*KENNEDY*"));
        }
        QVERIFY(kills.killedInside() > 0);
        qInfo() << kills.killedInside() << "kills inside the build," << builtWhole << "after its commit";
    }
};

QTEST_GUILESS_MAIN(TestKeywordIndex)
#include "test_keywordindex.moc"
