#include "base/prompter.h"
#include "editing/ui/referralbox.h"
#include "mainwin/statusline.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/picturebutton.h"
#include "mainwin/ui/recordbinding.h"
#include "store/peopledb.h"

#include <QLabel>
#include <QLineEdit>

namespace tolva {

void FrmEdit::NextPrevCheck() {
    m_state.CurrentPosition = m_data1->recordset().absolutePosition();
    const ArrowVisibility arrows = arrowVisibility(m_state.GroupCount, m_state.CurrentPosition);
    m_picture[2]->setVisible(arrows.previous);
    m_picture[3]->setVisible(arrows.next);
    HlpRedo();
    // The list itself is read again when it is opened; here only the name
    // shown for the current person is brought up to date.
    m_dbCombo1->refreshShownName();
}

void FrmEdit::HlpRedo() {
    const StatusTexts texts =
        buildStatusTexts(m_state.CurrentPosition, m_state.GroupCount, m_state.TotalCount, m_tolvaBox->text());
    m_state.StatusText = texts.statusText;
    m_recLook->setText(texts.recLook);
    m_hlp->setText(m_state.StatusText);
}

void FrmEdit::CalcRec() {
    const QString path = m_data1->databaseName();
    if (m_state.CurrentGroup == QLatin1String("*")) {
        m_state.TotalCount = CountPeople(path);
        m_state.GroupCount = m_state.TotalCount;
        return;
    }
    db::Recordset& rs = m_data1->recordset();
    const bool addingNew = rs.editMode() == db::EditMode::AddNew;
    const bool groupEmpty = m_state.GroupCount == 0 || (rs.bof() && rs.eof() && !addingNew);
    if (groupEmpty) {
        // Nobody is left in the keyword group: show everyone again, and say
        // so in CurrentGroup too, or an export or print would select the
        // empty group while the window shows the whole table.
        m_tolvaBox->setText(QStringLiteral("<all>"));
        m_data1->setRecordset(
            m_data1->database().openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset));
        m_state.CurrentGroup = QStringLiteral("*");
        m_state.TotalCount = CountPeople(path);
        m_state.GroupCount = m_state.TotalCount;
    }
    db::Recordset& now = m_data1->recordset();
    if (!now.eof())
        m_state.GroupCount = now.recordCount();
    m_state.TotalCount = CountPeople(path);
}

void FrmEdit::Update() {
    if (m_text[2]->text().isEmpty())
        return;
    CalcRec();
    NextPrevCheck();
}

} // namespace tolva
