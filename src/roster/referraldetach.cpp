/*
 * Clears every referral that names a person and deletes that person as one unit: detachReferrals
 * makes its edits inside the transaction removeWithReferrals opens on the same db.
 */
#include "roster/referraldetach.h"

#include "store/engine/database.h"
#include "store/engine/recordset.h"

namespace tolva::search {

int detachReferrals(db::Database& db, qint64 id) {
    db::QueryDef query = db.temporaryQueryDef(kReferredBySql);
    query.setParameter(0, id);
    auto referred = query.openRecordset(db::RecordsetType::Dynaset);
    int changed = 0;
    while (!referred->eof()) {
        referred->edit();
        // Field 0 is REFERRED, the only column the query selects.
        referred->setValue(0, 0);
        referred->update();
        ++changed;
        referred->moveNext();
    }
    referred->close();
    return changed;
}

void removeWithReferrals(db::Database& db, qint64 id, const std::function<void()>& deleteRow) {
    db::Transaction together(db);
    detachReferrals(db, id);
    deleteRow();
    together.commit();
}

} // namespace tolva::search
