/*
 * Checks who referred whom on real people files: the chain of referrers above a person, the counts
 * below, the ranking of referrers and the model behind the tree view. Links are written straight
 * into the REFERRED column, which allows loops, self-referrals and referrers that do not exist. A
 * ReferralTree is then opened on the finished file, and its answers are turned into short strings
 * to compare. The model tests put a ReferralTreeModel on top and follow its reading step by step,
 * since rows and total counts come only on demand.
 */
#include "referrals/referraltree.h"
#include "referrals/referraltreemodel.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "support/peoplefixture.h"

#include <QTest>

using namespace tolva;
using namespace tolva::referrals;

namespace {

// People named by one letter each (their last name), and the links between
// them as "A>B" (A referred B); "X>B" for a referrer no longer in the file,
// "0>B" for REFERRED 0.
struct LinkedPeople {
    test::PeopleFixture file;
    // Sorted by name, which gives countsText its fixed order.
    QMap<QString, qlonglong> ids;

    // All people are added first and linked afterwards, because a loop needs IDs that do not exist
    // yet while its first person is being added. The links are committed before a test opens its
    // ReferralTree on the file.
    LinkedPeople(const QString& names, const QString& links) {
        QList<test::PeopleFixture::Fields> people;
        for (const QString& n : names.split(' ', Qt::SkipEmptyParts))
            people << test::PeopleFixture::Fields{{"LAST_NAME", n}, {"FIRST_NAME", n.toLower()}};
        // The IDs come back in the order of the names, so the second pass can pair them by
        // position.
        const QList<qlonglong> added = file.addAll(people);
        int i = 0;
        for (const QString& n : names.split(' ', Qt::SkipEmptyParts))
            ids[n] = added[i++];
        auto database = db::Database::open(file.databasePath());
        db::Connection& c = database->connection();
        c.begin();
        db::Statement set = c.prepare(QStringLiteral("UPDATE Data SET REFERRED = ?1 WHERE ID = ?2"));
        // A person has one REFERRED value, so a second link to the same person would replace the
        // first: "A>C B>C" leaves only B as referrer of C.
        for (const QString& link : links.split(' ', Qt::SkipEmptyParts)) {
            const QString from = link.section('>', 0, 0);
            const QString to = link.section('>', 1, 1);
            // 99999 stands for an ID nobody in these small files has. A name missing from the list
            // would be bound as 0, like "0".
            set.bindInt64(1, from == "X" ? 99999 : from == "0" ? 0 : ids.value(from));
            set.bindInt64(2, ids.value(to));
            set.run();
        }
        c.commit();
    }
};

// Writes everybody as name=direct/total, such as "A=1/2" for one person referred directly and two
// in all.
QString countsText(const ReferralTree& tree, const LinkedPeople& p) {
    QStringList out;
    for (auto it = p.ids.cbegin(); it != p.ids.cend(); ++it) {
        const Counts c = tree.counts(it.value());
        out << QStringLiteral("%1=%2/%3").arg(it.key()).arg(c.direct).arg(c.total);
    }
    return out.join(' ');
}

// Lists the last names from the nearest referrer upwards. If the chain runs into a loop, the
// person it comes back to is added at the end as "loop:A".
QString chainText(const ReferralTree& tree, const LinkedPeople& p, const QString& of) {
    const Chain chain = tree.chainAbove(p.ids.value(of));
    QStringList out;
    for (const Person& person : chain.people)
        out << person.lastName;
    if (chain.loopsBackTo)
        out << "loop:" + chain.loopsBackTo->lastName;
    return out.join(' ');
}

} // namespace

