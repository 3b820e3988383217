// A large import sets the plain indexes of table Data aside and builds them
// again at its end; a file left without them gets them back at the next
// start.

#include "base/scriptedprompter.h"
#include "exchange/importfile.h"
#include "exchange/importrows.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/plainindexes.h"
#include "support/peoplefixture.h"

#include <QTest>

using namespace tolva;
using namespace tolva::exchange;

namespace {

// The indexes of Data with their definitions, as SQLite has them.
QStringList indexesOf(const QString& path) {
    auto db = db::Database::open(path, false, true);
    db::Statement s = db->connection().prepare(QStringLiteral(
        "SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Data' "
        "AND sql IS NOT NULL ORDER BY name"));
    QStringList out;
    while (s.step())
        out << s.columnText(0);
    return out;
}

QByteArray peopleFile(int n) {
    QByteArray bytes =
        "\"PRE\",\"FNAME\",\"LNAME\",\"SUF\",\"ORG\",\"ADR\",\"CTY\",\"ST\",\"ZIP\",\"PH\",\"FAX\","
        "\"HM\",\"EMAIL\",\"TITLE\",\"NOTE\"\r\n";
    for (int i = 0; i < n; ++i)
        bytes += QStringLiteral("\"\",\"F%1\",\"L%1\",\"\",\"\",\"\",\"C%2\",\"\",\"\",\"555-%1\",\"\",\"\","
                                "\"\",\"\",\"\"\r\n")
                     .arg(i)
                     .arg(i % 97)
                     .toUtf8();
    return bytes;
}

// n cards; every card after the first names the first as its referrer.
QByteArray cardsFile(int n) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        bytes += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:L%1;F%1;;;\r\nFN:F%1 L%1\r\nUID:card-%1\r\n")
                     .arg(i)
                     .toUtf8();
        if (i > 0)
            bytes += "X-TOLVA-REFERRED-BY:card-0\r\n";
        bytes += "END:VCARD\r\n";
    }
    return bytes;
}

} // namespace

class TestImportIndexes : public QObject {
    Q_OBJECT

private slots:
    void aLargeImportBuildsTheIndexesAgainAtItsEnd_data() {
        QTest::addColumn<int>("people");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("a small import keeps them in step") << 50 << false;
        QTest::newRow("past 10,000 people they are set aside") << 10050 << true;
    }
    void aLargeImportBuildsTheIndexesAgainAtItsEnd() {
        QFETCH(int, people);
        QFETCH(bool, setAside);
        test::PeopleFixture f;
        const QStringList before = indexesOf(f.path());
        QCOMPARE(before.size(), 11); // the nine of the catalog, the name order and the referrals
        const QString file = f.folder() + "/many.csv";
        test::writeBytes(file, peopleFile(people));
        ScriptedPrompter prompter;
        QStringList shown;
        ImportHooks hooks;
        hooks.showProgress = [&](const QString& t) { shown << t; };
        const ImportOutcome r = importFile(f.path(), file, hooks);
        QFile::remove(file);
        QCOMPARE(r.stored, people);
        QCOMPARE(indexesOf(f.path()), before);
        QCOMPARE(shown.contains(QStringLiteral("Building the indexes")), setAside);
        QCOMPARE(shown.last(), QStringLiteral("F%1 L%1").arg(people - 1));
        // The indexes hold every person: a search through them finds the last one.
        auto db = db::Database::open(f.path(), false, true);
        QCOMPARE(db->connection()
                     .scalar(QStringLiteral("SELECT count(*) FROM Data INDEXED BY PHONE WHERE PHONE = ?1"),
                             {QStringLiteral("555-%1").arg(people - 1)})
                     .toInt(),
                 1);
        QCOMPARE(db->connection().scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }

    // The referrals of a large vCard file are set while the indexes are
    // still aside; the index of REFERRED built after them holds them all.
    void aLargeVCardFileHasItsReferralsInTheIndex() {
        test::PeopleFixture f;
        const QStringList before = indexesOf(f.path());
        const QString file = f.folder() + "/many.vcf";
        constexpr int kCards = 10050;
        test::writeBytes(file, cardsFile(kCards));
        ScriptedPrompter prompter;
        QStringList shown;
        ImportHooks hooks;
        hooks.showProgress = [&](const QString& t) { shown << t; };
        const ImportOutcome r = importFile(f.path(), file, hooks);
        QFile::remove(file);
        QCOMPARE(r.stored, kCards);
        QCOMPARE(prompter.questions, QStringList());
        QCOMPARE(indexesOf(f.path()), before);
        QCOMPARE(shown.count(QStringLiteral("Building the indexes")), 1);
        auto db = db::Database::open(f.path(), false, true);
        const qint64 first = db->connection()
                                 .scalar(QStringLiteral("SELECT ID FROM Data WHERE LAST_NAME = 'L0'"))
                                 .toLongLong();
        QCOMPARE(db->connection()
                     .scalar(QStringLiteral("SELECT count(*) FROM Data INDEXED BY tolva_referred "
                                            "WHERE REFERRED = ?1"),
                             {first})
                     .toInt(),
                 kCards - 1);
        QCOMPARE(db->connection().scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }

    // What a crash between the drop and the rebuild leaves.
    void aFileWithoutThemGetsThemBack() {
        test::PeopleFixture f;
        f.addAll(test::manyPeople(30));
        const QStringList before = indexesOf(f.path());
        {
            auto db = db::Database::open(f.path());
            db->connection().exec(QStringLiteral("BEGIN"));
            people::dropPlainIndexes(db->connection());
            db->connection().exec(QStringLiteral("COMMIT"));
        }
        QCOMPARE(indexesOf(f.path()), QStringList());
        QCOMPARE(f.count(), 30); // every query still works
        QVERIFY(people::ensurePlainIndexes(f.path()));
        QCOMPARE(indexesOf(f.path()), before);
        QVERIFY(!people::ensurePlainIndexes(f.path())); // nothing to do
    }
};

QTEST_GUILESS_MAIN(TestImportIndexes)

#include "test_importindexes.moc"
