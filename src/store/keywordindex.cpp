/*
 * Defines the keyword index, checks it and builds it where it is missing or unusable.
 * ensureKeywordIndex asks usableIndex first and calls addKeywordIndex when the answer is no. Both
 * work from keywordIndexDef, so an index recorded for other columns than the fields now marked as
 * searched is built anew.
 */
#include "store/keywordindex.h"

#include "base/error.h"
#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/personfields.h"
#include "store/storelog.h"

#include <QElapsedTimer>

namespace tolva {

namespace people {
db::TextIndex keywordIndexDef() {
    db::TextIndex index{QStringLiteral("Data"), fieldName(ID), {}};
    for (const PersonField& f : personFieldTable())
        if (f.keywordSearched)
            index.columns << QString::fromLatin1(f.name);
    return index;
}
} // namespace people

namespace {

// A trusted index whose structure FTS5 can still read; a damaged one is
// rebuilt rather than read.
bool usableIndex(db::Connection& conn) {
    if (db::trustedTextIndex(conn) != people::keywordIndexDef())
        return false;
    try {
        // The count is thrown away; what matters is whether the query raises. The inner quotes
        // make zq# a phrase, since a bare # is a syntax error in FTS5, and three characters are
        // the least a trigram index can look up.
        conn.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH '\"zq#\"'")
                        .arg(db::quoteName(db::kTextIndexName)));
        return true;
    } catch (const Error& e) {
        qCWarning(lcStore) << "the keyword index cannot be read:" << e.message();
        return false;
    }
}

} // namespace

bool addKeywordIndex(db::Database& database) {
    try {
        db::buildTextIndex(database.connection(), people::keywordIndexDef());
        return true;
    } catch (const Error& e) {
        qCWarning(lcStore) << "no keyword index in" << database.path() << ":" << e.message();
        return false;
    }
}

void ensureKeywordIndex(const QString& databasePath) {
    try {
        auto database = db::Database::open(databasePath);
        if (usableIndex(database->connection()))
            return;
        QElapsedTimer took;
        took.start();
        // A failed build is caught and logged inside, so close() still runs.
        if (addKeywordIndex(*database))
            qCInfo(lcStore) << "keyword index built in" << databasePath << "in" << took.elapsed() << "ms";
        database->close();
    } catch (const Error& e) {
        qCWarning(lcStore) << "cannot open" << databasePath << "for its keyword index:" << e.message();
    }
}

} // namespace tolva