// The counts, the chains and the tree model on real files, loops included.
class TestReferralTree : public QObject {
    Q_OBJECT

private slots:
    void countsAndChains_data() {
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("counts"); // direct/total of everybody, by name
        QTest::addColumn<QString>("chainOf");
        QTest::addColumn<QString>("chain"); // nearest referrer first
        QTest::newRow("chain of 3") << "A B C"
                                    << "A>B B>C"
                                    << "A=1/2 B=1/1 C=0/0"
                                    << "C"
                                    << "B A";
        // A referred B and C directly; B's D and D's E make it 4 in all.
        QTest::newRow("a tree: direct and indirect") << "A B C D E"
                                                     << "A>B A>C B>D D>E"
                                                     << "A=2/4 B=1/2 C=0/0 D=1/1 E=0/0"
                                                     << "E"
                                                     << "D B A";
        // The person counted for is left out of the total: A reaches B, and B leads back to A, so
        // it is 1 and not 2.
        QTest::newRow("loop of 2 counts each once") << "A B"
                                                    << "A>B B>A"
                                                    << "A=1/1 B=1/1"
                                                    << "A"
                                                    << "B loop:A";
        QTest::newRow("loop of 3") << "A B C"
                                   << "A>B B>C C>A"
                                   << "A=1/2 B=1/2 C=1/2"
                                   << "A"
                                   << "C B loop:A";
        // C referred B and D. From B the loop leads back to C, which does not count itself, so C
        // has 2/2. D's chain goes C, B and meets C again, so the loop closes at C and not at D,
        // where the walk began.
        QTest::newRow("a chain hanging from a loop") << "B C D"
                                                     << "B>C C>B C>D"
                                                     << "B=1/2 C=2/2 D=0/0"
                                                     << "D"
                                                     << "C B loop:C";
        // A's own link is left out of both counts, leaving B alone. The chain has nobody in it and
        // reports the loop to A at once.
        QTest::newRow("self-referral is no referral") << "A B"
                                                      << "A>A A>B"
                                                      << "A=1/1 B=0/0"
                                                      << "A"
                                                      << "loop:A";
        // A referrer who cannot be found ends the walk quietly, without a loop mark: B's chain is
        // A and no more.
        QTest::newRow("removed referrer or 0 ends the chain") << "A B C"
                                                              << "X>A A>B 0>C"
                                                              << "A=1/1 B=0/0 C=0/0"
                                                              << "B"
                                                              << "A";
    }
    void countsAndChains() {
        QFETCH(QString, names);
        QFETCH(QString, links);
        QFETCH(QString, counts);
        QFETCH(QString, chainOf);
        QFETCH(QString, chain);
        LinkedPeople people(names, links);
        ReferralTree tree(people.file.databasePath());
        QCOMPARE(countsText(tree, people), counts);
        QCOMPARE(chainText(tree, people, chainOf), chain);
    }

