/*
 * Adds the name order index to table Data. ensureNameOrderIndex looks for it on a read-only
 * connection and opens the file for writing just when it is missing, so a file that has it is not
 * written to.
 */
#include "store/nameorderindex.h"

#include "base/error.h"
#include "store/engine/catalog.h"
#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/storelog.h"

namespace tolva::people {

namespace {

// Goes by the name alone: an index of that name on other columns counts as present too.
bool hasIndex(db::Database& database) {
    return database.connection()
        .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1"),
                {kNameOrderIndex})
        .isValid();
}

} // namespace

void addNameOrderIndex(db::Database& database) {
    QStringList columns;
    for (const QString& c : kNameOrderColumns)
        columns << db::quoteName(c);
    database.connection().exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                   .arg(db::quoteName(kNameOrderIndex), db::quoteName(QStringLiteral("Data")),
                                        columns.join(QLatin1String(", "))));
}

bool ensureNameOrderIndex(const QString& path) {
    try {
        // The read-only connection is a temporary that ends with this condition, before the
        // writable one opens.
        if (hasIndex(*db::Database::open(path, false, true)))
            return false;
        auto database = db::Database::open(path);
        addNameOrderIndex(*database);
        qCInfo(lcStore) << "name order index added to" << path;
        return true;
    } catch (const Error& e) {
        qCWarning(lcStore) << "cannot add the name order index to" << path << ":" << e.message();
        return false;
    }
}

} // namespace tolva::people
