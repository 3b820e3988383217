/*
 * Translates Jet queries with translateSelect, runs the resulting SQL on a PeopleFixture and
 * compares what comes back with rows written out here. The Translation between the two steps is
 * checked as well: its parameter names, its output columns and the select, from, where, order and
 * key pieces from which a query can be put together again. Parameter values are handed over as a
 * list in the order in which the translation lists their names. The expected rows rest on the
 * fixture's seven people, whose IDs are 1, 2, 3, 4, 5, 7 and 12, so a change to one person can
 * alter the results of many tests.
 */
#include "jetsqlfixture.h"

#include "base/error.h"
#include "store/engine/jetexpr.h"
#include "store/engine/jetlike.h"
#include "store/engine/jetsql.h"

#include <QtTest>
#include <sqlite3.h>

// Whole queries translated and run: the program's stored queries, the
// dialect's functions and operators, parameters, output column names, the
// pieces a keyset dynaset is built from, and chains of thousands of terms.

using namespace tolva;
using namespace tolva::db;
using namespace tolva::test::jetsql;

// Qt Test calls a slot ending in _data first and then runs its namesake once for each row added
// there. The names and types given to addColumn must match the QFETCH lines of that namesake. The
// class has no fields and the fixtures are local to the test functions, so one row cannot pass
// state to the next through them.
class TestJetSql : public QObject {
    Q_OBJECT
private slots:
    void programQueries_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QStringList>("parameterNames");
        QTest::addColumn<QList<QStringList>>("expected");

