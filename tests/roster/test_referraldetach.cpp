/*
 * Checks that removing a person and clearing the referrals that name that person succeed or fail
 * as one unit. Two tests hand search::removeWithReferrals a callback that deletes the row through
 * a recordset of the same database, throws, or does both; the last calls search::detachReferrals
 * alone and compares the number it returns. Results are read back through the fixture, not through
 * the recordset that made the change.
 */
#include "base/error.h"
#include "roster/referraldetach.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"

#include <QtTest>

using namespace tolva;

// Detaching the people a removed person referred, on a real people file.
class TestReferralDetach : public QObject {
    Q_OBJECT

    // Deletes the person with this ID from a set of db.
    static void deleteFrom(db::Recordset& rs, qint64 id) {
        // findFirst reports a miss through noMatch(), so that check has to come before
        // deleteRow(), which acts on the current row. A failing QVERIFY returns from this helper
        // only; the calling test runs on.
        rs.findFirst(QStringLiteral("[ID] = ") + QString::number(id));
        QVERIFY(!rs.noMatch());
        rs.deleteRow();
    }

private slots:
    void removalDetachesEveryoneReferred() {
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        const qint64 anna = file.add({{people::LAST_NAME, "Anna"}});
        const qint64 other = file.add({{people::LAST_NAME, "Other"}});
        QList<qint64> referredByAnna;
        for (const char* name : {"Bea", "Cy", "Dot"})
            referredByAnna << file.add({{people::LAST_NAME, name}, {people::REFERRED, anna}});
        // Eve and Fay must come through unchanged: Eve names someone else, Fay names nobody.
        const qint64 byOther = file.add({{people::LAST_NAME, "Eve"}, {people::REFERRED, other}});
        const qint64 nobody = file.add({{people::LAST_NAME, "Fay"}});

        auto db = db::Database::open(file.path());
        auto rs = db->openRecordset("Data");
        search::removeWithReferrals(*db, anna, [&] { deleteFrom(*rs, anna); });

        QVERIFY(!file.exists(anna));
        for (qint64 id : referredByAnna)
            QCOMPARE(file.field(id, people::REFERRED).toLongLong(), 0);
        QCOMPARE(file.field(byOther, people::REFERRED).toLongLong(), other);
        // Fay's referral was never set and must still read as invalid; an update that wrote 0 to
        // every row would fail here.
        QVERIFY(!file.field(nobody, people::REFERRED).isValid());
        // Seven people were added and one was removed.
        QCOMPARE(file.count(), 6);
    }

    // Whether the deletion itself fails or something after it does, the
    // person and every referral stay as they were.
    void failedRemovalLeavesEverything_data() {
        QTest::addColumn<bool>("deletedFirst");
        QTest::newRow("the deletion is refused") << false;
        QTest::newRow("a failure after the row was deleted") << true;
    }
    void failedRemovalLeavesEverything() {
        QFETCH(bool, deletedFirst);
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        const qint64 anna = file.add({{people::LAST_NAME, "Anna"}});
        const qint64 bea = file.add({{people::LAST_NAME, "Bea"}, {people::REFERRED, anna}});

        auto db = db::Database::open(file.path());
        auto rs = db->openRecordset("Data");
        try {
            search::removeWithReferrals(*db, anna, [&] {
                if (deletedFirst)
                    deleteFrom(*rs, anna);
                // Thrown in both cases. With deletedFirst the row has already been deleted by now,
                // so Anna can only still exist afterwards if the deletion is rolled back.
                throw Error(Error::Code::Engine, "disk full");
            });
            QFAIL("the failure was swallowed");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QString("disk full"));
        }
        // The transaction has to be over by the time the error reaches the caller.
        QVERIFY(!db->inTransaction());
        QVERIFY(file.exists(anna));
        QCOMPARE(file.field(bea, people::REFERRED).toLongLong(), anna);
    }

    // Only the exact ID detaches: 1 must not catch 10 or 11, and an ID
    // nobody names runs on an empty set and changes no row.
    void onlyTheRemovedIdDetaches_data() {
        QTest::addColumn<int>("removed"); // index into the eleven people
        QTest::addColumn<int>("detached");
        QTest::newRow("1 named once, 10 and 11 stay") << 0 << 1;
        QTest::newRow("nobody names 2") << 1 << 0;
    }
    void onlyTheRemovedIdDetaches() {
        QFETCH(int, removed);
        QFETCH(int, detached);
        test::TempFolder folder;
        test::PeopleFixture file(folder.path());
        QList<qint64> ids;
        for (int i = 0; i < 11; ++i)
            ids << file.add({{people::LAST_NAME, QString("P%1").arg(i)}});
        const qint64 refersTo1 = file.add({{people::LAST_NAME, "R1"}, {people::REFERRED, ids[0]}});
        const qint64 refersTo10 = file.add({{people::LAST_NAME, "R10"}, {people::REFERRED, ids[9]}});
        const qint64 refersTo11 = file.add({{people::LAST_NAME, "R11"}, {people::REFERRED, ids[10]}});
        auto db = db::Database::open(file.path());
        // With removed = 0, R1 alone names ids[0], so the result is 1 and its referral becomes 0.
        // With removed = 1, nobody names ids[1], so the result is 0 and R1 keeps ids[0].
        QCOMPARE(search::detachReferrals(*db, ids[removed]), detached);
        QCOMPARE(file.field(refersTo1, people::REFERRED).toLongLong(), removed == 0 ? 0 : ids[0]);
        QCOMPARE(file.field(refersTo10, people::REFERRED).toLongLong(), ids[9]);
        QCOMPARE(file.field(refersTo11, people::REFERRED).toLongLong(), ids[10]);
    }
};

QTEST_GUILESS_MAIN(TestReferralDetach)
#include "test_referraldetach.moc"
