// Adding a blank person and removing the person shown.

#include "base/prompter.h"
#include "roster/referraldetach.h"
#include "roster/roster.h"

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

void Roster::AddPerson() {
    WaitCursor wait;
    Update();
    m_data1.addNew();
    CalcRec();
    NextPrevCheck();
}

void Roster::DelPerson() {
    if (!prompter().askYesNo(QStringLiteral("Delete ") + shownText(people::FIRST_NAME) + QStringLiteral("?"),
                             QStringLiteral("delete person")))
        return;
    WaitCursor wait;

    bool idOk = false;
    const qint64 id = shownText(people::ID).toLongLong(&idOk);
    Update();

    db::Recordset& rs = m_data1.recordset();
    if (isEmptySet(rs) && !(onNewPerson(rs) && m_data1.isModified())) {
        // Nothing stored to remove; the blank person offered stays.
    } else if (onNewPerson(rs)) {
        // A new person that was never stored: drop it with what was typed,
        // or the next move would store the person the user just removed,
        // and stand on a stored neighbour (or a fresh blank person in an
        // empty table); the stored data stays as it is.
        rs.cancelUpdate();
        if (isEmptySet(rs)) {
            m_data1.showCurrent(); // empties the boxes, so nothing is left to store
            m_data1.addNew();
        } else {
            if (rs.eof())
                rs.moveLast();
            else if (rs.bof())
                rs.moveFirst();
            m_data1.showCurrent();
        }
    } else if (idOk) {
        // The person named in the question goes, wherever the set stands now.
        if (!standsOn(rs, id))
            m_data1.findFirst(QStringLiteral("[ID] = ") + QString::number(id));
        if (standsOn(rs, id)) {
            search::removeWithReferrals(m_data1.database(), id, [this] { m_data1.deleteCurrent(); });
            // The removed person no longer counts for the empty-table check.
            if (m_state.GroupCount > 0)
                --m_state.GroupCount;
            // A keyword group that lost its last person gives way to the
            // whole table before the check, which would otherwise call a
            // table that still holds people empty and offer to end.
            const bool groupEmptied =
                isEmptySet(m_data1.recordset()) && m_state.CurrentGroup != QLatin1String("*");
            if (groupEmptied)
                CalcRec();
            Rec_Check();
            if (m_ending)
                return;
            if (!groupEmptied && !onNewPerson(m_data1.recordset())) {
                m_data1.moveNext();
                if (m_data1.recordset().eof())
                    m_data1.movePrevious();
            }
        }
    }

    CalcRec();
    NextPrevCheck();
}

} // namespace tolva
