// Adding a blank person and removing the person shown.

#include "base/prompter.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/recordbinding.h"
#include "search/referraldetach.h"

#include <QLineEdit>

namespace tolva {
namespace {

bool isEmptySet(db::Recordset& rs) {
    return rs.bof() && rs.eof();
}

bool onNewPerson(db::Recordset& rs) {
    return rs.editMode() == db::EditMode::AddNew;
}

bool standsOn(db::Recordset& rs, qint64 id) {
    if (rs.bof() || rs.eof() || onNewPerson(rs))
        return false;
    const QVariant current = rs.value(QStringLiteral("ID"));
    return current.isValid() && current.toLongLong() == id;
}

} // namespace

void FrmEdit::AddPerson() {
    WaitCursor wait;
    Update();
    Data1().addNew();
    CalcRec();
    NextPrevCheck();
}

void FrmEdit::DelPerson() {
    if (!AskYesNo(QStringLiteral("Delete ") + Text(1)->text() + QStringLiteral("?"),
                  QStringLiteral("delete person")))
        return;
    WaitCursor wait;

    bool idOk = false;
    const qint64 id = IDtxt()->text().toLongLong(&idOk);
    Update();

    db::Recordset& rs = Data1().recordset();
    if (isEmptySet(rs) && !(onNewPerson(rs) && Data1().isModified())) {
        // Nothing stored to remove; the blank person offered stays.
    } else if (onNewPerson(rs)) {
        // A new person that was never stored: drop it with what was typed,
        // or the next move would store the person the user just removed,
        // and stand on a stored neighbour (or a fresh blank person in an
        // empty table); the stored data stays as it is.
        rs.cancelUpdate();
        if (isEmptySet(rs)) {
            Data1().showCurrent(); // empties the boxes, so nothing is left to store
            Data1().addNew();
        } else {
            if (rs.eof())
                rs.moveLast();
            else if (rs.bof())
                rs.moveFirst();
            Data1().showCurrent();
        }
    } else if (idOk) {
        // The person named in the question goes, wherever the set stands now.
        if (!standsOn(rs, id))
            Data1().findFirst(QStringLiteral("[ID] = ") + QString::number(id));
        if (standsOn(rs, id)) {
            search::removeWithReferrals(Data1().database(), id, [this] { Data1().deleteCurrent(); });
            // The removed person no longer counts for the empty-table check.
            if (state().GroupCount > 0)
                --state().GroupCount;
            // A keyword group that lost its last person gives way to the
            // whole table before the check, which would otherwise call a
            // table that still holds people empty and offer to end.
            const bool groupEmptied =
                isEmptySet(Data1().recordset()) && state().CurrentGroup != QLatin1String("*");
            if (groupEmptied)
                CalcRec();
            Rec_Check();
            if (app().endRequested)
                return;
            if (!groupEmptied && !onNewPerson(Data1().recordset())) {
                Data1().moveNext();
                if (Data1().recordset().eof()) {
                    Data1().movePrevious();
                }
            }
        }
    }

    CalcRec();
    NextPrevCheck();
}

} // namespace tolva
