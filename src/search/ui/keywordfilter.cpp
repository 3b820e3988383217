// The keyword filter of the main window: reTOLVA and the TolvaBox events.
//
// Hooks for the main window's other files:
// - the start-up loads the find window hidden with FrmFind::load(app)
//   (search/ui/findwindow.h), after app.frmEdit is set; that also points
//   app.showFindWindow, which the menu command "&Search for people" runs,
//   at FrmFind::open(app);
// - the export, labels and telephone-list commands call
//   reTOLVA(TolvaBox()->text()) and then read state().CurrentGroup: after
//   the call CurrentGroup always matches what the box shows, also when the
//   word could not be searched (the box then shows the group kept).

#include "base/error.h"
#include "base/prompter.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/recordbinding.h"
#include "search/keyword.h"
#include "store/peopledb.h"

#include <QLineEdit>
#include <QScopeGuard>

namespace tolva {
namespace {

const QString kWholeTable = QStringLiteral("*");

std::unique_ptr<db::Recordset> openWholeTable(RecordBinding& data1) {
    return data1.database().openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset);
}

// The rows of TolvaIT for a pattern, with the number of rows.
std::unique_ptr<db::Recordset> openGroup(RecordBinding& data1, const QString& pattern, int& count) {
    db::QueryDef query = data1.database().queryDef(QStringLiteral("TolvaIT"));
    query.setParameter(0, pattern);
    auto rows = query.openRecordset(db::RecordsetType::Dynaset);
    count = 0;
    if (!(rows->bof() && rows->eof())) {
        rows->moveLast();
        count = rows->recordCount();
        rows->moveFirst();
    }
    return rows;
}

// True while reTOLVA runs. Its move of the focus out of the keyword box
// runs the box's LostFocus handler, which calls reTOLVA again; that call
// must do nothing, whatever the box holds at that moment.
bool filtering = false;

} // namespace

void FrmEdit::reTOLVA(const QString& text) {
    WindowState& st = state();
    if (filtering)
        return;
    // The same text again changes nothing only while its group is still the
    // one shown: the "<all>" button, an import or an emptied group change
    // the group without the filter, and the word must then filter again.
    if (search::repeatsLastKeyword(st.LastKeyword, text) && st.CurrentGroup == search::groupPattern(text))
        return;
    filtering = true;
    const auto done = qScopeGuard([] { filtering = false; });

    const QString keptKeyword = st.LastKeyword;
    const QString keptGroup = st.CurrentGroup;
    const int keptGroupCount = st.GroupCount;
    const int keptTotalCount = st.TotalCount;
    st.LastKeyword = search::keywordMemoryOf(text);

    Text(3)->setFocus(Qt::OtherFocusReason);

    WaitCursor wait;
    st.CurrentGroup = search::groupPattern(text);
    TolvaBox()->setText(search::selectsWholeTable(text) ? search::kAllText : search::keywordWord(text));

    const QString databasePath = app().databasePath();
    try {
        if (st.CurrentGroup == kWholeTable) {
            Data1().setRecordset(openWholeTable(Data1()));
            st.TotalCount = CountPeople(databasePath);
            st.GroupCount = st.TotalCount;
        } else {
            int count = 0;
            auto group = openGroup(Data1(), st.CurrentGroup, count);
            st.GroupCount = count;
            if (count > 0) {
                Data1().setRecordset(std::move(group));
            } else {
                // The empty group is not bound first: the window would show
                // no person while the message is up, and its Activate event
                // would start a blank person in the empty set.
                group.reset();
                prompter().message(search::noPeopleFoundMessage(text));
                TolvaBox()->setText(search::kAllText);
                st.CurrentGroup = kWholeTable;
                Data1().setRecordset(openWholeTable(Data1()));
                st.TotalCount = CountPeople(databasePath);
                st.GroupCount = st.TotalCount;
            }
            st.TotalCount = CountPeople(databasePath);
        }
    } catch (const Error& e) {
        // Nothing was bound: the group stays, the box shows it again, and
        // the same word tried again is tried again rather than skipped.
        st.LastKeyword = keptKeyword;
        st.CurrentGroup = keptGroup;
        st.GroupCount = keptGroupCount;
        st.TotalCount = keptTotalCount;
        TolvaBox()->setText(search::groupBoxText(keptGroup));
        if (e.code() != Error::Code::BadPattern)
            throw;
        prompter().message(search::unsearchableWordMessage(text));
        return;
    }

    Update();
    NextPrevCheck();
}

namespace {

// The box's handlers are the edge of an event: an error ends up in a message.
template <class F> void reportingErrors(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        prompter().message(e.message());
    }
}

} // namespace

void FrmEdit::TolvaBox_GotFocus() {
    TolvaBox()->clear();
}

void FrmEdit::TolvaBox_DblClick() {
    TolvaBox()->setText(search::kAllText);
}

void FrmEdit::TolvaBox_KeyDown(int qtKey) {
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter || qtKey == Qt::Key_Space)
        reportingErrors([&] { reTOLVA(TolvaBox()->text()); });
}

void FrmEdit::TolvaBox_LostFocus() {
    reportingErrors([&] { reTOLVA(TolvaBox()->text()); });
}

} // namespace tolva
