#pragma once

// The roster: the people the main window walks, with no window attached. It
// owns Data1 (the record binding over the current group), the window state
// (counts, current group, position, status text) and every operation that
// moves through the group, changes it or changes who is in it. The window
// is a view over it (RosterView) and binds its boxes to Data1.
//
// Its operations are in four files, one job each:
//   roster.cpp         Load, the pending find, NextPrevCheck, HlpRedo, CalcRec, Update, the exit's write
//   rostermoves.cpp    Rec_Check, GoPrev, GoNext, jumpToLetter, reTOLVAall
//   rosterfilter.cpp   reTOLVA, the keyword filter
//   rosteredits.cpp    AddPerson, DelPerson

#include "roster/rosterview.h"
#include "roster/windowstate.h"
#include "store/personfields.h"
#include "store/recordbinding.h"

#include <QString>

namespace tolva {

class Roster {
public:
    // view is not owned and must outlive the roster; nullptr uses a
    // PlainRosterView of the roster's own.
    explicit Roster(RosterView* view = nullptr);
    Roster(const Roster&) = delete;
    Roster& operator=(const Roster&) = delete;

    RecordBinding& Data1() { return m_data1; }
    WindowState& state() { return m_state; }
    const WindowState& state() const { return m_state; }
    RosterView& view() { return *m_view; }

    // The data part of the main window's Load event: opens the people file
    // at databasePath, binds the whole table (the first person shows),
    // CurrentGroup "*", the counts and the position, then HlpRedo.
    void Load(const QString& databasePath);

    // The Activate event's steps: an empty set offers a blank new person;
    // a person chosen in the find window is shown within the group its
    // text selects (reTOLVA("*" + text + "*"), the keyword box showing text
    // as typed).
    void offerBlankPerson();
    void showFoundPerson(int id, const QString& text);

    // The position display and the counts.
    void NextPrevCheck();
    void HlpRedo();
    // Recounts; a keyword group found empty gives way to the whole table.
    void CalcRec();
    // After a name edit: CalcRec and NextPrevCheck, unless the last name of
    // the person shown is empty.
    void Update();

    // Navigation. Rec_Check is false when there is nowhere to move: one
    // person in the group, or none (then the user is asked whether to end
    // the program, and a blank person is offered on No).
    bool Rec_Check();
    void GoPrev();
    void GoNext();
    void jumpToLetter(int index); // 0 = 'A' .. 25 = 'Z'
    void reTOLVAall();

    // The keyword filter: "" or "<all>" the whole table, otherwise the
    // people with the trimmed, upper-cased word in one of the nine searched
    // fields. Afterwards CurrentGroup always matches the keyword box.
    void reTOLVA(const QString& text);

    // A blank new person; removing the person shown after the user agreed,
    // the people they referred detached in the same transaction.
    void AddPerson();
    void DelPerson();

    // ExitEdit's write: the person shown is written when the last name holds
    // text. Raises Error when the engine refuses the row.
    void writeForExit();
    // Stores what was typed into the person shown through Data1, changing
    // nothing the user sees: position, counts, group and status stay (a new
    // person stored so is counted at the next move). Does nothing, and
    // says nothing, when nothing was typed, while the keyword filter runs
    // or when the last name is empty. True when a row was written; raises
    // Error when the engine refuses it.
    bool storeQuietly();
    // True when something was typed into the person shown but its last name
    // is empty: writeForExit would not store it.
    bool typedWithoutLastName() const;
    // True once the view said the program is ending.
    bool ending() const { return m_ending; }

    // What the person shown holds in field f, as the user sees it.
    QString shownText(people::Field f) const;

private:
    // Shows whom a move left on: a move off a new person may have stored it.
    void showMoveFrom(bool fromNewPerson);
    void showWholeTable();

    PlainRosterView m_plainView;
    RosterView* m_view;
    RecordBinding m_data1;
    WindowState m_state;
    bool m_filtering = false;
    bool m_ending = false;
    bool m_uncounted = false; // a new person was stored quietly since the last count
};

} // namespace tolva
