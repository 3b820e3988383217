#include "base/error.h"
#include "store/engine/jetexpr.h"
#include "store/engine/jetlike.h"
#include "store/engine/jetsql.h"

#include <QtTest>
#include <sqlite3.h>

#include <memory>

using namespace tolva;
using namespace tolva::db;

namespace {

const QStringList kColumns = {"ID",         "PREFIX", "FIRST_NAME", "LAST_NAME", "SUFFIX", "COMPANY",
                              "ADDR",       "CITY",   "STATE",      "ZIP",       "PHONE",  "FAX_PHONE",
                              "HOME_PHONE", "E_MAIL", "TITLE",      "REFERRED",  "NOTES"};

QStringList textColumns() {
    QStringList text = kColumns;
    text.removeAll(QStringLiteral("ID"));
    text.removeAll(QStringLiteral("REFERRED"));
    return text;
}

std::optional<std::pair<QString, QStringList>> lookup(const QString& table) {
    if (table.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0)
        return std::make_pair(QStringLiteral("Data"), kColumns);
    return std::nullopt;
}

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

const char* const kNull = "<null>";

// Table Data as the engine declares it: text columns ignore case, ID numbers
// the rows. The people are chosen so that each query below has something to
// find and something to leave out.
class PeopleFixture {
public:
    PeopleFixture() {
        sqlite3* raw = nullptr;
        if (sqlite3_open(":memory:", &raw) != SQLITE_OK)
            qFatal("cannot open an in-memory database");
        m_db.reset(raw);
        registerJetFunctions(raw);
        QStringList defs;
        for (const QString& c : kColumns) {
            if (c == QLatin1String("ID"))
                defs << "ID INTEGER PRIMARY KEY";
            else if (c == QLatin1String("REFERRED"))
                defs << "REFERRED INTEGER";
            else
                defs << c + " TEXT COLLATE NOCASE";
        }
        exec("CREATE TABLE Data(" + defs.join(", ") + ")");
        exec("CREATE INDEX LAST_NAME ON Data(LAST_NAME)");
        exec("INSERT INTO Data(ID, FIRST_NAME, LAST_NAME, COMPANY, CITY, PHONE, REFERRED, NOTES, ADDR, "
             "E_MAIL) VALUES"
             " (1, 'Anna', 'Smith', 'Acme', 'Boston', '555-0101', 0, NULL, NULL, NULL),"
             " (2, 'bob', 'smithers', NULL, 'Denver', '555-0102', 1, 'met at the fair', NULL, NULL),"
             " (3, 'Carl', 'MacDonald', 'Smith & Co', NULL, NULL, 1, NULL, NULL, NULL),"
             " (4, NULL, 'Zeta', NULL, NULL, NULL, 2, NULL, NULL, NULL),"
             " (5, 'Dora', 'meyer', 'acme', 'Austin', '212-0000', 1, NULL, '1 Smith Street', "
             "'smith@example.com'),"
             " (7, 'Eve', 'o''Brien', 'O''Hara Ltd', NULL, NULL, NULL, NULL, NULL, NULL),"
             " (12, 'Fay', 'Nguyen', '', 'Lyon', NULL, 0, 'Café crème', NULL, NULL)");
    }

    sqlite3* db() const { return m_db.get(); }

    void exec(const QString& sql) const {
        char* msg = nullptr;
        if (sqlite3_exec(db(), sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            const QByteArray text = msg ? QByteArray(msg) : QByteArray("?");
            sqlite3_free(msg);
            qFatal("exec failed: %s", text.constData());
        }
    }

    // Runs SQL with ?1..?n bound to params; each row's values as text, Null
    // as kNull. A failing statement gives one row holding the error.
    QList<QStringList> rows(const QString& sql, const QVariantList& params = {}) const {
        sqlite3_stmt* raw = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db(), utf8.constData(), -1, &raw, nullptr) != SQLITE_OK)
            return {{QStringLiteral("prepare failed: ") + QString::fromUtf8(sqlite3_errmsg(db())), sql}};
        Statement s(raw);
        for (qsizetype i = 0; i < params.size(); ++i) {
            const QByteArray v = params[i].toString().toUtf8();
            if (params[i].typeId() == QMetaType::Int || params[i].typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(raw, int(i) + 1, params[i].toLongLong());
            else
                sqlite3_bind_text(raw, int(i) + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        QList<QStringList> out;
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(raw); ++c) {
                row << (sqlite3_column_type(raw, c) == SQLITE_NULL
                            ? QString::fromLatin1(kNull)
                            : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, c))));
            }
            out << row;
        }
        if (rc != SQLITE_DONE)
            return {{QStringLiteral("step failed: ") + QString::fromUtf8(sqlite3_errmsg(db()))}};
        return out;
    }

    // The first column of every row, joined by commas.
    QString firstColumn(const QString& sql, const QVariantList& params = {}) const {
        QStringList ids;
        for (const QStringList& row : rows(sql, params))
            ids << row.value(0);
        return ids.join(QLatin1Char(','));
    }