    void fanOfAThousandInNameOrder() {
        test::PeopleFixture f;
        const qlonglong root = f.add(QStringLiteral("Root"));
        QList<test::PeopleFixture::Fields> fan;
        // Added from the last name to the first, so the right order cannot come from the order of
        // the records.
        for (int i = 999; i >= 0; --i)
            fan << test::PeopleFixture::Fields{{"LAST_NAME", QStringLiteral("P%1").arg(i, 4, 10, QChar('0'))},
                                               {"REFERRED", root}};
        f.addAll(fan);
        ReferralTree tree(f.databasePath());
        const std::vector<Person> kids = tree.referredBy(root);
        QCOMPARE(kids.size(), size_t(1000));
        QCOMPARE(kids.front().lastName, QStringLiteral("P0000"));
        QCOMPARE(kids.back().lastName, QStringLiteral("P0999"));
        QCOMPARE(tree.counts(root).direct, 1000);
        QCOMPARE(tree.counts(root).total, 1000);
        ReferralTreeModel model(tree, root);
        QCOMPARE(model.rowCount(), 1000);
        // An empty first name and an empty company leave the comma, one blank after it and the two
        // before the company.
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("P0000,   "));
        QVERIFY(!model.hasChildren(model.index(0, 0)));
    }

    void everyReferrerRanksByTotal() {
        // D referred nobody and so gets no row. A reaches B, C and D, which makes 1/3 and the
        // first place.
        LinkedPeople people("A B C D E F", "A>B B>C C>D E>F F>E");
        ReferralTree tree(people.file.databasePath());
        QStringList rows;
        for (const ReferrerTotals& r : tree.everyReferrer())
            rows
                << QStringLiteral("%1 %2/%3").arg(r.person.lastName).arg(r.counts.direct).arg(r.counts.total);
        // Equal totals go by last name; the loop E<->F counts each once.
        QCOMPARE(rows, (QStringList{"A 1/3", "B 1/2", "C 1/1", "E 1/1", "F 1/1"}));
    }

    void modelReadsLazilyAndMarksTheLoop() {
        LinkedPeople people("A B C D", "A>B A>C C>D D>A");
        ReferralTree tree(people.file.databasePath());
        ReferralTreeModel model(tree, people.ids["A"]);
        QCOMPARE(model.rowCount(), 2);
        // Children are in name order, so row 1 under A is C.
        const QModelIndex c = model.index(1, 0);
        QCOMPARE(c.data().toString(), QStringLiteral("C, c  "));
        QCOMPARE(model.index(1, ReferralTreeModel::Direct).data().toLongLong(), 1);
        // In all through the loop: D, then A whom D referred, then B.
        QCOMPARE(model.countsAt(c).total, 3);
        // On screen the count in all follows the paint that asked for it.
        ReferralTreeModel shown(tree, people.ids["A"]);
        // Read from a second model because countsAt has already worked out the number in the
        // first; here the count must not be there yet.
        const QModelIndex inAll = shown.index(1, ReferralTreeModel::InAll);
        // The first reading returns the ellipsis and asks for the count. The number arrives later
        // through the event loop, so the next line polls for it.
        QCOMPARE(inAll.data().toString(), QStringLiteral("\u2026"));
        QTRY_COMPARE(inAll.data().toString(), QStringLiteral("3"));
        // Nothing below C is read until it is expanded.
        QCOMPARE(model.rowCount(c), 0);
        // True while rowCount is still 0: the view can offer to expand C before its people have
        // been read.
        QVERIFY(model.hasChildren(c));
        QVERIFY(model.canFetchMore(c));
        model.fetchMore(c);
        QCOMPARE(model.rowCount(c), 1);
        const QModelIndex d = model.index(0, 0, c);
        // The fetched row must lead back to C, since a tree view finds its way up through
        // parent().
        QCOMPARE(model.parent(d), c);
        QCOMPARE(model.idAt(d), people.ids["D"]);
        // D's only referral is A, the root: D is marked and has no child.
        QVERIFY(!model.hasChildren(d));
        // Either answer of canFetchMore is accepted; what matters is that D has no row even after
        // a fetch, or the tree could be expanded round the loop without end.
        if (model.canFetchMore(d))
            model.fetchMore(d);
        QCOMPARE(model.rowCount(d), 0);
        // Two blanks before the empty company and one before the mark make the three blanks after
        // the name.
        QCOMPARE(d.data().toString(), QStringLiteral("D, d   (refers back to A, a)"));
    }

    void aChainOfManyIsWalkedWithoutRecursion() {
        // A chain of 5,000: the walk up and the count down are loops, not
        // recursion, so any length is fine.
        test::PeopleFixture f;
        QList<test::PeopleFixture::Fields> chain;
        for (int i = 0; i < 5000; ++i)
            chain << test::PeopleFixture::Fields{{"LAST_NAME", QStringLiteral("C%1").arg(i)}};
        const QList<qlonglong> ids = f.addAll(chain);
        {
            // The inner block ends the use of this database before the tree opens the same file.
            auto database = db::Database::open(f.databasePath());
            // Links the whole chain in one statement. It relies on the IDs being consecutive in
            // the order added, so that ID - 1 is the person before; the first is left out and
            // stays the top.
            database->connection().exec(
                QStringLiteral("UPDATE Data SET REFERRED = ID - 1 WHERE ID > %1").arg(ids[0]));
        }
        ReferralTree tree(f.databasePath());
        // The last person has the other 4,999 above, and the first has the same number below.
        QCOMPARE(tree.chainAbove(ids.last()).people.size(), size_t(4999));
        QCOMPARE(tree.counts(ids.first()).total, 4999);
    }
};

// No widget is used, so a main without a GUI is enough; it still has the event loop that the
// polled count needs.
QTEST_GUILESS_MAIN(TestReferralTree)
#include "test_referraltree.moc"
