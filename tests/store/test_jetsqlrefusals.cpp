/*
 * Feeds the translator texts outside the dialect it supports and checks the message of the error
 * it raises. One table of rows goes through translateSelect as whole queries and a shorter one
 * through translateCondition as bare search conditions. In both, untranslatableMessage runs the
 * call and returns the message, which must contain the word or sign that the row gives. No SQL is
 * run here, so these refusals have to come from the translator and not from SQLite.
 */
#include "jetsqlfixture.h"

#include "base/error.h"
#include "store/engine/jetexpr.h"
#include "store/engine/jetlike.h"
#include "store/engine/jetsql.h"

#include <QtTest>
#include <sqlite3.h>

// Texts the translator refuses, as queries and as search conditions: each
// refusal names what it cannot translate.

using namespace tolva;
using namespace tolva::db;
using namespace tolva::test::jetsql;

// Each row pairs a text with a part of the message it must cause. The comparison is
// case-sensitive, so a word from the text is expected in the letters in which it was written: Mod,
// not MOD.
class TestJetSqlRefusals : public QObject {
    Q_OBJECT
private slots:
    void refusedTexts_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("named");
        const QString q = QStringLiteral("SELECT Data.ID FROM Data");
        QTest::newRow("UNION") << q + " UNION " + q << "UNION";
        // IN itself is the operator refused, before the inner query matters. In the next row the
        // equals sign is fine, so the refusal falls on the SELECT inside the parentheses.
        QTest::newRow("subquery with IN") << q + " WHERE Data.ID IN (" + q + ")"
                                          << "IN";
        QTest::newRow("subquery as a value") << q + " WHERE Data.ID = (" + q + ")"
                                             << "SELECT";
        QTest::newRow("TOP") << "SELECT TOP 5 Data.ID FROM Data"
                             << "TOP";
        QTest::newRow("LEFT JOIN") << q + " LEFT JOIN Data AS D ON Data.ID = D.REFERRED"
                                   << "LEFT";
        // A bare JOIN is refused although INNER JOIN is translated: the kind of join has to be
        // written out.
        QTest::newRow("JOIN without INNER") << q + " JOIN Data AS D ON Data.ID = D.REFERRED"
                                            << "JOIN";
        QTest::newRow("comma join") << q + ", Data AS D"
                                    << ",";
        QTest::newRow("TRANSFORM")
            << "TRANSFORM Count(Data.ID) SELECT Data.CITY FROM Data GROUP BY Data.CITY "
               "PIVOT Data.STATE"
            << "TRANSFORM";
        QTest::newRow("PARAMETERS") << "PARAMETERS [f] Text; SELECT Data.* FROM Data"
                                    << "PARAMETERS";
        QTest::newRow("INSERT") << "INSERT INTO Data (ID) VALUES (1)"
                                << "INSERT";
        QTest::newRow("UPDATE") << "UPDATE Data SET Data.ID = 1"
                                << "UPDATE";
        QTest::newRow("DELETE") << "DELETE FROM Data"
                                << "DELETE";
        // A closing semicolon is accepted, as queries in TestJetSql show, but no further statement
        // may follow it.
        QTest::newRow("a second statement") << q + "; DELETE FROM Data"
                                            << "DELETE";
        QTest::newRow("unknown table") << "SELECT People.ID FROM People"
                                       << "People";
        // An unknown name becomes a parameter when it stands alone, but with a table in front it
        // can only be meant as a field, so it is an error.
        QTest::newRow("unknown qualified field") << "SELECT Data.NOPE FROM Data"
                                                 << "Data.NOPE";
        // Once Data has the alias D, its own name no longer refers to it within the query.
        QTest::newRow("table name hidden by its alias") << "SELECT D.ID FROM Data AS D WHERE Data.ID = 1"
                                                        << "Data.ID";
        QTest::newRow("unknown table before .*") << "SELECT X.* FROM Data"
                                                 << "X";
        QTest::newRow("trailing garbage") << q + " WHERE Data.ID = 1 garbage"
                                          << "garbage";
        QTest::newRow("parenthesis never closed") << q + " WHERE ((Data.ID = 1)"
                                                  << "')'";
        QTest::newRow("parenthesis closed twice") << q + " WHERE (Data.ID = 1))"
                                                  << ")";
        QTest::newRow("other function") << "SELECT Sum(Data.ID) AS S FROM Data"
                                        << "Sum";
        QTest::newRow("bang qualifier") << q + " WHERE Data!ID = 1"
                                        << "!";
        QTest::newRow("date literal") << q + " WHERE Data.ID = #1/1/2000#"
                                      << "#";
        QTest::newRow("BETWEEN") << q + " WHERE Data.ID BETWEEN 1 AND 2"
                                 << "BETWEEN";
        QTest::newRow("Mod operator") << q + " WHERE Data.ID Mod 2 = 0"
                                      << "Mod";
        // Without an alias both sides of the join would be called Data, and Data.ID could mean
        // either.
        QTest::newRow("one table twice without an alias") << q + " INNER JOIN Data ON Data.ID = Data.REFERRED"
                                                          << "twice";
        // Both tables have an ID. The name must neither be settled by picking one of them nor be
        // taken for a parameter.
        QTest::newRow("field of both joined tables") << "SELECT [ID] FROM Data INNER JOIN Data AS D ON "
                                                        "Data.ID = D.REFERRED"
                                                     << "[ID]";
        // Count makes this a grouped query even without GROUP BY. SQLite would accept the bare
        // field and show its value from some row of the group, so the check has to be made during
        // translation.
        QTest::newRow("field neither grouped nor counted")
            << "SELECT Data.FIRST_NAME, Count(Data.ID) AS N FROM Data"
            << "FIRST_NAME";
        QTest::newRow("sorting a grouped query by an ungrouped field")
            << "SELECT Data.CITY FROM Data GROUP BY Data.CITY ORDER BY Data.LAST_NAME"
            << "LAST_NAME";
        // WHERE picks rows before they are grouped, so there is nothing to count yet.
        QTest::newRow("Count in WHERE") << q + " WHERE Count(Data.ID) > 1"
                                        << "Count";
        QTest::newRow("Count inside Count") << "SELECT Count(Count(Data.ID)) AS N FROM Data"
                                            << "Count";
        QTest::newRow("HAVING without GROUP BY") << q + " HAVING Count(*) > 1"
                                                 << "HAVING";
        // SQLite takes a whole number in ORDER BY or GROUP BY for the position of an output
        // column, not for a value. Constants are refused there, and the next row shows that a sign
        // in front makes no difference.
        QTest::newRow("number in ORDER BY") << q + " ORDER BY 1"
                                            << "constant";
        QTest::newRow("negative number in GROUP BY") << q + " GROUP BY -1"
                                                     << "constant";
        QTest::newRow("text never closed") << q + " WHERE Data.LAST_NAME = 'open"
                                           << "quote";
        QTest::newRow("bracket never closed") << "SELECT [Data.ID FROM Data"
                                              << "]";
        // SQLite's plus turns its operands into numbers, so text would be added as 0 instead of
        // being joined.
        QTest::newRow("plus on text") << q + " WHERE [LAST_NAME] + 'x' = 'a'"
                                      << "'+'";
        // A column alias needs AS, while a table alias may do without it, as "FROM Data D" does in
        // TestJetSql.
        QTest::newRow("column alias without AS") << "SELECT Data.ID Num FROM Data"
                                                 << "Num";
        QTest::newRow("empty text") << ""
                                    << "SELECT";
        QTest::newRow("select list missing") << "SELECT FROM Data"
                                             << "FROM";
        QTest::newRow("WHERE without a condition") << q + " WHERE"
                                                   << "end";
        // Nesting is bounded: an error, never an exhausted stack.
        const QString tooComplex = QStringLiteral("too complex");
        QTest::newRow("10,000 nested parentheses")
            << q + " WHERE " + QString("(").repeated(10000) + "Data.ID = 1" + QString(")").repeated(10000)
            << tooComplex;
        // Prefix signs and NOT nest just as parentheses do, one level for each, so each kind has
        // its own row to show that it counts toward the limit.
        QTest::newRow("10,000 NOTs") << q + " WHERE " + QString("NOT ").repeated(10000) + "Data.ID = 1"
                                     << tooComplex;
        QTest::newRow("10,000 minus signs")
            << q + " WHERE Data.ID = " + QString("- ").repeated(10000) + "1" << tooComplex;
        QTest::newRow("10,000 plus signs")
            << q + " WHERE Data.ID = " + QString("+ ").repeated(10000) + "1" << tooComplex;
        // Additions count toward the limit even without parentheses, unlike the chains of AND, OR
        // and '&' that longChainsRun accepts with thousands of terms.
        QTest::newRow("a chain of 10,000 additions")
            << q + " WHERE Data.ID = 1" + QString(" + 1").repeated(10000) << tooComplex;
        QTest::newRow("parentheses nested deeply inside Count")
            << "SELECT Count(" + QString("(").repeated(10000) + "Data.ID" + QString(")").repeated(10000) +
                   ") AS N FROM Data"
            << tooComplex;
        // The 3,000 terms before it are valid, as the matching row in longChainsRun shows. The
        // check for ungrouped fields must therefore walk a long chain to its last term.
        QTest::newRow("one ungrouped field at the end of a HAVING of 3,000 terms")
            << "SELECT Data.CITY FROM Data GROUP BY Data.CITY HAVING " +
                   QStringList(3000, QStringLiteral("Data.CITY <> 'x'")).join(" AND ") +
                   " AND Data.LAST_NAME = 'a'"
            << "LAST_NAME";
    }
    void refusedTexts() {
        QFETCH(QString, jet);
        QFETCH(QString, named);
        const QString message = untranslatableMessage([&] { translateSelect(jet, lookup); });
        QVERIFY2(message.contains(named), qPrintable(message));
    }

    // A condition is read against one table and a given list of fields. There is no parameter to
    // fall back on, so [x], which a whole query would accept as a parameter, is an unknown name
    // here.
    void refusedConditions_data() {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown field") << "[Nope] = 1"
                                       << "Nope";
        QTest::newRow("no parameters here") << "[ID] = [x]"
                                            << "[x]";
        QTest::newRow("other table") << "Other.ID = 1"
                                     << "Other";
        QTest::newRow("Count") << "Count(*) > 1"
                               << "Count";
        QTest::newRow("trailing garbage") << "[ID] = 1 extra"
                                          << "extra";
        // A condition has no leading keyword to miss, so empty text is reported as an unexpected
        // end, where an empty query is told that SELECT is missing.
        QTest::newRow("empty") << ""
                               << "end";
        QTest::newRow("nested too deeply")
            << QString("(").repeated(10000) + "[ID] = 1" + QString(")").repeated(10000) << "too complex";
    }
    void refusedConditions() {
        QFETCH(QString, criteria);
        QFETCH(QString, named);
        const QString message =
            untranslatableMessage([&] { translateCondition(criteria, "Data", kColumns); });
        QVERIFY2(message.contains(named), qPrintable(message));
    }
};

// As in the other test program, moc's code for the class has to be included below its definition,
// since no header declares it.
QTEST_GUILESS_MAIN(TestJetSqlRefusals)
#include "test_jetsqlrefusals.moc"
