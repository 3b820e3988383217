// The keyword index through an import: a small import keeps it in step as
// it goes; one large for its file sets it aside and builds it once at the
// end, finished or abandoned, so the file always ends with an index that
// agrees with its people.

#include "base/scriptedprompter.h"
#include "exchange/csvexport.h"
#include "exchange/importfile.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/textindex.h"
#include "store/enginefixture.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::test;

class TestImportKeywordIndex : public QObject {
    Q_OBJECT

private slots:
    void theIndexAgreesWithThePeopleAfterAnImport_data() {
        QTest::addColumn<int>("inFile");
        QTest::addColumn<int>("imported");
        QTest::addColumn<bool>("abandon"); // at a refused person near the end
        QTest::newRow("a small import into a larger file") << 3000 << 200 << false;
        QTest::newRow("an import large for its file") << 100 << 3000 << false;
        QTest::newRow("a large import abandoned after the index was set aside") << 100 << 3000 << true;
    }
    void theIndexAgreesWithThePeopleAfterAnImport() {
        QFETCH(int, inFile);
        QFETCH(int, imported);
        QFETCH(bool, abandon);
        TempFolder folder;
        const QString source = folder.file("source.mdb");
        makePeopleDatabase(source, manyPeople(imported));
        const QString csv = folder.file("people.csv");
        exchange::exportToFile(source, QStringLiteral("*"), csv);
        if (abandon) {
            // A last name of 40 letters is refused by its field of 25.
            QByteArray bytes = readAll(csv);
            bytes +=
                "\"\",\"Too\",\"" + QByteArray(40, 'L') + "\"" + QByteArray(",\"\"").repeated(12) + "\r\n";
            writeFile(csv, bytes);
        }
        const QString database = folder.file("roster.mdb");
        makePeopleDatabase(database, manyPeople(inFile));

        ScriptedPrompter prompts;
        if (abandon)
            prompts.setNextAnswer(true);
        const exchange::ImportOutcome outcome = exchange::importFile(database, csv);
        QCOMPARE(outcome.abandoned, abandon);
        QCOMPARE(outcome.stored, imported);

        auto db = db::Database::open(database);
        QVERIFY(db::trustedTextIndex(db->connection()).has_value());
        // FTS5 compares its index with the rows of Data.
        db->connection().exec(QStringLiteral("INSERT INTO tolva_keyword(tolva_keyword, rank) "
                                             "VALUES('integrity-check', 1)"));
        QCOMPARE(sqliteScalar(database, "SELECT count(*) FROM Data").toInt(), inFile + imported);
    }
};

QTEST_GUILESS_MAIN(TestImportKeywordIndex)
#include "test_importkeywordindex.moc"
