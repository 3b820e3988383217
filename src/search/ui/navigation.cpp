#include "base/prompter.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/recordbinding.h"
#include "store/peopledb.h"

#include <QLineEdit>

namespace tolva {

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
    m_data1->movePrevious();
    if (m_data1->recordset().bof()) {
        m_data1->moveNext();
        return;
    }
    NextPrevCheck();
}

void FrmEdit::GoNext() {
    WaitCursor wait;
    if (!Rec_Check())
        return;
    m_data1->moveNext();
    if (m_data1->recordset().eof()) {
        m_data1->movePrevious();
        return;
    }
    NextPrevCheck();
}

void FrmEdit::JumpToLetter(int index) {
    if (index < 0 || index > 25)
        return;
    WaitCursor wait;
    const int noted = m_data1->recordset().absolutePosition();
    const QChar letter(65 + index);
    m_data1->findFirst(QStringLiteral("[LAST_NAME] LIKE '") + letter + QStringLiteral("*'"));
    if (m_data1->noMatch() && noted >= 0 && m_data1->recordset().absolutePosition() != noted)
        m_data1->setAbsolutePosition(noted);
    NextPrevCheck();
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
