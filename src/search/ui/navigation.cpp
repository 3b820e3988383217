#include "base/prompter.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/recordbinding.h"
#include "store/peopledb.h"

#include <QLineEdit>

namespace tolva {
namespace {

bool onNewPerson(db::Recordset& rs) {
    return rs.editMode() == db::EditMode::AddNew;
}

// Leaving a new person stores it when something was typed, and the window
// then shows a stored person even where a move bounces off an end of the
// group: the counts and the position display must follow.
void showMoveFrom(FrmEdit& w, bool fromNewPerson) {
    if (fromNewPerson)
        w.CalcRec();
    w.NextPrevCheck();
}

} // namespace

bool FrmEdit::Rec_Check() {
    if (m_state.GroupCount == 1)
        return false;
    db::Recordset& rs = m_data1->recordset();
    if (rs.bof() && rs.eof()) {
        if (AskYesNo(QStringLiteral("No data in system, exit?"), QStringLiteral("No data")))
            ExitEdit();
        else
            AddPerson();
        return false;
    }
    return true;
}

void FrmEdit::GoPrev() {
    WaitCursor wait;
    if (!Rec_Check())
        return;
    const bool fromNewPerson = onNewPerson(m_data1->recordset());
    m_data1->movePrevious();
    if (m_data1->recordset().bof()) {
        m_data1->moveNext();
        if (!fromNewPerson)
            return;
    }
    showMoveFrom(*this, fromNewPerson);
}

void FrmEdit::GoNext() {
    WaitCursor wait;
    if (!Rec_Check())
        return;
    const bool fromNewPerson = onNewPerson(m_data1->recordset());
    m_data1->moveNext();
    if (m_data1->recordset().eof()) {
        m_data1->movePrevious();
        if (!fromNewPerson)
            return;
    }
    showMoveFrom(*this, fromNewPerson);
}

void FrmEdit::JumpToLetter(int index) {
    if (index < 0 || index > 25)
        return;
    WaitCursor wait;
    db::Recordset& rs = m_data1->recordset();
    const int noted = rs.absolutePosition();
    // The search leaves a new person nobody typed into, which drops it.
    const bool fromNewPerson = onNewPerson(rs);
    const bool onBlankNewPerson = fromNewPerson && !m_data1->isModified();
    const QChar letter(65 + index);
    m_data1->findFirst(QStringLiteral("[LAST_NAME] LIKE '") + letter + QStringLiteral("*'"));
    if (m_data1->noMatch()) {
        // Nobody found: the window stays on the person it showed, which for
        // a blank new person (the only one of an empty table) is a new one.
        if (onBlankNewPerson)
            m_data1->addNew();
        else if (noted >= 0 && m_data1->recordset().absolutePosition() != noted)
            m_data1->setAbsolutePosition(noted);
    }
    showMoveFrom(*this, fromNewPerson && !onBlankNewPerson);
}

void FrmEdit::reTOLVAall() {
    WaitCursor wait;
    m_data1->setRecordset(
        m_data1->database().openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset));
    m_state.TotalCount = CountPeople(m_data1->databaseName());
    m_state.GroupCount = m_state.TotalCount;
    m_state.CurrentGroup = QStringLiteral("*");
    m_tolvaBox->setText(QStringLiteral("<all>"));
    NextPrevCheck();
}

void FrmEdit::Command1_Click() {
    m_tolvaBox->setText(QStringLiteral("<all>"));
    reTOLVAall();
}

} // namespace tolva
