/*
 * Deletes a person along with the references other rows hold to them. The row is made current
 * before the transaction begins, so a person not found returns early with nothing to undo.
 * Detaching and deleting then share one transaction on db.
 */
#include "search/referraldetach.h"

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
        // Column 0 is REFERRED, the only one the query selects.
        referred->setValue(0, 0);
        referred->update();
        ++changed;
        referred->moveNext();
    }
    referred->close();
    return changed;
}

namespace {

bool standsOn(const db::Recordset& people, qint64 id) {
    if (people.bof() || people.eof() || people.editMode() == db::EditMode::AddNew)
        return false;
    const QVariant current = people.value(QStringLiteral("ID"));
    // An invalid value would convert to 0 and pass for id 0.
    return current.isValid() && current.toLongLong() == id;
}

// Makes the person with this ID current; false when the set has no such row.
bool findPerson(db::Recordset& people, qint64 id) {
    if (standsOn(people, id))
        return true;
    if (people.bof() && people.eof())
        return false;
    // A pending edit or new row is discarded, not saved, before the search moves away.
    if (people.editMode() != db::EditMode::None)
        people.cancelUpdate();
    people.findFirst(QStringLiteral("[ID] = ") + QString::number(id));
    return !people.noMatch();
}

} // namespace

bool removePerson(db::Database& db, db::Recordset& people, qint64 id) {
    if (!findPerson(people, id))
        return false;
    db.beginTrans();
    try {
        detachReferrals(db, id);
        people.deleteRow();
        db.commitTrans();
    } catch (...) {
        // Rolls back only while a transaction is still open; the error propagates either way.
        if (db.inTransaction())
            db.rollback();
        throw;
    }
    return true;
}

} // namespace tolva::search