        // The order ignores case: by byte value meyer, o'Brien and smithers would come after Zeta.
        // A Null first name or company adds nothing, but the separators stay, so Zeta with neither
        // ends in a comma and three spaces: one from the ", " and two from the gap before the
        // company.
        QTest::newRow("referral list joins Nulls as empty, in name order")
            << kRefer << QVariantList() << QStringList()
            << table({{"3", "MacDonald, Carl  Smith & Co"},
                      {"5", "meyer, Dora  acme"},
                      {"12", "Nguyen, Fay  "},
                      {"7", "o'Brien, Eve  O'Hara Ltd"},
                      {"1", "Smith, Anna  Acme"},
                      {"2", "smithers, bob  "},
                      {"4", "Zeta,   "}});
        QTest::newRow("people count") << kCount << QVariantList() << QStringList() << table({{"7"}});
        // The three equal rows must all come back, because one row stands for one referred person;
        // merging duplicates here would lose two of them.
        QTest::newRow("people referred by one person")
            << kDetach << QVariantList{1} << QStringList{"who"} << table({{"1"}, {"1"}, {"1"}});
        // A Null company sorts before any text, so bob smithers leads. After him acme precedes
        // Smith & Co because the sort ignores case; by byte value the capital S would come first.
        QTest::newRow("summary list of the people referred, by company")
            << kSummary << QVariantList{1} << QStringList{"who"}
            << table({{"bob smithers", kNull}, {"Dora meyer", "acme"}, {"Carl MacDonald", "Smith & Co"}});
        // The callers pass the ID as a parameter; the texts with the ID
        // written into them must run as well.
        QTest::newRow("people referred by one person, ID written in the text")
            << QStringLiteral("SELECT DISTINCTROW Data.REFERRED From Data WHERE ((Data.REFERRED=2));")
            << QVariantList() << QStringList() << table({{"2"}});
        QTest::newRow("summary list, ID written in the text")
            << QStringLiteral(
                   "SELECT DISTINCTROW [FIRST_NAME] & ' ' & [LAST_NAME] AS Expr1, Data.COMPANY From "
                   "Data Where ((Data.REFERRED = 1))  ORDER BY Data.COMPANY;")
            << QVariantList() << QStringList()
            << table({{"bob smithers", kNull}, {"Dora meyer", "acme"}, {"Carl MacDonald", "Smith & Co"}});
        // Person 7 exists but no one has 7 in REFERRED, so the result is an empty list and not an
        // error.
        QTest::newRow("summary list of someone who referred nobody")
            << kSummary << QVariantList{7} << QStringList{"who"} << QList<QStringList>();
        QTest::newRow("best referrals, most first")
            << kBest << QVariantList() << QStringList()
            << table({{"3", "Anna", "Smith", "Acme"}, {"1", "bob", "smithers", kNull}});
        // The one parameter t is tried against several fields: "sm" finds 3 by its company and 1
        // and 2 by their last names. The name is listed once, so the caller passes one value
        // however often the query uses it.
        QTest::newRow("find list by beginning of a last name or company")
            << kFindList << QVariantList{"sm"} << QStringList{"t"}
            << table({{"3", "MacDonald, Carl : Smith & Co"},
                      {"1", "Smith, Anna : Acme"},
                      {"2", "smithers, bob : "}});
        QTest::newRow("find list by beginning of a phone")
            << kFindList << QVariantList{"555"} << QStringList{"t"}
            << table({{"1", "Smith, Anna : Acme"}, {"2", "smithers, bob : "}});
        // The question mark still stands for one character when it arrives inside the value: "m?y"
        // fits the first three letters of meyer but not MacDonald, whose third letter is c.
        QTest::newRow("find list keeps wildcards of the search text")
            << kFindList << QVariantList{"m?y"} << QStringList{"t"} << table({{"5", "meyer, Dora : acme"}});
        QTest::newRow("find list with a quote in the search text")
            << kFindList << QVariantList{"o'"} << QStringList{"t"}
            << table({{"7", "o'Brien, Eve : O'Hara Ltd"}});
        QTest::newRow("find list of a person with only a last name")
            << kFindList << QVariantList{"ze"} << QStringList{"t"} << table({{"4", "Zeta,  : "}});
    }
    // The parameter names are compared before the query runs, so a wrong number or order of
    // parameters shows up as that and not as a puzzling difference in rows.
    void programQueries() {
        QFETCH(QString, jet);
        QFETCH(QVariantList, params);
        QFETCH(QStringList, parameterNames);
        QFETCH(QList<QStringList>, expected);
        PeopleFixture people;
        const Translation tr = translateSelect(jet, lookup);
        QCOMPARE(tr.parameters, parameterNames);
        QCOMPARE(people.rows(tr.sql, params), expected);
    }

    // Count of the field that numbers the rows is the number of rows, which
    // SQLite reads from its smallest index; Count of any other field counts
    // the rows where it is not Null.
    void countOfAField_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::newRow("the people count reads the row count") << kCount << "count(*)" << table({{"7"}});
        QTest::newRow("the numbering field, unqualified and in other letters")
            << "SELECT Count(id) FROM Data"
            << "count(*)" << table({{"7"}});
        // Four of the seven people have a city, so reading the row count here would give 7. The
        // shortcut is right just for a field that cannot be Null.
        QTest::newRow("a field with Nulls counts its values") << "SELECT Count(Data.CITY) FROM Data"
                                                              << "count(\"Data\".\"CITY\")" << table({{"4"}});
        // An inner join yields no row in which R.ID is Null, so counting rows per group gives the
        // same figure as counting the field: three people referred by 1 and one by 2.
        QTest::newRow("the numbering field of the joined table, by group")
            << "SELECT Data.ID, Count(R.ID) AS N FROM Data INNER JOIN Data AS R ON Data.ID = R.REFERRED "
               "GROUP BY Data.ID ORDER BY Count(R.ID) DESC, Data.ID"
            << "count(*)" << table({{"1", "3"}, {"2", "1"}});
    }
    void countOfAField() {
        QFETCH(QString, jet);
        QFETCH(QString, counted);
        QFETCH(QList<QStringList>, expected);
        PeopleFixture people;
        const Translation tr = translateSelect(jet, lookup);
        QVERIFY2(tr.sql.contains(counted), qPrintable(tr.sql));
        QCOMPARE(people.rows(tr.sql, {}), expected);
    }

    void keywordQuery_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("ids");
        QTest::newRow("word in last name, company, any case") << "*SMITH*"
                                                              << "1,2,3";
        QTest::newRow("street, e-mail and fax are not searched") << "*STREET*"
                                                                 << "";
        QTest::newRow("word in the notes") << "*FAIR*"
                                           << "2";
        QTest::newRow("accented word in the notes") << "*CAFÉ*"
                                                    << "12";
        // A lone asterisk matches any text, even a zero-length one, but not Null, so a person is
        // listed when at least one searched field holds a value. All seven do.
        QTest::newRow("everyone with a value in a searched field") << "*"
                                                                   << "1,2,3,4,5,7,12";
        // The number sign takes exactly one digit, here the one that follows "-010".
        QTest::newRow("number sign stands for a digit") << "*-010#*"
                                                        << "1,2";
    }
    void keywordQuery() {
        QFETCH(QString, pattern);
        QFETCH(QString, ids);
        PeopleFixture people;
        const Translation tr = translateSelect(kTolvaIt, lookup);
        QCOMPARE(tr.parameters, QStringList{"f"});
        // ORDER BY is appended to the finished SQL, which works because this query has no sorting
        // of its own; keyableQueriesGiveTheirPieces checks that its orderSql is empty. The 1 means
        // the first output column.
        QCOMPARE(people.firstColumn(tr.sql + " ORDER BY 1", {pattern}), ids);
    }

    // A query over one table without grouping can be opened as a keyset
    // dynaset: its keys, read with the pieces, walk the same rows.
    void keyableQueriesGiveTheirPieces() {
        PeopleFixture people;
        const Translation it = translateSelect(kTolvaIt, lookup);
        QVERIFY(it.keyable);
        QCOMPARE(it.baseTable, QStringLiteral("Data"));
        // The sizes are compared first because a failed QCOMPARE leaves the function, which keeps
        // the loop below from indexing past the end of kColumns. The casts give both sides one
        // type, as QCOMPARE needs.
        QCOMPARE(int(it.columns.size()), int(kColumns.size()));
        for (std::size_t i = 0; i < it.columns.size(); ++i) {
            QCOMPARE(it.columns[i].name, kColumns[qsizetype(i)]);
            QCOMPARE(it.columns[i].sourceColumn, kColumns[qsizetype(i)]);
        }
        QVERIFY(it.orderSql.isEmpty());
        // The pieces come without their leading keywords, so whoever joins them writes SELECT,
        // FROM, WHERE and ORDER BY. The where piece still holds the query's parameter, and the
        // pattern is therefore bound when the keys are read.
        const QString keys =
            "SELECT " + it.keyExpr + " FROM " + it.fromSql + " WHERE " + it.whereSql + " ORDER BY 1";
        QCOMPARE(people.firstColumn(keys, {"*acme*"}), QStringLiteral("1,5"));

        const Translation refer = translateSelect(kRefer, lookup);
        QVERIFY(refer.keyable);
        QCOMPARE(int(refer.columns.size()), 2);
        QCOMPARE(refer.columns[0].name, QStringLiteral("ID"));
        QCOMPARE(refer.columns[0].sourceColumn, QStringLiteral("ID"));
        QCOMPARE(refer.columns[1].name, QStringLiteral("Name"));
        // The joined name is computed from several fields, so no single column is its source and
        // sourceColumn stays empty.
        QVERIFY(refer.columns[1].sourceColumn.isEmpty());
        QVERIFY(refer.whereSql.isEmpty());
        // With an empty whereSql the WHERE keyword has to be left out altogether. The keys must
        // come in the order that the whole query gives its rows in programQueries, starting with 3
        // and ending with 4.
        const QString referKeys =
            "SELECT " + refer.keyExpr + " FROM " + refer.fromSql + " ORDER BY " + refer.orderSql;
        QCOMPARE(people.firstColumn(referKeys), QStringLiteral("3,5,12,7,1,2,4"));
        // This is the second half of a keyset: one row is read again by its key, using the same
        // select and from pieces. For key 4 it must equal the row that the full query shows.
        const QString referRows =
            "SELECT " + refer.selectSql + " FROM " + refer.fromSql + " WHERE " + refer.keyExpr + " = 4";
        QCOMPARE(people.rows(referRows), table({{"4", "Zeta,   "}}));

        // A row of a count, a group or a DISTINCT can stand for several table rows, so no single
        // key would fetch it back. A query that just filters one table keeps one key per row, even
        // when its output repeats, as this one's does.
        QVERIFY(translateSelect(kDetach, lookup).keyable);
        QVERIFY(!translateSelect(kCount, lookup).keyable);
        QVERIFY(!translateSelect(kBest, lookup).keyable);
        QVERIFY(!translateSelect("SELECT DISTINCT Data.CITY FROM Data", lookup).keyable);
    }

    void outputColumnNames() {
        const Translation best = translateSelect(kBest, lookup);
        QStringList names, sources;
        for (const OutputColumn& c : best.columns) {
            names << c.name;
            sources << c.sourceColumn;
        }
        QCOMPARE(names, QStringList({"CountOfREFERRED", "FIRST_NAME", "LAST_NAME", "COMPANY"}));
        QCOMPARE(sources, QStringList({"", "FIRST_NAME", "LAST_NAME", "COMPANY"}));
        // Unnamed expressions are numbered from Expr1000 by their own counter and not by column
        // position: the third column is Expr1001 because the named column between them uses no
        // number. An alias changes the name but keeps the source, so Num still comes from ID.
        const Translation unnamed = translateSelect("SELECT Data.ID + 1, Data.ID AS Num, Count(*) FROM Data "
                                                    "GROUP BY Data.ID",
                                                    lookup);
        QCOMPARE(unnamed.columns[0].name, QStringLiteral("Expr1000"));
        QCOMPARE(unnamed.columns[1].name, QStringLiteral("Num"));
        QCOMPARE(unnamed.columns[1].sourceColumn, QStringLiteral("ID"));
        QCOMPARE(unnamed.columns[2].name, QStringLiteral("Expr1001"));

        // Both tables supply an ID, so those two names keep their table prefix to stay distinct,
        // while LAST_NAME occurs once and goes without.
        const Translation joined =
            translateSelect("SELECT Data.ID, Data_1.ID, Data_1.LAST_NAME FROM Data INNER JOIN "
                            "Data AS Data_1 ON Data.REFERRED = Data_1.ID ORDER BY Data.ID",
                            lookup);
        QCOMPARE(joined.columns[0].name, QStringLiteral("Data.ID"));
        QCOMPARE(joined.columns[1].name, QStringLiteral("Data_1.ID"));
        QCOMPARE(joined.columns[2].name, QStringLiteral("LAST_NAME"));
        PeopleFixture people;
        // value(0) gives an empty list when there are no rows, so the comparison fails in the
        // ordinary way where an index would run out of range.
        QCOMPARE(people.rows(joined.sql).value(0), QStringList({"2", "1", "Smith"}));
    }

    void dialect_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("firstColumn");

        const QString ids = QStringLiteral("SELECT Data.ID FROM Data WHERE ");
        QTest::newRow("double-quoted text") << ids + "Data.LAST_NAME = \"o'Brien\"" << QVariantList() << "7";
        QTest::newRow("doubled quote in single-quoted text")
            << ids + "Data.COMPANY = 'O''Hara Ltd'" << QVariantList() << "7";
        QTest::newRow("doubled quote in double-quoted text")
            << "SELECT \"say \"\"hi\"\"\" AS T FROM Data WHERE Data.ID = 1" << QVariantList() << "say \"hi\"";
        QTest::newRow("equality on a field ignores case")
            << ids + "[last_name] = 'SMITH'" << QVariantList() << "1";
        // SQLite compares byte by byte unless a column or a COLLATE clause brings another
        // collation. Joined text is no column, so the translation has to ask for the case-blind
        // comparison itself. The next row needs the same for a parameter.
        QTest::newRow("comparing joined text ignores case")
            << ids + "[FIRST_NAME] & ' ' & [LAST_NAME] = 'ANNA SMITH'" << QVariantList() << "1";
        QTest::newRow("comparing a parameter with text ignores case")
            << ids + "[p] = 'yes' AND Data.ID = 2" << QVariantList{"YES"} << "2";
        QTest::newRow("NOT LIKE") << ids + "Data.LAST_NAME Not Like 'S*' ORDER BY Data.ID" << QVariantList()
                                  << "3,4,5,7,12";
        QTest::newRow("NOT before LIKE")
            << ids + "NOT Data.LAST_NAME Like 'S*' ORDER BY Data.ID" << QVariantList() << "3,4,5,7,12";
        QTest::newRow("IS NULL") << ids + "Data.COMPANY IS NULL ORDER BY Data.ID" << QVariantList() << "2,4";
        QTest::newRow("IS NOT NULL keeps zero-length text")
            << ids + "Data.COMPANY Is Not Null AND Data.COMPANY = '' " << QVariantList() << "12";
        // Read as 1 OR (2 AND 3), the condition holds for ID 1. Read from left to right as (1 OR
        // 2) AND 3, it would hold for nobody.
        QTest::newRow("AND binds tighter than OR")
            << ids + "Data.ID = 1 OR Data.ID = 2 AND Data.ID = 3" << QVariantList() << "1";
        // NOT must take the whole comparison: NOT (ID = 1) AND ID < 3 leaves 2. Applied to the ID
        // alone it would give 0 for these IDs, which does not equal 1, and the result would be
        // empty.
        QTest::newRow("NOT binds looser than a comparison")
            << ids + "NOT Data.ID = 1 AND Data.ID < 3" << QVariantList() << "2";
        // The sum is made first, 1 + 2 = 3, and is then joined with 3 to give "33". With the join
        // first it would be 1 + 23 = 24.
        QTest::newRow("join binds looser than plus")
            << "SELECT 1 + 2 & 3 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "33";
        QTest::newRow("times binds tighter than plus")
            << "SELECT 1 + 2 * 3 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "7";
        QTest::newRow("unary minus") << "SELECT Data.ID * -1 + 10 AS X FROM Data WHERE Data.ID = 3"
                                     << QVariantList() << "7";
        // Two adjacent minus signs start a comment in SQLite, so the signs must not reach it side
        // by side. Negating 3 twice gives 3.
        QTest::newRow("two minus signs are no comment")
            << "SELECT --3 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "3";
        // SQLite divides two integers as integers and would give 3, so the translation has to
        // force a floating-point division.
        QTest::newRow("division is floating point")
            << "SELECT 7 / 2 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "3.5";
        QTest::newRow("decimal number")
            << "SELECT 1.25 * 2 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "2.5";
        // SQLite's own TRUE is 1, so the Jet constant cannot be passed through under its name.
        QTest::newRow("True is minus one")
            << "SELECT True AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "-1";
        QTest::newRow("table alias without AS")
            << "SELECT D.ID FROM Data D WHERE D.ID = 4" << QVariantList() << "4";
        QTest::newRow("bracketed qualified names")
            << "SELECT [Data].[ID] FROM [data] WHERE [DATA].[Last_Name] = 'Zeta'" << QVariantList() << "4";
        QTest::newRow("Count of all rows")
            << "SELECT Count(*) AS N FROM Data WHERE Data.REFERRED = 1" << QVariantList() << "3";
        QTest::newRow("Count skips Nulls")
            << "SELECT Count(Data.COMPANY) AS N FROM Data" << QVariantList() << "5";
        QTest::newRow("GROUP BY with Count and ORDER BY")
            << "SELECT Data.REFERRED, Count(Data.ID) AS N FROM Data WHERE Data.REFERRED > 0 GROUP BY "
               "Data.REFERRED "
               "ORDER BY Count(Data.ID) DESC"
            << QVariantList() << "1,2";
        // Acme and acme fall into one group of two. If they were grouped separately, the HAVING
        // would let through two groups of one.
        QTest::newRow("GROUP BY groups text regardless of case")
            << "SELECT Count(*) AS N FROM Data GROUP BY Data.COMPANY HAVING Data.COMPANY = 'ACME'"
            << QVariantList() << "2";
        QTest::newRow("DISTINCT")
            << "SELECT DISTINCT Data.REFERRED FROM Data WHERE Data.REFERRED Is Not Null "
               "ORDER BY Data.REFERRED"
            << QVariantList() << "0,1,2";
        // The joined rows give Smith three times and smithers once, and no field of the first
        // table is selected. Each person of Data_1 therefore appears once, whereas the plain join
        // in the next row keeps all four.
        QTest::newRow("DISTINCTROW over a join shows each row once")
            << "SELECT DISTINCTROW Data_1.LAST_NAME FROM Data INNER JOIN Data AS Data_1 ON Data.REFERRED = "
               "Data_1.ID "
               "ORDER BY Data_1.LAST_NAME"
            << QVariantList() << "Smith,smithers";
        QTest::newRow("a plain join keeps every joined row")
            << "SELECT Data_1.LAST_NAME FROM Data INNER JOIN Data AS Data_1 ON Data.REFERRED = Data_1.ID "
               "ORDER BY Data.ID"
            << QVariantList() << "Smith,Smith,smithers,Smith";
        QTest::newRow("ORDER BY DESC")
            << ids + "Data.ID < 4 ORDER BY Data.ID DESC" << QVariantList() << "3,2,1";
        QTest::newRow("ORDER BY ASC and a second key")
            << ids + "Data.REFERRED = 1 ORDER BY Data.REFERRED ASC, Data.LAST_NAME" << QVariantList()
            << "3,5,2";
        QTest::newRow("sorting joined text ignores case")
            << "SELECT Data.ID FROM Data ORDER BY [LAST_NAME] & ''" << QVariantList() << "3,5,12,7,1,2,4";
        // [p] and [P] are the same parameter, since names are matched without regard to case.
        // Binding a single value must fill both places.
        QTest::newRow("a parameter named twice is one parameter")
            << ids + "Data.FIRST_NAME Like [p] OR Data.LAST_NAME Like [P] ORDER BY Data.ID"
            << QVariantList{"z*"} << "4";
        QTest::newRow("a field name in other letters is the field, no parameter")
            << ids + "[referred] = 2" << QVariantList() << "4";
        QTest::newRow("a bare unknown name is a parameter")
            << ids + "Data.ID = Wanted" << QVariantList{5} << "5";
        QTest::newRow("LIKE on a number matches its digits")
            << ids + "Data.ID Like '1*' ORDER BY Data.ID" << QVariantList() << "1,12";
        // The doubled quote belongs to the text, so everything up to the last quote is one value
        // that no last name equals. The row for 4 comes from the OR and shows that the condition
        // after the text was still read.
        QTest::newRow("SQL in a Jet text stays text")
            << ids + "Data.LAST_NAME = 'x''); DROP TABLE Data; --' OR Data.ID = 4" << QVariantList() << "4";
        QTest::newRow("SQL in a parameter stays text")
            << ids + "Data.LAST_NAME = [n]" << QVariantList{"' OR 1=1 --"} << "";
    }
    void dialect() {
        QFETCH(QString, jet);
        QFETCH(QVariantList, params);
        QFETCH(QString, firstColumn);
        PeopleFixture people;
        const Translation tr = translateSelect(jet, lookup);
        QCOMPARE(people.firstColumn(tr.sql, params), firstColumn);
        // Counting the people again after the query catches a text that changed the table, even if
        // its own result came out as expected.
        QCOMPARE(people.firstColumn("SELECT count(*) FROM Data"), QStringLiteral("7"));
    }

    void parametersAreNumberedByFirstAppearance() {
        // The first spelling met names the parameter, so the later [A] falls under a and the
        // second [b] adds nothing. With x, 99 and meyer bound in that order no ID matches, and the
        // one row comes from the last name.
        const Translation tr = translateSelect("SELECT [a] AS X FROM Data WHERE Data.ID = [b] OR Data.ID = "
                                               "[A] OR Data.LAST_NAME = [c] ORDER BY [b]",
                                               lookup);
        QCOMPARE(tr.parameters, QStringList({"a", "b", "c"}));
        PeopleFixture people;
        QCOMPARE(people.rows(tr.sql, {"x", 99, "meyer"}), table({{"x"}}));
    }

    // A chain of AND, OR or '&' adds no depth, however long: a query of
    // thousands of terms translates and SQLite runs what it gives.
    void longChainsRun_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("firstColumn");
        const QString ids = QStringLiteral("SELECT Data.ID FROM Data WHERE ");
        QStringList everyId;
        for (int k = 0; k < 12000; ++k)
            everyId << QStringLiteral("Data.ID = %1").arg(k);
        // The terms cover the IDs 0 to 11999, so all seven people match. SQLite limits the depth
        // of an expression, by default to 1000, so a chain nested one level per term would be
        // turned down when the query is prepared.
        QTest::newRow("12,000 OR terms") << ids + everyId.join(" OR ") + " ORDER BY Data.ID"
                                         << "1,2,3,4,5,7,12";
        // The excluded numbers run from 100 to 12099, clear of the people's IDs, so each of the
        // terms holds for person 5 and the final term alone picks the row.
        QStringList noneOfThem;
        for (int k = 0; k < 12000; ++k)
            noneOfThem << QStringLiteral("Data.ID <> %1").arg(k + 100);
        QTest::newRow("12,000 AND terms") << ids + noneOfThem.join(" AND ") + " AND Data.ID = 5"
                                          << "5";
        QTest::newRow("5,000 texts joined by &")
            << ids + "Data.LAST_NAME" + QString(" & ''").repeated(5000) + " = 'Zeta'"
            << "4";
        // One field and 149 more make 150. A join is Null just when every part is Null, so 2 and
        // 12, who have notes, drop out. This must hold however the long chain is split up.
        QTest::newRow("150 Null fields joined stay Null")
            << ids + "(Data.NOTES" + QString(" & Data.NOTES").repeated(149) + ") IS NULL ORDER BY Data.ID"
            << "1,3,4,5,7";
        // People without a city form a group whose value is Null. Null <> 'x' is not true, so that
        // group is dropped and the four cities remain.
        QTest::newRow("a HAVING of 3,000 terms")
            << "SELECT Data.CITY FROM Data GROUP BY Data.CITY HAVING " +
                   QStringList(3000, QStringLiteral("Data.CITY <> 'x'")).join(" AND ") + " ORDER BY Data.CITY"
            << "Austin,Boston,Denver,Lyon";
        QTest::newRow("parentheses just inside the limit")
            << ids + QString("(").repeated(jet::kMaxNesting - 1) + "Data.ID = 7" +
                   QString(")").repeated(jet::kMaxNesting - 1)
            << "7";
        // The same expression is written in three ways: with bracketed names, with qualified
        // names, and in parentheses with one more text joined on. Each must be recognized as the
        // grouped expression, although CITY and LAST_NAME are not grouped on their own.
        QTest::newRow("a grouped join of two fields")
            << "SELECT [CITY] & '/' & [LAST_NAME] AS K FROM Data GROUP BY Data.CITY & '/' & Data.LAST_NAME "
               "HAVING (Data.CITY & '/' & Data.LAST_NAME) & '' = 'Lyon/Nguyen'"
            << "Lyon/Nguyen";
    }
    void longChainsRun() {
        QFETCH(QString, jet);
        QFETCH(QString, firstColumn);
        PeopleFixture people;
        QCOMPARE(people.firstColumn(translateSelect(jet, lookup).sql), firstColumn);
    }
};

// The class is defined in this .cpp file, so the meta-object code that moc makes for it has to be
// included after it. The guiless main creates a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestJetSql)
#include "test_jetsql.moc"
