#pragma once

// FrmEdit, the main window: one person at a time, bound to table Data.
// Its members are defined in several files, one job each:
//   mainwin/ui/frmedit.cpp         construction, layout, menus, Load, Activate, closing,
//                                  ExitEdit, AskYesNo, the height toggle
//   mainwin/ui/frmeditstatus.cpp   NextPrevCheck, HlpRedo, CalcRec, Update
//   editing/ui/entryboxes.cpp      boxLeft: the rule of an entry box when it is left
//   editing/ui/referralbox.cpp     the referral box DBCombo1 (class ReferralBox, not a member)
//   editing/ui/helpline.cpp        mouseMovedOver: the hover hints on the help line
//   search/ui/navigation.cpp       Rec_Check, GoPrev, GoNext, JumpToLetter, reTOLVAall, Command1_Click
//   search/ui/keywordfilter.cpp    reTOLVA and the TolvaBox_* event handlers
//   editing/ui/addremove.cpp       AddPerson, DelPerson

#include "mainwin/windowstate.h"
#include "store/appstate.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QAction;

namespace tolva {

class RecordBinding;
class ReferralBox;
class PictureButton;
class ActivationTracker;

class FrmEdit : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window hidden and runs its Load event on app's data folder.
    explicit FrmEdit(AppState& app, QWidget* parent = nullptr);
    ~FrmEdit() override;

    // Adding and removing people (addremove.cpp).
    void AddPerson();
    void DelPerson();

    // Keyword filter (keywordfilter.cpp). The window routes the keyword box's
    // events to the four handlers: GotFocus when TolvaBox gains the focus,
    // DblClick on a double click, KeyDown for every key pressed in it (Qt key
    // code: Qt::Key_Return/Key_Enter and Qt::Key_Space), LostFocus when the
    // focus moves to another control of this window.
    void reTOLVA(const QString& text);
    void TolvaBox_GotFocus();
    void TolvaBox_DblClick();
    void TolvaBox_KeyDown(int qtKey);
    void TolvaBox_LostFocus();

    // Navigation (navigation.cpp).
    bool Rec_Check();
    void GoPrev();
    void GoNext();
    void JumpToLetter(int index); // 0 = 'A' .. 25 = 'Z'
    void reTOLVAall();
    void Command1_Click();

    // Counts, arrows and status line (frmeditstatus.cpp).
    void NextPrevCheck();
    void HlpRedo();
    void CalcRec();
    void Update();

    // The window's Load event (run by the constructor) and its Activate
    // event (run when it becomes the program's active window, see
    // ActivationTracker).
    void Load();
    void Activate();

    // Writes the current person when the last name is filled, closes the
    // window and ends the program.
    void ExitEdit();
    // Yes/No with the question icon, No the default; true on Yes.
    static bool AskYesNo(const QString& prompt, const QString& title);

    // The height toggle of Picture5: 5220 <-> 6060 twips, title bar, menu
    // bar and borders included.
    void Picture5_Click();
    int heightTwips() const { return m_heightTwips; }
    void setHeightTwips(int twips);

    // State and controls, for the other files of this window and for tests.
    AppState& app() { return m_app; }
    WindowState& state() { return m_state; }
    const WindowState& state() const { return m_state; }
    RecordBinding& Data1() { return *m_data1; }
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
    void buildControls();
    void buildMenus();
    void connectControls();
    void onFocusChanged(QWidget* old, QWidget* now);
    void boxLeft(QWidget* box);            // entry-box rules (fieldrules)
    void mouseMovedOver(QObject* watched); // help line
    QWidget* controlOf(QObject* o) const;  // the named control o belongs to
    bool commitForExit();
    // Runs a menu command through the command seam; an undefined one says
    // it is not available yet.
    void runCommand(const QString& menuName);
    template <class F> void guarded(F&& f);

    AppState& m_app;
    WindowState m_state;
    std::unique_ptr<RecordBinding> m_data1;
    std::unique_ptr<ActivationTracker> m_activation;
    int m_heightTwips = 5220;
    bool m_closing = false;
    QMetaObject::Connection m_focusWatch;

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
