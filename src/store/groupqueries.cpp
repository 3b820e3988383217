/*
 * Opens the program's sets of people as recordsets on the caller's connection and counts a set by
 * moving through it.
 */
#include "store/groupqueries.h"

namespace tolva {

std::unique_ptr<db::Recordset> openWholeTable(db::Database& db, db::RecordsetType type, int options) {
    return db.openRecordset(QStringLiteral("Data"), type, options);
}

std::unique_ptr<db::Recordset> openTolvaIT(db::Database& db, const QString& pattern, db::RecordsetType type,
                                           int options) {
    db::QueryDef query = db.queryDef(QStringLiteral("TolvaIT"));
    query.setParameter(0, pattern);
    return query.openRecordset(type, options);
}

int countGroup(db::Recordset& rows) {
    if (rows.bof() && rows.eof())
        return 0;
    // The count is read after the move to the end; the set is left on its first row, wherever it
    // stood.
    rows.moveLast();
    const int count = rows.recordCount();
    rows.moveFirst();
    return count;
}

} // namespace tolva
