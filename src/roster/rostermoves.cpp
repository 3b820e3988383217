// Moving through the current group: the arrows, the letter jump and the
// "<all>" button's return to the whole table.

#include "base/prompter.h"
#include "roster/roster.h"

namespace tolva {
namespace {

bool onNewPerson(db::Recordset& rs) {
    return rs.editMode() == db::EditMode::AddNew;
}

} // namespace

// Leaving a new person stores it when something was typed, and the window
// then shows a stored person even where a move bounces off an end of the
// group: the counts and the position display must follow.
void Roster::showMoveFrom(bool fromNewPerson) {
    // A new person stored quietly has not been counted yet either.
    if (fromNewPerson || m_uncounted)
        CalcRec();
    NextPrevCheck();
}

bool Roster::Rec_Check() {
    if (m_state.GroupCount == 1)
        return false;
    db::Recordset& rs = m_data1.recordset();
    if (rs.bof() && rs.eof()) {
        if (prompter().askYesNo(QStringLiteral("No data in system, exit?"), QStringLiteral("No data")))
            m_ending = m_view->exitEdit();
        else
            AddPerson();
        return false;
    }
    return true;
}

void Roster::GoPrev() {
    WaitCursor wait;
    if (!Rec_Check())
        return;
    const bool fromNewPerson = onNewPerson(m_data1.recordset());
    m_data1.movePrevious();
    if (m_data1.recordset().bof()) {
        m_data1.moveNext();
        if (!fromNewPerson)
            return;
    }
    showMoveFrom(fromNewPerson);
}

void Roster::GoNext() {
    WaitCursor wait;
    if (!Rec_Check())
        return;
    const bool fromNewPerson = onNewPerson(m_data1.recordset());
    m_data1.moveNext();
    if (m_data1.recordset().eof()) {
        m_data1.movePrevious();
        if (!fromNewPerson)
            return;
    }
    showMoveFrom(fromNewPerson);
}

void Roster::jumpToLetter(int index) {
    if (index < 0 || index > 25)
        return;
    WaitCursor wait;
    db::Recordset& rs = m_data1.recordset();
    const int noted = rs.absolutePosition();
    // The search leaves a new person nobody typed into, which drops it.
    const bool fromNewPerson = onNewPerson(rs);
    const bool onBlankNewPerson = fromNewPerson && !m_data1.isModified();
    const QChar letter(65 + index);
    m_data1.findFirst(QStringLiteral("[LAST_NAME] LIKE '") + letter + QStringLiteral("*'"));
    if (m_data1.noMatch()) {
        // Nobody found: the window stays on the person it showed, which for
        // a blank new person (the only one of an empty table) is a new one.
        if (onBlankNewPerson)
            m_data1.addNew();
        else if (noted >= 0 && m_data1.recordset().absolutePosition() != noted)
            m_data1.setAbsolutePosition(noted);
    }
    showMoveFrom(fromNewPerson && !onBlankNewPerson);
}

void Roster::reTOLVAall() {
    WaitCursor wait;
    showWholeTable();
    m_view->setKeywordText(QStringLiteral("<all>"));
    NextPrevCheck();
}

} // namespace tolva
