/*
 * Turns the header's column list, in its order, into one CREATE INDEX statement and runs it.
 */
#include "store/referredindex.h"

#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"

namespace tolva::people {

void addReferredIndex(db::Database& database) {
    QStringList columns;
    for (const QString& c : kReferredColumns)
        columns << db::quoteName(c);
    // SQLite matches IF NOT EXISTS by name alone, so changing the column list leaves an existing
    // index as it was.
    database.connection().exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                   .arg(db::quoteName(kReferredIndex), db::quoteName(QStringLiteral("Data")),
                                        columns.join(QLatin1String(", "))));
}

} // namespace tolva::people
