/*
 * Translates Jet search criteria into SQLite conditions, runs them against small tables and
 * compares the ids that come back. Each criterion that is run is translated twice, without and
 * with a list of text columns; only the second form may carry an index range, and both must select
 * the same rows. One test tries many prefixes against a table of neighbouring texts and reads the
 * query plan, and another checks that no range appears where the pattern has no plain prefix or
 * the column is not listed as text.
 */
#include "jetsqlfixture.h"

#include "base/error.h"
#include "store/engine/jetexpr.h"
#include "store/engine/jetlike.h"
#include "store/engine/jetsql.h"

#include <QtTest>
#include <sqlite3.h>

// Search conditions translated on their own, and the index range put before
// a LIKE that begins with a plain prefix.

using namespace tolva;
using namespace tolva::db;
using namespace tolva::test::jetsql;

class TestJetCondition : public QObject {
    Q_OBJECT
private slots:
    // The expected ids are written in ascending order and joined by commas, as the ordered query
    // returns them; an empty string means that no row is found.
    void conditions_data() {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("ids");
        QTest::newRow("ID equals") << "[ID] = 12"
                                   << "12";
        QTest::newRow("letter jump") << "[LAST_NAME] LIKE 'M*'"
                                     << "3,5";
        QTest::newRow("letter jump in lower case") << "[last_name] like 's*'"
                                                   << "1,2";
        QTest::newRow("letter jump finding nobody") << "[LAST_NAME] LIKE 'Q*'"
                                                    << "";
        QTest::newRow("prefix of two letters") << "[LAST_NAME] LIKE 'sMi*'"
                                               << "1,2";
        QTest::newRow("prefix with a quote") << "[LAST_NAME] LIKE 'O''B*'"
                                             << "7";
        // The plain prefix is only M, whose range also holds row 3 from the letter jump above. The
        // LIKE must still run after the range to leave row 5 alone.
        QTest::newRow("prefix with a wildcard") << "[LAST_NAME] LIKE 'M?y*'"
                                                << "5";
        // The range has to be negated together with its LIKE. Left outside the NOT, it would admit
        // only names beginning with S, and none of these five rows would be found.
        QTest::newRow("negated prefix") << "NOT [LAST_NAME] LIKE 'S*'"
                                        << "3,4,5,7,12";
        // The LIKE sees the digits of the number, so 12 matches. A range from 1 up to 2, compared
        // as numbers, would lose it.
        QTest::newRow("prefix on a number field") << "[ID] LIKE '1*'"
                                                  << "1,12";
        QTest::newRow("two tests") << "[LAST_NAME] LIKE 'S*' AND [FIRST_NAME] = 'ANNA'"
                                   << "1";
        QTest::newRow("Null test") << "[COMPANY] Is Null"
                                   << "2,4";
        QTest::newRow("qualified by the table") << "Data.ID > 5"
                                                << "7,12";
        // The doubled quote is part of the text, so the literal ends only at the last quote. The
        // row count taken at the end of the test shows that the table is still there.
        QTest::newRow("SQL in the text stays text") << "[LAST_NAME] = 'x''); DROP TABLE Data; --'"
                                                    << "";
    }
    void conditions() {
        QFETCH(QString, criteria);
        QFETCH(QString, ids);
        PeopleFixture people;
        const QString plain = translateCondition(criteria, "Data", kColumns);
        QCOMPARE(people.firstColumn("SELECT ID FROM Data WHERE " + plain + " ORDER BY ID"), ids);
        // Naming the text columns is what allows a range. The ids must not change: a range may
        // narrow the search, not the result.
        const QString ranged = translateCondition(criteria, "Data", kColumns, textColumns());
        QCOMPARE(people.firstColumn("SELECT ID FROM Data WHERE " + ranged + " ORDER BY ID"), ids);
        QCOMPARE(people.firstColumn("SELECT count(*) FROM Data"), QStringLiteral("7"));
    }

