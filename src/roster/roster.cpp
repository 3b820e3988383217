/*
 * Keeps the counts, position and status text in m_state in step with the set m_data1 walks.
 * CalcRec refreshes the counts, NextPrevCheck then reads the position and sets the arrows, and
 * HlpRedo builds the texts from both. That order matters, because the later steps use whatever
 * counts m_state holds.
 */
#include "roster/roster.h"

#include "store/groupqueries.h"
#include "store/peopledb.h"

namespace tolva {

Roster::Roster(RosterView* view) : m_view(view ? view : &m_plainView) {}

QString Roster::shownText(people::Field f) const {
    const QVariant v = m_data1.currentValue(people::fieldName(f));
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

void Roster::Load(const QString& databasePath) {
    m_data1.setDatabaseName(databasePath);
    m_data1.setRecordSource(QStringLiteral("DATA"));
    m_data1.refresh();

    m_state = WindowState{};
    m_state.CurrentGroup = QStringLiteral("*");
    m_state.TotalCount = CountPeople(databasePath);
    m_state.GroupCount = m_state.TotalCount;
    m_state.CurrentPosition = m_data1.recordset().absolutePosition();
    m_ending = false;
    m_uncounted = false;
    HlpRedo();
}

void Roster::offerBlankPerson() {
    db::Recordset& rs = m_data1.recordset();
    // A blank person already being added can still leave bof and eof true, so the edit mode keeps
    // a second call from adding again.
    if (rs.bof() && rs.eof() && rs.editMode() != db::EditMode::AddNew)
        m_data1.addNew();
}

void Roster::showFoundPerson(int id, const QString& text) {
    reTOLVA(QStringLiteral("*") + text + QStringLiteral("*"));
    // reTOLVA leaves its own form of the word in the box; the typed text goes back before
    // NextPrevCheck, whose status sentence quotes the box.
    m_view->setKeywordText(text);
    m_data1.findFirst(QStringLiteral("[ID] = ") + QString::number(id));
    // The person found is current: the position display follows it.
    NextPrevCheck();
}

void Roster::NextPrevCheck() {
    m_state.CurrentPosition = m_data1.recordset().absolutePosition();
    m_view->showArrows(arrowVisibility(m_state.GroupCount, m_state.CurrentPosition));
    HlpRedo();
    m_view->currentPersonMoved();
}

void Roster::HlpRedo() {
    const StatusTexts texts = buildStatusTexts(m_state.CurrentPosition, m_state.GroupCount,
                                               m_state.TotalCount, m_view->keywordText());
    m_state.StatusText = texts.statusText;
    m_view->showStatus(texts);
}

void Roster::showWholeTable() {
    m_data1.setRecordset(openWholeTable(m_data1.database()));
    m_state.CurrentGroup = QStringLiteral("*");
    m_state.TotalCount = CountPeople(m_data1.databaseName());
    m_state.GroupCount = m_state.TotalCount;
}

void Roster::CalcRec() {
    m_uncounted = false;
    const QString path = m_data1.databaseName();
    // With "*" both counts are equal, which makes buildStatusTexts choose the short sentence.
    if (m_state.CurrentGroup == QLatin1String("*")) {
        m_state.TotalCount = CountPeople(path);
        m_state.GroupCount = m_state.TotalCount;
        return;
    }
    db::Recordset& rs = m_data1.recordset();
    const bool addingNew = rs.editMode() == db::EditMode::AddNew;
    // A new person being added to an empty set does not make the group empty, but a GroupCount of
    // 0 does so regardless.
    const bool groupEmpty = m_state.GroupCount == 0 || (rs.bof() && rs.eof() && !addingNew);
    if (groupEmpty) {
        // Nobody is left in the keyword group: show everyone again, and say
        // so in CurrentGroup too, or an export or print would select the
        // empty group while the window shows the whole table.
        m_view->setKeywordText(QStringLiteral("<all>"));
        showWholeTable();
    }
    db::Recordset& now = m_data1.recordset();
    // At eof GroupCount keeps the value it had.
    if (!now.eof())
        m_state.GroupCount = now.recordCount();
    m_state.TotalCount = CountPeople(path);
}

void Roster::Update() {
    if (shownText(people::LAST_NAME).isEmpty())
        return;
    CalcRec();
    NextPrevCheck();
}

bool Roster::storeQuietly() {
    if (m_filtering || !m_data1.hasRecordset() || !m_data1.isModified() ||
        shownText(people::LAST_NAME).isEmpty())
        return false;
    // Read before UpdateRecord, since storing the row can end the AddNew mode. The flag set from
    // it makes showMoveFrom recount at the next move.
    const bool adding = m_data1.recordset().editMode() == db::EditMode::AddNew;
    m_data1.UpdateRecord();
    if (adding)
        m_uncounted = true;
    return true;
}

bool Roster::typedWithoutLastName() const {
    return shownText(people::LAST_NAME).isEmpty() && m_data1.isModified();
}

void Roster::writeForExit() {
    if (!shownText(people::LAST_NAME).isEmpty())
        m_data1.UpdateRecord();
}

} // namespace tolva
