#pragma once

// FrmEdit, the main window: a view over the roster (roster/roster.h), which
// owns the group, the counts and every move, and over its record binding
// Data1, to which the window's boxes are bound. Its members are defined in
// three files, one job each:
//   frmedit.cpp         construction, Load, Activate, closing, ExitEdit, the height
//                       toggle, the menu commands, what the roster is shown
//   frmeditlayout.cpp   the controls and menus, laid out in twips
//   frmeditevents.cpp   the controls' events: clicks, the keyword box, the rules of a
//                       box that is left, the help line

#include "base/failuremessage.h"
#include "roster/roster.h"
#include "roster/rosterview.h"
#include "store/appstate.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QAction;

namespace tolva {

class ReferralBox;
class PictureButton;
class ActivationTracker;

class FrmEdit : public QMainWindow, private RosterView {
    Q_OBJECT
public:
    // Builds the window hidden and runs its Load event on app's data folder.
    explicit FrmEdit(AppState& app, QWidget* parent = nullptr);
    ~FrmEdit() override;

    // The people the window walks, and what it knows about them.
    Roster& roster() { return m_roster; }
    WindowState& state() { return m_roster.state(); }
    const WindowState& state() const { return m_roster.state(); }
    RecordBinding& Data1() { return m_roster.Data1(); }

    // The keyword box's events. The window routes them here: GotFocus when
    // TolvaBox gains the focus, DblClick on a double click, KeyDown for every
    // key pressed in it (Qt key code: Qt::Key_Return/Key_Enter and
    // Qt::Key_Space), LostFocus when the focus moves to another control of
    // this window.
    void reTOLVA(const QString& text) { m_roster.reTOLVA(text); }
    void TolvaBox_GotFocus();
    void TolvaBox_DblClick();
    void TolvaBox_KeyDown(int qtKey);
    void TolvaBox_LostFocus();
    // The "<all>" button: the box back to "<all>", then the whole table.
    void Command1_Click();

    // The window's Load event (run by the constructor) and its Activate
    // event (run when it becomes the program's active window, see
    // ActivationTracker).
    void Load();
    void Activate();

    // Writes the current person when the last name is filled, closes the
    // window and ends the program. False when the person could not be
    // written: the user was told, and the window stays.
    bool ExitEdit();
    // The system ends the program: the person shown is stored as the close
    // stores it, without any question or message (a refusal, or a person
    // typed without a last name, is logged). Then the window closes
    // without ending the program itself.
    void storeForSystemEnd();
    void closeForSystemEnd();
    // Yes/No with the question icon, No the default; true on Yes.
    static bool AskYesNo(const QString& prompt, const QString& title);

    // The height toggle of Picture5: 5220 <-> 6060 twips, title bar, menu
    // bar and borders included.
    void Picture5_Click();
    int heightTwips() const { return m_heightTwips; }
    void setHeightTwips(int twips);

    // What was typed is stored this long after the focus leaves a box of
    // the person (about a second), so that a crash or a power cut loses at
    // most the box being typed in. Tests shorten it.
    void setStoreDelay(int ms);
    int storeDelay() const;

    // Controls, for tests and for what the program reads of the window.
    ReferralBox* DBCombo1() const { return m_dbCombo1; }
    QLineEdit* TolvaBox() const { return m_tolvaBox; }
    // Text1 .. Text14; Text15 (notes) is multi-line.
    QLineEdit* Text(int n) const;
    QPlainTextEdit* Text15() const { return m_text15; }
    QLineEdit* IDtxt() const { return m_idTxt; }
    QLabel* hlp() const { return m_hlp; }
    QLabel* RecLook() const { return m_recLook; }
    // Picture1 .. Picture6.
    PictureButton* Picture(int n) const;
    // Jmp(0) .. Jmp(25), objectNames "Jmp0" .. "Jmp25" (property "Index"
    // holds the number).
    QLabel* Jmp(int index) const;
    // The 17 fields of the person shown as the boxes hold them, by
    // people::Field position: ID from IDtxt, REFERRED the linked ID in
    // decimal ("" for none).
    QStringList shownFields() const;
    // A menu item by its name ("mnuadd", "mexport", ...).
    QAction* menuItem(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // RosterView.
    QString keywordText() const override;
    void setKeywordText(const QString& text) override;
    void leaveKeywordBox() override;
    void showStatus(const StatusTexts& texts) override;
    void showArrows(const ArrowVisibility& arrows) override;
    void currentPersonMoved() override;
    bool exitEdit() override { return ExitEdit(); }

    void buildControls();
    void buildMenus();
    void nameControlsForScreenReaders();
    // Add a new person, then the focus in the first-name box.
    void addPersonAndType();
    void connectControls();
    void onFocusChanged(QWidget* old, QWidget* now);
    void boxLeft(QWidget* box);            // entry-box rules (fieldrules)
    void mouseMovedOver(QObject* watched); // help line
    QWidget* controlOf(QObject* o) const;  // the named control o belongs to
    bool commitForExit();
    // The delayed store after a box was left; tried again later while a
    // popup or a dialog is up.
    void storeSoon();
    // Runs a menu command through the command seam; an undefined one says
    // it is not available yet.
    void runCommand(const QString& menuName);
    // Runs f and shows a tolva::Error it raises in a message box: the edge
    // of a window event.
    // Runs f and tells the user of an Error it raises, in words they can act
    // on. The same failure met again by the same click (the box left, then
    // the move) is told once: a repeat of the last message by an action that
    // began within a moment of its closing is only logged.
    // action names what the user was doing, for the words of the message.
    void guarded(const std::function<void()>& f, UserAction action = UserAction::Save);

    AppState& m_app;
    Roster m_roster;
    std::unique_ptr<ActivationTracker> m_activation;
    int m_heightTwips = 5220;
    bool m_closing = false;
    bool m_filterInPlace = false; // a Space filters without leaving the keyword box
    QMetaObject::Connection m_focusWatch;
    QString m_lastFailure;
    QElapsedTimer m_sinceFailureTold;
    QTimer* m_storeTimer = nullptr;

    QLineEdit* m_text[15] = {};
    QPlainTextEdit* m_text15 = nullptr;
    QLineEdit* m_idTxt = nullptr;
    ReferralBox* m_dbCombo1 = nullptr;
    QLineEdit* m_tolvaBox = nullptr;
    QLabel* m_hlp = nullptr;
    QLabel* m_recLook = nullptr;
    PictureButton* m_picture[7] = {};
    QLabel* m_jmp[26] = {};
};

} // namespace tolva
