#include "damagedfile.h"
#include "enginefixture.h"

#include "store/engine/connection.h"
#include "store/engine/tablesalvage.h"

#include <QtTest>

using namespace tolva;
using namespace tolva::db;
using tolva::test::sqliteExec;
using tolva::test::sqliteScalar;

namespace {

// A table of small rows around one row whose value spills onto overflow
// pages; the first of those pages is then overwritten, so that row alone
// cannot be read while its rowid can still be found.
void makeTableWithOneDamagedRow(const QString& path, const QList<qint64>& before, qint64 damaged,
                                const QList<qint64>& after) {
    QString sql = QStringLiteral("BEGIN; CREATE TABLE T (v BLOB);");
    for (qint64 id : before + after)
        sql += QStringLiteral("INSERT INTO T (rowid, v) VALUES (%1, 'row %1');").arg(id);
    sql += QStringLiteral("INSERT INTO T (rowid, v) VALUES (%1, randomblob(20000)); COMMIT;").arg(damaged);
    sqliteExec(path, sql);
    const int page =
        sqliteScalar(path, QStringLiteral("SELECT min(pageno) FROM dbstat WHERE name = 'T' AND pagetype = "
                                          "'overflow'"))
            .toInt();
    QVERIFY(page > 0);
    tolva::test::overwritePage(path, page);
}

} // namespace

class TestTableSalvage : public QObject {
    Q_OBJECT

private slots:
    void salvageSkipsOnlyTheRowItCannotRead_data();
    void salvageSkipsOnlyTheRowItCannotRead();
};

void TestTableSalvage::salvageSkipsOnlyTheRowItCannotRead_data() {
    QTest::addColumn<QList<qint64>>("before");
    QTest::addColumn<qint64>("damaged");
    QTest::addColumn<QList<qint64>>("after");
    const qint64 big = qint64(1) << 40;
    QTest::newRow("next to its neighbours") << QList<qint64>{1, 2, 3} << qint64(4) << QList<qint64>{5, 6};
    QTest::newRow("the first row") << QList<qint64>{} << qint64(1) << QList<qint64>{2, 3, 4};
    QTest::newRow("the first row, far up") << QList<qint64>{} << big << QList<qint64>{big + 1, 2 * big};
    QTest::newRow("after a gap in the numbers") << QList<qint64>{1, 2} << big << QList<qint64>{big + 7};
    QTest::newRow("a negative rowid") << QList<qint64>{-big, -5} << qint64(-4) << QList<qint64>{0, big};
    QTest::newRow("the last rowid there is")
        << QList<qint64>{1, big} << std::numeric_limits<qint64>::max() << QList<qint64>{};
}

// A row that cannot be read costs that row and no other, however far apart
// the rowids around it lie, and the salvage finds it in a few probes.
void TestTableSalvage::salvageSkipsOnlyTheRowItCannotRead() {
    QFETCH(QList<qint64>, before);
    QFETCH(qint64, damaged);
    QFETCH(QList<qint64>, after);
    tolva::test::TempFolder tmp;
    makeTableWithOneDamagedRow(tmp.file("source.db"), before, damaged, after);
    if (QTest::currentTestFailed())
        return;

    Connection source(tmp.file("source.db"), Connection::Mode::ReadOnly);
    Connection target(tmp.file("target.db"), Connection::Mode::Create);
    target.exec(QStringLiteral("CREATE TABLE T (v BLOB)"));
    const TableSalvage kept = salvageTable(source, target, QStringLiteral("T"));

    QCOMPARE(kept.rowsCopied, qint64(before.size() + after.size()));
    QCOMPARE(kept.rowsRefused, qint64(0));
    QVERIFY(!kept.complete());
    // One stretch for the row itself, one for the read that starts on it.
    QVERIFY2(kept.damagedStretches <= 2, qPrintable(QString::number(kept.damagedStretches)));
    QList<qint64> rowids;
    Statement read = target.prepare(QStringLiteral("SELECT rowid, v FROM T ORDER BY rowid"));
    while (read.step()) {
        rowids << read.columnInt64(0);
        QCOMPARE(read.columnText(1), QStringLiteral("row %1").arg(rowids.last()));
    }
    QCOMPARE(rowids, before + after);
}

QTEST_GUILESS_MAIN(TestTableSalvage)
#include "test_tablesalvage.moc"