private:
    std::unique_ptr<sqlite3, ConnectionCloser> m_db;
};

QList<QStringList> table(std::initializer_list<QStringList> rows) {
    return QList<QStringList>(rows);
}

const QString kRefer = QStringLiteral("SELECT DISTINCTROW Data.ID, [Last_name] & ', ' & [First_name] & '  ' "
                                      "& [company] AS Name From Data ORDER BY "
                                      "Data.LAST_NAME, Data.FIRST_NAME;");
const QString kTolvaIt =
    QStringLiteral("SELECT DISTINCTROW Data.* From Data WHERE ((Data.FIRST_NAME Like [f])) OR "
                   "((Data.LAST_NAME Like [f])) OR "
                   "((Data.COMPANY Like [f])) OR ((Data.CITY Like [f])) OR ((Data.STATE Like [f])) OR "
                   "((Data.ZIP Like [f])) OR "
                   "((Data.PHONE Like [f])) OR ((Data.TITLE Like [f])) OR ((Data.NOTES Like [f]));");
const QString kCount = QStringLiteral("SELECT DISTINCTROW Count(Data.ID) AS CountOfID FROM Data;");
// The person's ID comes in as a parameter; it cannot be called [id], which is
// the field ID whatever the letter case.
const QString kDetach =
    QStringLiteral("SELECT DISTINCTROW Data.REFERRED From Data WHERE ((Data.REFERRED=[who]));");
const QString kSummary = QStringLiteral("SELECT DISTINCTROW [FIRST_NAME] & ' ' & [LAST_NAME] AS Expr1, "
                                        "Data.COMPANY From Data Where ((Data.REFERRED = "
                                        "[who]))  ORDER BY Data.COMPANY;");
const QString kBest = QStringLiteral(
    "SELECT DISTINCTROW Count(Data.REFERRED) AS CountOfREFERRED, Data_1.FIRST_NAME, Data_1.LAST_NAME, "
    "Data_1.COMPANY FROM Data INNER JOIN Data AS Data_1 ON Data.REFERRED = Data_1.ID GROUP BY "
    "Data_1.FIRST_NAME, "
    "Data_1.LAST_NAME, Data_1.COMPANY Having (((Count(Data.REFERRED)) > 0)) ORDER BY Count(Data.REFERRED) "
    "DESC , "
    "Data_1.LAST_NAME;");
const QString kFindList =
    QStringLiteral("SELECT DISTINCTROW Data.ID, [LAST_NAME] & ', ' & [FIRST_NAME] & ' : ' & [COMPANY] AS "
                   "[OUT] FROM Data WHERE "
                   "((Data.FIRST_NAME Like [t] & '*')) OR ((Data.LAST_NAME Like [t] & '*')) OR "
                   "((Data.COMPANY Like [t] & '*')) OR "
                   "((Data.PHONE Like [t] & '*')) ORDER BY Data.LAST_NAME, Data.FIRST_NAME, Data.COMPANY;");

QString untranslatableMessage(const std::function<void()>& translate) {
    try {
        translate();
    } catch (const Error& e) {
        if (e.code() != Error::Code::Untranslatable)
            return QStringLiteral("wrong error code: ") + e.message();
        return e.message();
    }
    return QStringLiteral("translated without an error");
}

} // namespace