    // The range put before a LIKE that begins with plain ASCII must hold
    // every text the LIKE matches, for every ASCII character the prefix may
    // end with and whatever follows the prefix, and let SQLite answer from
    // the index.
    void prefixRangeKeepsEveryMatch_data() {
        QTest::addColumn<QString>("pattern");
        for (char16_t c = 0x20; c <= 0x7F; ++c) {
            // These four are wildcards in a pattern and would end the prefix instead of being its
            // last character.
            if (QStringLiteral("*?#[").contains(QChar(c)))
                continue;
            // Named by its code, since some of these characters are hard to see in a test name:
            // the apostrophe gives "ends with 0x27".
            const QString name = QStringLiteral("ends with 0x%1").arg(int(c), 2, 16, QLatin1Char('0'));
            QTest::newRow(qPrintable(name)) << (QStringLiteral("x") + QChar(c) + QLatin1Char('*'));
            QTest::newRow(qPrintable(name + " after a capital"))
                << (QStringLiteral("Q") + QChar(c) + QLatin1Char('*'));
        }
        QTest::newRow("one letter") << "m*";
        QTest::newRow("a wildcard after the prefix") << "M?*";
        QTest::newRow("a digit after the prefix") << "x#*";
        QTest::newRow("a set after the prefix") << "x[a-c]*";
        QTest::newRow("a star inside") << "x*l";
        // Without a star the LIKE matches only M and m, yet a range is still expected before it.
        QTest::newRow("no star at the end") << "M";
        QTest::newRow("an accented letter after the prefix") << "xé*";
    }
    void prefixRangeKeepsEveryMatch() {
        QFETCH(QString, pattern);
        PeopleFixture people;
        // The index takes NOCASE from its column. The range can use it for either case of the
        // prefix only because both compare alike there.
        people.exec("CREATE TABLE T(id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE)");
        people.exec("CREATE INDEX T_name ON T(name)");
        // Every pair of characters around the prefix, in both cases, plus texts
        // beyond ASCII.
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(people.db(), "INSERT INTO T(name) VALUES (?1)", -1, &raw, nullptr);
        Statement insert(raw);
        auto add = [&](const QString& s) {
            const QByteArray utf8 = s.toUtf8();
            // SQLITE_TRANSIENT has SQLite copy the bytes, which are gone once this lambda returns.
            sqlite3_bind_text(raw, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            sqlite3_step(raw);
            sqlite3_reset(raw);
        };
        // Six heads with 197 texts each make 1182 rows: 96 characters, each with and without a
        // tail, and five more texts per head.
        for (const QString& head : {QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("q"),
                                    QStringLiteral("Q"), QStringLiteral("m"), QStringLiteral("M")}) {
            for (char16_t c = 0x20; c <= 0x7F; ++c) {
                add(head + QChar(c));
                add(head + QChar(c) + QStringLiteral("tail"));
            }
            add(head);
            add(head + QStringLiteral("é"));
            add(head + QStringLiteral("É"));
            add(head + QStringLiteral("él"));
            // U+0080 comes directly after the last ASCII character, at the edge of a range whose
            // prefix ends in 0x7F.
            add(head + QChar(0x80));
        }
        QString literal = pattern;
        // A quote inside the literal is doubled, so the pattern x'* is written as 'x''*'.
        literal.replace(QLatin1Char('\''), QLatin1String("''"));
        const QString criteria = "[name] LIKE '" + literal + "'";
        const QString plain = translateCondition(criteria, "T", {"id", "name"});
        const QString ranged = translateCondition(criteria, "T", {"id", "name"}, {"name"});
        QVERIFY2(ranged.contains(QLatin1String(">=")), qPrintable(ranged));
        const QString expected = people.firstColumn("SELECT id FROM T WHERE " + plain + " ORDER BY id");
        // Two empty results would agree whatever the range did, so the pattern must match
        // something.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(people.firstColumn("SELECT id FROM T WHERE " + ranged + " ORDER BY id"), expected);

        QString plan;
        for (const QStringList& row : people.rows("EXPLAIN QUERY PLAN SELECT id FROM T WHERE " + ranged))
            plan += row.join(QLatin1Char(' '));
        // SQLite says COVERING when the index alone supplies what the query reads. Either wording
        // shows that the index is used.
        QVERIFY2(plan.contains(QLatin1String("USING COVERING INDEX T_name")) ||
                     plan.contains(QLatin1String("USING INDEX T_name")),
                 qPrintable(plan));
    }

    void prefixRangeOnlyForPlainPrefixes_data() {
        QTest::addColumn<QString>("criteria");
        QTest::newRow("wildcard first") << "[LAST_NAME] LIKE '?M*'";
        QTest::newRow("digit first") << "[LAST_NAME] LIKE '#*'";
        QTest::newRow("empty pattern") << "[LAST_NAME] LIKE ''";
        QTest::newRow("star alone") << "[LAST_NAME] LIKE '*'";
        QTest::newRow("accented letter") << "[LAST_NAME] LIKE 'É*'";
        QTest::newRow("set") << "[LAST_NAME] LIKE '[MN]*'";
        // The pattern has a plain prefix here; it is the column, missing from the text columns,
        // that rules the range out.
        QTest::newRow("column not named as text") << "[ID] LIKE '1*'";
    }
    void prefixRangeOnlyForPlainPrefixes() {
        QFETCH(QString, criteria);
        const QString sql = translateCondition(criteria, "Data", kColumns, textColumns());
        // The criteria contain no >= of their own, so finding one would mean that a range was
        // added.
        QVERIFY2(!sql.contains(QLatin1String(">=")), qPrintable(sql));
    }
};

QTEST_GUILESS_MAIN(TestJetCondition)
#include "test_jetcondition.moc"
