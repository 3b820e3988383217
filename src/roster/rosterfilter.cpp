// The keyword filter: reTOLVA sets the current group from a word.

#include "base/error.h"
#include "base/prompter.h"
#include "roster/keyword.h"
#include "roster/roster.h"
#include "store/groupqueries.h"
#include "store/peopledb.h"

#include <QScopeGuard>

namespace tolva {
namespace {

const QString kWholeTable = QStringLiteral("*");

} // namespace

void Roster::reTOLVA(const QString& text) {
    // Its move of the focus out of the keyword box runs the box's LostFocus
    // handler, which calls reTOLVA again; that call must do nothing,
    // whatever the box holds at that moment.
    if (m_filtering)
        return;
    // The same text again changes nothing only while its group is still the
    // one shown: the "<all>" button, an import or an emptied group change
    // the group without the filter, and the word must then filter again.
    if (search::repeatsLastKeyword(m_state.LastKeyword, text) &&
        m_state.CurrentGroup == search::groupPattern(text))
        return;
    m_filtering = true;
    const auto done = qScopeGuard([this] { m_filtering = false; });

    const WindowState kept = m_state;
    m_state.LastKeyword = search::keywordMemoryOf(text);

    m_view->leaveKeywordBox();

    WaitCursor wait;
    m_state.CurrentGroup = search::groupPattern(text);
    m_view->setKeywordText(search::selectsWholeTable(text) ? search::kAllText : search::keywordWord(text));

    const QString databasePath = m_data1.databaseName();
    try {
        if (m_state.CurrentGroup == kWholeTable) {
            showWholeTable();
        } else {
            auto group = openTolvaIT(m_data1.database(), m_state.CurrentGroup);
            const int count = countGroup(*group);
            m_state.GroupCount = count;
            if (count > 0) {
                m_data1.setRecordset(std::move(group));
            } else {
                // The empty group is not bound first: the window would show
                // no person while the message is up, and its Activate event
                // would start a blank person in the empty set.
                group.reset();
                prompter().message(search::noPeopleFoundMessage(text));
                m_view->setKeywordText(search::kAllText);
                showWholeTable();
            }
            m_state.TotalCount = CountPeople(databasePath);
        }
    } catch (const Error& e) {
        // Nothing was bound: the group stays, the box shows it again, and
        // the same word tried again is tried again rather than skipped.
        m_state.LastKeyword = kept.LastKeyword;
        m_state.CurrentGroup = kept.CurrentGroup;
        m_state.GroupCount = kept.GroupCount;
        m_state.TotalCount = kept.TotalCount;
        m_view->setKeywordText(search::groupBoxText(kept.CurrentGroup));
        if (e.code() != Error::Code::BadPattern)
            throw;
        prompter().message(search::unsearchableWordMessage(text));
        return;
    }

    Update();
    NextPrevCheck();
}

} // namespace tolva