class TestJetSql : public QObject {
    Q_OBJECT
private slots:
    void programQueries_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QStringList>("parameterNames");
        QTest::addColumn<QList<QStringList>>("expected");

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
        QTest::newRow("people referred by one person")
            << kDetach << QVariantList{1} << QStringList{"who"} << table({{"1"}, {"1"}, {"1"}});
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
        QTest::newRow("summary list of someone who referred nobody")
            << kSummary << QVariantList{7} << QStringList{"who"} << QList<QStringList>();
        QTest::newRow("best referrals, most first")
            << kBest << QVariantList() << QStringList()
            << table({{"3", "Anna", "Smith", "Acme"}, {"1", "bob", "smithers", kNull}});
        QTest::newRow("find list by beginning of a last name or company")
            << kFindList << QVariantList{"sm"} << QStringList{"t"}
            << table({{"3", "MacDonald, Carl : Smith & Co"},
                      {"1", "Smith, Anna : Acme"},
                      {"2", "smithers, bob : "}});
        QTest::newRow("find list by beginning of a phone")
            << kFindList << QVariantList{"555"} << QStringList{"t"}
            << table({{"1", "Smith, Anna : Acme"}, {"2", "smithers, bob : "}});
        QTest::newRow("find list keeps wildcards of the search text")
            << kFindList << QVariantList{"m?y"} << QStringList{"t"} << table({{"5", "meyer, Dora : acme"}});
        QTest::newRow("find list with a quote in the search text")
            << kFindList << QVariantList{"o'"} << QStringList{"t"}
            << table({{"7", "o'Brien, Eve : O'Hara Ltd"}});
        QTest::newRow("find list of a person with only a last name")
            << kFindList << QVariantList{"ze"} << QStringList{"t"} << table({{"4", "Zeta,  : "}});
    }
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
        QTest::newRow("everyone with a value in a searched field") << "*"
                                                                   << "1,2,3,4,5,7,12";
        QTest::newRow("number sign stands for a digit") << "*-010#*"
                                                        << "1,2";
    }
    void keywordQuery() {
        QFETCH(QString, pattern);
        QFETCH(QString, ids);
        PeopleFixture people;
        const Translation tr = translateSelect(kTolvaIt, lookup);
        QCOMPARE(tr.parameters, QStringList{"f"});
        QCOMPARE(people.firstColumn(tr.sql + " ORDER BY 1", {pattern}), ids);
    }

    // A query over one table without grouping can be opened as a keyset
    // dynaset: its keys, read with the pieces, walk the same rows.
    void keyableQueriesGiveTheirPieces() {
        PeopleFixture people;
        const Translation it = translateSelect(kTolvaIt, lookup);
        QVERIFY(it.keyable);
        QCOMPARE(it.baseTable, QStringLiteral("Data"));
        QCOMPARE(int(it.columns.size()), int(kColumns.size()));
        for (std::size_t i = 0; i < it.columns.size(); ++i) {
            QCOMPARE(it.columns[i].name, kColumns[qsizetype(i)]);
            QCOMPARE(it.columns[i].sourceColumn, kColumns[qsizetype(i)]);
        }
        QVERIFY(it.orderSql.isEmpty());
        const QString keys =
            "SELECT " + it.keyExpr + " FROM " + it.fromSql + " WHERE " + it.whereSql + " ORDER BY 1";
        QCOMPARE(people.firstColumn(keys, {"*acme*"}), QStringLiteral("1,5"));

        const Translation refer = translateSelect(kRefer, lookup);
        QVERIFY(refer.keyable);
        QCOMPARE(int(refer.columns.size()), 2);
        QCOMPARE(refer.columns[0].name, QStringLiteral("ID"));
        QCOMPARE(refer.columns[0].sourceColumn, QStringLiteral("ID"));
        QCOMPARE(refer.columns[1].name, QStringLiteral("Name"));
        QVERIFY(refer.columns[1].sourceColumn.isEmpty());
        QVERIFY(refer.whereSql.isEmpty());
        const QString referKeys =
            "SELECT " + refer.keyExpr + " FROM " + refer.fromSql + " ORDER BY " + refer.orderSql;
        QCOMPARE(people.firstColumn(referKeys), QStringLiteral("3,5,12,7,1,2,4"));
        const QString referRows =
            "SELECT " + refer.selectSql + " FROM " + refer.fromSql + " WHERE " + refer.keyExpr + " = 4";
        QCOMPARE(people.rows(referRows), table({{"4", "Zeta,   "}}));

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
        const Translation unnamed = translateSelect("SELECT Data.ID + 1, Data.ID AS Num, Count(*) FROM Data "
                                                    "GROUP BY Data.ID",
                                                    lookup);
        QCOMPARE(unnamed.columns[0].name, QStringLiteral("Expr1000"));
        QCOMPARE(unnamed.columns[1].name, QStringLiteral("Num"));
        QCOMPARE(unnamed.columns[1].sourceColumn, QStringLiteral("ID"));
        QCOMPARE(unnamed.columns[2].name, QStringLiteral("Expr1001"));

        const Translation joined =
            translateSelect("SELECT Data.ID, Data_1.ID, Data_1.LAST_NAME FROM Data INNER JOIN "
                            "Data AS Data_1 ON Data.REFERRED = Data_1.ID ORDER BY Data.ID",
                            lookup);
        QCOMPARE(joined.columns[0].name, QStringLiteral("Data.ID"));
        QCOMPARE(joined.columns[1].name, QStringLiteral("Data_1.ID"));
        QCOMPARE(joined.columns[2].name, QStringLiteral("LAST_NAME"));
        PeopleFixture people;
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
        QTest::newRow("AND binds tighter than OR")
            << ids + "Data.ID = 1 OR Data.ID = 2 AND Data.ID = 3" << QVariantList() << "1";
        QTest::newRow("NOT binds looser than a comparison")
            << ids + "NOT Data.ID = 1 AND Data.ID < 3" << QVariantList() << "2";
        QTest::newRow("join binds looser than plus")
            << "SELECT 1 + 2 & 3 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "33";
        QTest::newRow("times binds tighter than plus")
            << "SELECT 1 + 2 * 3 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "7";
        QTest::newRow("unary minus") << "SELECT Data.ID * -1 + 10 AS X FROM Data WHERE Data.ID = 3"
                                     << QVariantList() << "7";
        QTest::newRow("two minus signs are no comment")
            << "SELECT --3 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "3";
        QTest::newRow("division is floating point")
            << "SELECT 7 / 2 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "3.5";
        QTest::newRow("decimal number")
            << "SELECT 1.25 * 2 AS X FROM Data WHERE Data.ID = 1" << QVariantList() << "2.5";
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
        QTest::newRow("GROUP BY groups text regardless of case")
            << "SELECT Count(*) AS N FROM Data GROUP BY Data.COMPANY HAVING Data.COMPANY = 'ACME'"
            << QVariantList() << "2";
        QTest::newRow("DISTINCT")
            << "SELECT DISTINCT Data.REFERRED FROM Data WHERE Data.REFERRED Is Not Null "
               "ORDER BY Data.REFERRED"
            << QVariantList() << "0,1,2";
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
        QTest::newRow("a parameter named twice is one parameter")
            << ids + "Data.FIRST_NAME Like [p] OR Data.LAST_NAME Like [P] ORDER BY Data.ID"
            << QVariantList{"z*"} << "4";
        QTest::newRow("a field name in other letters is the field, no parameter")
            << ids + "[referred] = 2" << QVariantList() << "4";
        QTest::newRow("a bare unknown name is a parameter")
            << ids + "Data.ID = Wanted" << QVariantList{5} << "5";
        QTest::newRow("LIKE on a number matches its digits")
            << ids + "Data.ID Like '1*' ORDER BY Data.ID" << QVariantList() << "1,12";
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
        QCOMPARE(people.firstColumn("SELECT count(*) FROM Data"), QStringLiteral("7"));
    }

    void parametersAreNumberedByFirstAppearance() {
        const Translation tr = translateSelect("SELECT [a] AS X FROM Data WHERE Data.ID = [b] OR Data.ID = "
                                               "[A] OR Data.LAST_NAME = [c] ORDER BY [b]",
                                               lookup);
        QCOMPARE(tr.parameters, QStringList({"a", "b", "c"}));
        PeopleFixture people;
        QCOMPARE(people.rows(tr.sql, {"x", 99, "meyer"}), table({{"x"}}));
    }

    void refusedTexts_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("named");
        const QString q = QStringLiteral("SELECT Data.ID FROM Data");
        QTest::newRow("UNION") << q + " UNION " + q << "UNION";
        QTest::newRow("subquery with IN") << q + " WHERE Data.ID IN (" + q + ")"
                                          << "IN";
        QTest::newRow("subquery as a value") << q + " WHERE Data.ID = (" + q + ")"
                                             << "SELECT";
        QTest::newRow("TOP") << "SELECT TOP 5 Data.ID FROM Data"
                             << "TOP";
        QTest::newRow("LEFT JOIN") << q + " LEFT JOIN Data AS D ON Data.ID = D.REFERRED"
                                   << "LEFT";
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
        QTest::newRow("a second statement") << q + "; DELETE FROM Data"
                                            << "DELETE";
        QTest::newRow("unknown table") << "SELECT People.ID FROM People"
                                       << "People";
        QTest::newRow("unknown qualified field") << "SELECT Data.NOPE FROM Data"
                                                 << "Data.NOPE";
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
        QTest::newRow("one table twice without an alias") << q + " INNER JOIN Data ON Data.ID = Data.REFERRED"
                                                          << "twice";
        QTest::newRow("field of both joined tables") << "SELECT [ID] FROM Data INNER JOIN Data AS D ON "
                                                        "Data.ID = D.REFERRED"
                                                     << "[ID]";
        QTest::newRow("field neither grouped nor counted")
            << "SELECT Data.FIRST_NAME, Count(Data.ID) AS N FROM Data"
            << "FIRST_NAME";
        QTest::newRow("sorting a grouped query by an ungrouped field")
            << "SELECT Data.CITY FROM Data GROUP BY Data.CITY ORDER BY Data.LAST_NAME"
            << "LAST_NAME";
        QTest::newRow("Count in WHERE") << q + " WHERE Count(Data.ID) > 1"
                                        << "Count";
        QTest::newRow("Count inside Count") << "SELECT Count(Count(Data.ID)) AS N FROM Data"
                                            << "Count";
        QTest::newRow("HAVING without GROUP BY") << q + " HAVING Count(*) > 1"
                                                 << "HAVING";
        QTest::newRow("number in ORDER BY") << q + " ORDER BY 1"
                                            << "constant";
        QTest::newRow("negative number in GROUP BY") << q + " GROUP BY -1"
                                                     << "constant";
        QTest::newRow("text never closed") << q + " WHERE Data.LAST_NAME = 'open"
                                           << "quote";
        QTest::newRow("bracket never closed") << "SELECT [Data.ID FROM Data"
                                              << "]";
        QTest::newRow("plus on text") << q + " WHERE [LAST_NAME] + 'x' = 'a'"
                                      << "'+'";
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
        QTest::newRow("10,000 NOTs") << q + " WHERE " + QString("NOT ").repeated(10000) + "Data.ID = 1"
                                     << tooComplex;
        QTest::newRow("10,000 minus signs")
            << q + " WHERE Data.ID = " + QString("- ").repeated(10000) + "1" << tooComplex;
        QTest::newRow("10,000 plus signs")
            << q + " WHERE Data.ID = " + QString("+ ").repeated(10000) + "1" << tooComplex;
        QTest::newRow("a chain of 10,000 additions")
            << q + " WHERE Data.ID = 1" + QString(" + 1").repeated(10000) << tooComplex;
        QTest::newRow("parentheses nested deeply inside Count")
            << "SELECT Count(" + QString("(").repeated(10000) + "Data.ID" + QString(")").repeated(10000) +
                   ") AS N FROM Data"
            << tooComplex;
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

    // A chain of AND, OR or '&' adds no depth, however long: a query of
    // thousands of terms translates and SQLite runs what it gives.
    void longChainsRun_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("firstColumn");
        const QString ids = QStringLiteral("SELECT Data.ID FROM Data WHERE ");
        QStringList everyId;
        for (int k = 0; k < 12000; ++k)
            everyId << QStringLiteral("Data.ID = %1").arg(k);
        QTest::newRow("12,000 OR terms") << ids + everyId.join(" OR ") + " ORDER BY Data.ID"
                                         << "1,2,3,4,5,7,12";
        QStringList noneOfThem;
        for (int k = 0; k < 12000; ++k)
            noneOfThem << QStringLiteral("Data.ID <> %1").arg(k + 100);
        QTest::newRow("12,000 AND terms") << ids + noneOfThem.join(" AND ") + " AND Data.ID = 5"
                                          << "5";
        QTest::newRow("5,000 texts joined by &")
            << ids + "Data.LAST_NAME" + QString(" & ''").repeated(5000) + " = 'Zeta'"
            << "4";
        QTest::newRow("150 Null fields joined stay Null")
            << ids + "(Data.NOTES" + QString(" & Data.NOTES").repeated(149) + ") IS NULL ORDER BY Data.ID"
            << "1,3,4,5,7";
        QTest::newRow("a HAVING of 3,000 terms")
            << "SELECT Data.CITY FROM Data GROUP BY Data.CITY HAVING " +
                   QStringList(3000, QStringLiteral("Data.CITY <> 'x'")).join(" AND ") + " ORDER BY Data.CITY"
            << "Austin,Boston,Denver,Lyon";
        QTest::newRow("parentheses just inside the limit")
            << ids + QString("(").repeated(jet::kMaxNesting - 1) + "Data.ID = 7" +
                   QString(")").repeated(jet::kMaxNesting - 1)
            << "7";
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
        QTest::newRow("prefix with a wildcard") << "[LAST_NAME] LIKE 'M?y*'"
                                                << "5";
        QTest::newRow("negated prefix") << "NOT [LAST_NAME] LIKE 'S*'"
                                        << "3,4,5,7,12";
        QTest::newRow("prefix on a number field") << "[ID] LIKE '1*'"
                                                  << "1,12";
        QTest::newRow("two tests") << "[LAST_NAME] LIKE 'S*' AND [FIRST_NAME] = 'ANNA'"
                                   << "1";
        QTest::newRow("Null test") << "[COMPANY] Is Null"
                                   << "2,4";
        QTest::newRow("qualified by the table") << "Data.ID > 5"
                                                << "7,12";
        QTest::newRow("SQL in the text stays text") << "[LAST_NAME] = 'x''); DROP TABLE Data; --'"
                                                    << "";
    }
    void conditions() {
        QFETCH(QString, criteria);
        QFETCH(QString, ids);
        PeopleFixture people;
        const QString plain = translateCondition(criteria, "Data", kColumns);
        QCOMPARE(people.firstColumn("SELECT ID FROM Data WHERE " + plain + " ORDER BY ID"), ids);
        const QString ranged = translateCondition(criteria, "Data", kColumns, textColumns());
        QCOMPARE(people.firstColumn("SELECT ID FROM Data WHERE " + ranged + " ORDER BY ID"), ids);
        QCOMPARE(people.firstColumn("SELECT count(*) FROM Data"), QStringLiteral("7"));
    }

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

    // The range put before a LIKE that begins with plain ASCII must hold
    // every text the LIKE matches, for every ASCII character the prefix may
    // end with and whatever follows the prefix, and let SQLite answer from
    // the index.
    void prefixRangeKeepsEveryMatch_data() {
        QTest::addColumn<QString>("pattern");
        for (char16_t c = 0x20; c <= 0x7F; ++c) {
            if (QStringLiteral("*?#[").contains(QChar(c)))
                continue;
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
        QTest::newRow("no star at the end") << "M";
        QTest::newRow("an accented letter after the prefix") << "xé*";
    }
    void prefixRangeKeepsEveryMatch() {
        QFETCH(QString, pattern);
        PeopleFixture people;
        people.exec("CREATE TABLE T(id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE)");
        people.exec("CREATE INDEX T_name ON T(name)");
        // Every pair of characters around the prefix, in both cases, plus texts
        // beyond ASCII.
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(people.db(), "INSERT INTO T(name) VALUES (?1)", -1, &raw, nullptr);
        Statement insert(raw);
        auto add = [&](const QString& s) {
            const QByteArray utf8 = s.toUtf8();
            sqlite3_bind_text(raw, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            sqlite3_step(raw);
            sqlite3_reset(raw);
        };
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
            add(head + QChar(0x80));
        }
        QString literal = pattern;
        literal.replace(QLatin1Char('\''), QLatin1String("''"));
        const QString criteria = "[name] LIKE '" + literal + "'";
        const QString plain = translateCondition(criteria, "T", {"id", "name"});
        const QString ranged = translateCondition(criteria, "T", {"id", "name"}, {"name"});
        QVERIFY2(ranged.contains(QLatin1String(">=")), qPrintable(ranged));
        const QString expected = people.firstColumn("SELECT id FROM T WHERE " + plain + " ORDER BY id");
        QVERIFY(!expected.isEmpty());
        QCOMPARE(people.firstColumn("SELECT id FROM T WHERE " + ranged + " ORDER BY id"), expected);

        QString plan;
        for (const QStringList& row : people.rows("EXPLAIN QUERY PLAN SELECT id FROM T WHERE " + ranged))
            plan += row.join(QLatin1Char(' '));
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
        QTest::newRow("column not named as text") << "[ID] LIKE '1*'";
    }
    void prefixRangeOnlyForPlainPrefixes() {
        QFETCH(QString, criteria);
        const QString sql = translateCondition(criteria, "Data", kColumns, textColumns());
        QVERIFY2(!sql.contains(QLatin1String(">=")), qPrintable(sql));
    }
};

QTEST_GUILESS_MAIN(TestJetSql)
#include "test_jetsql.moc"
