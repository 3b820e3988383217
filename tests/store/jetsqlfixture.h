/*
 * Builds a fresh in-memory table for each PeopleFixture and turns query results into lists of
 * strings that a test can compare directly. kColumns feeds both the CREATE TABLE statement and the
 * shape that lookup() returns, so the two agree on field names and order. Setup goes through
 * exec(), which aborts the run on an error, while rows() and firstColumn() hand an error back as
 * data so that the comparison shows it. The stored query texts are in Jet's dialect and have to be
 * translated before rows() can run them.
 */
#pragma once

// For the SQL translator's tests: table Data in an in-memory SQLite database,
// declared as the engine declares it, a few people in it, and the program's
// stored queries in the text they are stored in. Each test runs what the
// translator gives against these rows.

#include "base/error.h"
#include "store/engine/jetlike.h"
#include "store/engine/jetsql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <sqlite3.h>

namespace tolva::test::jetsql {

// The order matters: the table is created in it, so a translated Data.* gives ID as its first
// column, which is what firstColumn() picks up.
inline const QStringList kColumns = {"ID",         "PREFIX", "FIRST_NAME", "LAST_NAME", "SUFFIX", "COMPANY",
                                     "ADDR",       "CITY",   "STATE",      "ZIP",       "PHONE",  "FAX_PHONE",
                                     "HOME_PHONE", "E_MAIL", "TITLE",      "REFERRED",  "NOTES"};

// Works on a copy of kColumns and drops the two integer columns, which leaves the 15 declared as
// TEXT COLLATE NOCASE.
inline QStringList textColumns() {
    QStringList text = kColumns;
    text.removeAll(QStringLiteral("ID"));
    text.removeAll(QStringLiteral("REFERRED"));
    return text;
}

// Accepts the table name in any letter case but answers with the spelling Data; any other name
// gives nullopt.
inline std::optional<tolva::db::TableShape> lookup(const QString& table) {
    if (table.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0)
        return tolva::db::TableShape{QStringLiteral("Data"), kColumns, QStringLiteral("ID")};
    return std::nullopt;
}

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Keeps Null apart from empty text in results: COMPANY is Null in row 2 but '' in row 12.
inline const char* const kNull = "<null>";

// Table Data as the engine declares it: text columns ignore case, ID numbers
// the rows. The people are chosen so that each query below has something to
// find and something to leave out.
class PeopleFixture {
public:
    PeopleFixture() {
        sqlite3* raw = nullptr;
        if (sqlite3_open(":memory:", &raw) != SQLITE_OK)
            qFatal("cannot open an in-memory database");
        // From here on the connection is closed by m_db, whatever happens later.
        m_db.reset(raw);
        // SQLite registers functions per connection, so each fixture has to do this for itself
        // before it runs SQL that uses them.
        db::registerJetFunctions(raw);
        QStringList defs;
        // NOCASE decides equality and sorting, so 'acme' equals 'Acme' and the last names sort as
        // IDs 3,5,12,7,1,2,4. A binary order would put meyer, o'Brien and smithers after Zeta.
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
        // REFERRED holds another person's ID: 2, 3 and 5 point to Anna, 4 points to bob, while 0
        // and Null match nobody. The gaps in the IDs keep an ID from passing for a row position.
        // Dora has Smith only in ADDR and E_MAIL.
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
            // Copied first, because msg is freed before the text is printed.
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
            // Integers are bound as integers because SQLite does not hold 1 equal to '1' unless a
            // column's affinity converts one of them. Everything else goes in as text, and
            // SQLITE_TRANSIENT makes SQLite copy it, since v is gone before the first step.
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
        // An error part-way replaces the rows already collected, so a partial result cannot pass
        // for a full one.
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
    // SQLite refuses to close a connection with open statements; rows() finalizes its own before
    // it returns.
    std::unique_ptr<sqlite3, ConnectionCloser> m_db;
};

inline QList<QStringList> table(std::initializer_list<QStringList> rows) {
    return QList<QStringList>(rows);
}

// Jet's & takes Null as empty text, so row 4 still gets a name beginning with "Zeta,", where
// SQLite's || would give Null.
inline const QString kRefer =
    QStringLiteral("SELECT DISTINCTROW Data.ID, [Last_name] & ', ' & [First_name] & '  ' "
                   "& [company] AS Name From Data ORDER BY "
                   "Data.LAST_NAME, Data.FIRST_NAME;");
// The wildcards must come with [f]: *smith* finds rows 1, 2 and 3, but not 5, as ADDR and E_MAIL
// are not searched.
inline const QString kTolvaIt =
    QStringLiteral("SELECT DISTINCTROW Data.* From Data WHERE ((Data.FIRST_NAME Like [f])) OR "
                   "((Data.LAST_NAME Like [f])) OR "
                   "((Data.COMPANY Like [f])) OR ((Data.CITY Like [f])) OR ((Data.STATE Like [f])) OR "
                   "((Data.ZIP Like [f])) OR "
                   "((Data.PHONE Like [f])) OR ((Data.TITLE Like [f])) OR ((Data.NOTES Like [f]));");
inline const QString kCount = QStringLiteral("SELECT DISTINCTROW Count(Data.ID) AS CountOfID FROM Data;");
// The person's ID comes in as a parameter; it cannot be called [id], which is
// the field ID whatever the letter case.
inline const QString kDetach =
    QStringLiteral("SELECT DISTINCTROW Data.REFERRED From Data WHERE ((Data.REFERRED=[who]));");
// With [who] as 1 the order is bob, Dora, Carl: SQLite sorts bob's Null company first, then acme,
// then Smith & Co.
inline const QString kSummary =
    QStringLiteral("SELECT DISTINCTROW [FIRST_NAME] & ' ' & [LAST_NAME] AS Expr1, "
                   "Data.COMPANY From Data Where ((Data.REFERRED = "
                   "[who]))  ORDER BY Data.COMPANY;");
// The self-join counts referrals per referrer: Anna Smith 3, bob smithers 1.
inline const QString kBest = QStringLiteral(
    "SELECT DISTINCTROW Count(Data.REFERRED) AS CountOfREFERRED, Data_1.FIRST_NAME, Data_1.LAST_NAME, "
    "Data_1.COMPANY FROM Data INNER JOIN Data AS Data_1 ON Data.REFERRED = Data_1.ID GROUP BY "
    "Data_1.FIRST_NAME, "
    "Data_1.LAST_NAME, Data_1.COMPANY Having (((Count(Data.REFERRED)) > 0)) ORDER BY Count(Data.REFERRED) "
    "DESC , "
    "Data_1.LAST_NAME;");
// Here the query adds the * itself, so [t] matches only at the start of a field: 555 finds rows 1
// and 2.
inline const QString kFindList =
    QStringLiteral("SELECT DISTINCTROW Data.ID, [LAST_NAME] & ', ' & [FIRST_NAME] & ' : ' & [COMPANY] AS "
                   "[OUT] FROM Data WHERE "
                   "((Data.FIRST_NAME Like [t] & '*')) OR ((Data.LAST_NAME Like [t] & '*')) OR "
                   "((Data.COMPANY Like [t] & '*')) OR "
                   "((Data.PHONE Like [t] & '*')) ORDER BY Data.LAST_NAME, Data.FIRST_NAME, Data.COMPANY;");

// Both unexpected outcomes return a text of their own, so comparing with the expected message
// fails and shows what happened. Exceptions other than Error pass through.
inline QString untranslatableMessage(const std::function<void()>& translate) {
    try {
        translate();
    } catch (const Error& e) {
        if (e.code() != Error::Code::Untranslatable)
            return QStringLiteral("wrong error code: ") + e.message();
        return e.message();
    }
    return QStringLiteral("translated without an error");
}

} // namespace tolva::test::jetsql
