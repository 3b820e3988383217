// The main window's events: clicks and menu items, the keyword box, the
// rules of an entry box when it is left, and the help line.

#include "editing/ui/referralbox.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/picturebutton.h"
#include "roster/fieldrules.h"
#include "roster/helphints.h"
#include "roster/keyword.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace tolva {

void FrmEdit::connectControls() {
    connect(m_picture[4], &PictureButton::clicked, this, [this] { guarded([this] { addPersonAndType(); }); });
    // The envelope button runs the same command as its menu item.
    connect(m_picture[1], &PictureButton::clicked, this, [this] { runCommand(QStringLiteral("mprnenv")); });
    connect(m_picture[2], &PictureButton::clicked, this, [this] { guarded([this] { m_roster.GoPrev(); }); });
    connect(m_picture[3], &PictureButton::clicked, this, [this] { guarded([this] { m_roster.GoNext(); }); });
    connect(m_picture[5], &PictureButton::clicked, this, [this] { guarded([this] { Picture5_Click(); }); });
    connect(m_picture[6], &PictureButton::clicked, this, [this] { guarded([this] { ExitEdit(); }); });
    connect(findChild<QPushButton*>(QStringLiteral("Command1")), &QPushButton::clicked, this,
            [this] { guarded([this] { Command1_Click(); }, UserAction::Search); });

    connect(menuItem(QStringLiteral("mnuadd")), &QAction::triggered, this,
            [this] { guarded([this] { addPersonAndType(); }); });
    // Next and previous person from the keyboard, as the arrows do.
    auto* next = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this);
    connect(next, &QShortcut::activated, this, [this] { guarded([this] { m_roster.GoNext(); }); });
    auto* previous = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    connect(previous, &QShortcut::activated, this, [this] { guarded([this] { m_roster.GoPrev(); }); });
    connect(menuItem(QStringLiteral("mdel")), &QAction::triggered, this,
            [this] { guarded([this] { m_roster.DelPerson(); }); });
    // Every other menu item is carried out by the subsystem behind it,
    // through the command seam the composition root fills in.
    for (const char* name :
         {"mfindme", "mimport", "mexport", "mchdef", "mconfig", "malign", "prninfo", "mprnenv", "mprefs",
          "mlabs", "mprntele", "mprefsall", "mtree", "mchaddr", "mabout", "msync"}) {
        const QString command = QString::fromLatin1(name);
        connect(menuItem(command), &QAction::triggered, this, [this, command] { runCommand(command); });
    }

    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        guarded([&] { onFocusChanged(old, now); });
    });
}

QWidget* FrmEdit::controlOf(QObject* o) const {
    QWidget* area = centralWidget();
    for (QObject* p = o; p; p = p->parent()) {
        if (p == area || p == this)
            return const_cast<FrmEdit*>(this);
        if (p->parent() == area && p->isWidgetType())
            return static_cast<QWidget*>(p);
    }
    return nullptr;
}

bool FrmEdit::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        // A move a control does not take travels on to its parent; only the
        // control under the pointer counts.
        auto* w = qobject_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (w && !w->childAt(at))
            guarded([&] { mouseMovedOver(watched); });
        break;
    }
    case QEvent::MouseButtonPress:
        if (QWidget* c = controlOf(watched); c && c->objectName().startsWith(QLatin1String("Jmp"))) {
            const int index = c->property("Index").toInt();
            guarded([&] { m_roster.jumpToLetter(index); }, UserAction::Search);
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == m_tolvaBox) {
            guarded([&] { TolvaBox_DblClick(); });
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // Page Down and Page Up move to the next and previous person, except
        // in the notes and the referral list, which page through their own.
        const auto* pressed = static_cast<QKeyEvent*>(event);
        if ((pressed->key() == Qt::Key_PageDown || pressed->key() == Qt::Key_PageUp) &&
            pressed->modifiers() == Qt::NoModifier) {
            QWidget* c = controlOf(watched);
            if (c && c != m_text15 && c != m_dbCombo1) {
                const bool down = pressed->key() == Qt::Key_PageDown;
                guarded([&] { down ? m_roster.GoNext() : m_roster.GoPrev(); });
                return true;
            }
        }
        if (watched == m_tolvaBox) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            guarded([&] { TolvaBox_KeyDown(key); });
            // The Space that filtered is not a character of the word, and a
            // key that took the focus elsewhere was used up by it.
            if (key == Qt::Key_Space || !m_tolvaBox->hasFocus())
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmEdit::onFocusChanged(QWidget* old, QWidget* now) {
    if (!old || !now || old->window() != this || now->window() != this)
        return;
    QWidget* left = controlOf(old);
    QWidget* entered = controlOf(now);
    if (left == entered)
        return;
    if (left) {
        boxLeft(left);
        // Leaving a box of the person keeps what was typed there shortly.
        if (left != m_tolvaBox && left != this && Data1().isModified())
            m_storeTimer->start();
    }
    if (entered == m_tolvaBox)
        TolvaBox_GotFocus();
}

// Runs when the focus moves from box to another control of this window.
void FrmEdit::boxLeft(QWidget* box) {
    if (box == m_tolvaBox) {
        TolvaBox_LostFocus();
        return;
    }
    const std::optional<BoxRule> rule = ruleForBox(box->objectName());
    auto* edit = qobject_cast<QLineEdit*>(box);
    if (!rule || !edit)
        return;
    const QString text = applyLeaveRule(*rule, edit->text());
    if (text != edit->text())
        edit->setText(text);
    if (rule->recounts)
        m_roster.Update();
}

// The mouse moved over watched (a control of this window or a part of one).
void FrmEdit::mouseMovedOver(QObject* watched) {
    QWidget* control = controlOf(watched);
    if (!control)
        return;
    const QString name = control == this ? QStringLiteral("frmEdit") : control->objectName();
    const HelpLineAction action = helpLineActionFor(name);
    switch (action.kind) {
    case HelpLineAction::Hint:
        m_hlp->setText(action.hint);
        break;
    case HelpLineAction::Status:
        m_hlp->setText(state().StatusText);
        break;
    case HelpLineAction::Nothing:
        break;
    }
}

void FrmEdit::addPersonAndType() {
    m_roster.AddPerson();
    // Typing starts at once, not on the picture button just clicked.
    if (Data1().recordset().editMode() == db::EditMode::AddNew)
        m_text[1]->setFocus(Qt::OtherFocusReason);
}

void FrmEdit::TolvaBox_GotFocus() {
    m_tolvaBox->clear();
}

void FrmEdit::TolvaBox_DblClick() {
    m_tolvaBox->setText(search::kAllText);
}

void FrmEdit::TolvaBox_KeyDown(int qtKey) {
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        guarded([&] { m_roster.reTOLVA(m_tolvaBox->text()); }, UserAction::Search);
    } else if (qtKey == Qt::Key_Space) {
        // A Space is often the user going on to a second word: the focus
        // stays here with the word selected, so what is typed next replaces
        // the word instead of landing in the person's prefix box.
        m_filterInPlace = true;
        guarded([&] { m_roster.reTOLVA(m_tolvaBox->text()); }, UserAction::Search);
        m_filterInPlace = false;
        if (m_tolvaBox->hasFocus())
            m_tolvaBox->selectAll();
    }
}

void FrmEdit::TolvaBox_LostFocus() {
    guarded([&] { m_roster.reTOLVA(m_tolvaBox->text()); }, UserAction::Search);
}

void FrmEdit::Command1_Click() {
    m_tolvaBox->setText(search::kAllText);
    m_roster.reTOLVAall();
}

} // namespace tolva
