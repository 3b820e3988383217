#include "mainwin/ui/frmedit.h"

#include "base/error.h"
#include "base/failuremessage.h"
#include "base/prompter.h"
#include "base/ui/resources.h"
#include "editing/ui/referralbox.h"
#include "mainwin/ui/activationtracker.h"
#include "mainwin/ui/frmeditlayout.h"
#include "mainwin/ui/picturebutton.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>

namespace tolva {

using namespace mainwindow;

FrmEdit::FrmEdit(AppState& app, QWidget* parent) : QMainWindow(parent), m_app(app), m_roster(this) {
    initResources();
    setObjectName(QStringLiteral("frmEdit"));
    setWindowTitle(QStringLiteral("Enter/Edit Tolva Data"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/tolva.png")));
    // Only the buttons named here: without CustomizeWindowHint Qt may add
    // its default set, maximise included. The fixed size set by the height
    // toggle is what keeps a window manager from offering to maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(sansSerif(8.25, true));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kLightGrey);
    setPalette(pal);
    setAutoFillBackground(true);
    setMouseTracking(true);

    buildControls();
    buildMenus();
    nameControlsForScreenReaders();
    connectControls();
    m_storeTimer = new QTimer(this);
    m_storeTimer->setSingleShot(true);
    m_storeTimer->setInterval(1000);
    connect(m_storeTimer, &QTimer::timeout, this, [this] { storeSoon(); });
    m_activation = std::make_unique<ActivationTracker>(this);
    connect(m_activation.get(), &ActivationTracker::activated, this, [this] { Activate(); });
    Load();
}

FrmEdit::~FrmEdit() {
    // The base class hides a window destroyed while shown, which moves the
    // focus: that must not reach onFocusChanged of a half-destroyed window.
    disconnect(m_focusWatch);
    // The referral box reads through Data1's connection: unhook it first.
    if (m_dbCombo1)
        m_dbCombo1->setDatabase(nullptr);
}

QLineEdit* FrmEdit::Text(int n) const {
    return n >= 1 && n <= 14 ? m_text[n] : nullptr;
}

PictureButton* FrmEdit::Picture(int n) const {
    return n >= 1 && n <= 6 ? m_picture[n] : nullptr;
}

QLabel* FrmEdit::Jmp(int index) const {
    return index >= 0 && index < 26 ? m_jmp[index] : nullptr;
}

QStringList FrmEdit::shownFields() const {
    QStringList fields;
    for (const people::PersonField& f : people::personFieldTable()) {
        const QString box = QString::fromLatin1(f.box);
        if (f.position == people::REFERRED) {
            const QVariant id = m_dbCombo1->typedValue();
            fields << (id.isNull() || !id.isValid() ? QString() : QString::number(id.toLongLong()));
        } else if (auto* line = findChild<QLineEdit*>(box)) {
            fields << line->text();
        } else if (auto* notes = findChild<QPlainTextEdit*>(box)) {
            fields << notes->toPlainText();
        } else {
            fields << QString();
        }
    }
    return fields;
}

QAction* FrmEdit::menuItem(const QString& name) const {
    for (QAction* a : menuBar()->findChildren<QAction*>())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

namespace {
Q_LOGGING_CATEGORY(lcMainWindow, "tolva.mainwin")
}

void FrmEdit::guarded(const std::function<void()>& f, UserAction action) {
    // Measured before f runs: a repeat may itself have waited for the file.
    const qint64 sinceTold = m_sinceFailureTold.isValid() ? m_sinceFailureTold.elapsed() : -1;
    try {
        f();
    } catch (const Error& e) {
        const QString text = failureMessage(e, action, m_app.databasePath());
        if (text == m_lastFailure && sinceTold >= 0 && sinceTold < 1500) {
            qCInfo(lcMainWindow) << "told once already:" << e.message();
            return;
        }
        prompter().message(text);
        m_lastFailure = text;
        m_sinceFailureTold.start();
        // The user is to type a last name next: the box is ready for it.
        if (e.code() == Error::Code::NullKey)
            m_text[2]->setFocus(Qt::OtherFocusReason);
    }
}

namespace {

// What the user is doing when a menu item's command runs.
UserAction actionOfCommand(const QString& menuName) {
    static const QHash<QString, UserAction> actions{
        {QStringLiteral("mfindme"), UserAction::Search}, {QStringLiteral("mexport"), UserAction::Export},
        {QStringLiteral("mimport"), UserAction::Import}, {QStringLiteral("mchdef"), UserAction::Print},
        {QStringLiteral("prninfo"), UserAction::Print},  {QStringLiteral("mprnenv"), UserAction::Print},
        {QStringLiteral("mprefs"), UserAction::Print},   {QStringLiteral("mlabs"), UserAction::Print},
        {QStringLiteral("mprntele"), UserAction::Print}, {QStringLiteral("mconfig"), UserAction::DataMove},
    };
    return actions.value(menuName, UserAction::Save);
}

} // namespace

void FrmEdit::runCommand(const QString& menuName) {
    guarded(
        [&] {
            if (!m_app.commands.run(menuName))
                prompter().message(QStringLiteral("This command is not available yet."));
        },
        actionOfCommand(menuName));
}

void FrmEdit::setHeightTwips(int twips) {
    m_heightTwips = twips;
    const int clientWidth = twipsToPixels(kWidthTwips - 2 * kBorderTwips);
    const int area = twipsToPixels(twips - kNonClientTwips);
    centralWidget()->setFixedSize(clientWidth, area);
    setFixedSize(clientWidth, area + menuBar()->sizeHint().height());
}

void FrmEdit::Picture5_Click() {
    WaitCursor wait;
    setHeightTwips(m_heightTwips != kShortHeight ? kShortHeight : kFullHeight);
}

void FrmEdit::Load() {
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - twipsToPixels(kWidthTwips)) / 2,
             g.y() + (g.height() - twipsToPixels(kShortHeight)) / 2);
    }
    m_roster.Load(m_app.databasePath());
    db::Recordset& rs = Data1().recordset();
    m_dbCombo1->setDatabase(&Data1().database());
    m_dbCombo1->showValue(rs.bof() || rs.eof() ? QVariant() : rs.value(QStringLiteral("REFERRED")));
    setHeightTwips(kShortHeight);
    m_app.DataMoveInProgress = false;
}

void FrmEdit::Activate() {
    guarded([this] {
        m_roster.offerBlankPerson();
        if (m_app.PendingFindId >= 0) {
            const int id = m_app.PendingFindId;
            const QString text = m_app.PendingFindText;
            // Used once, even when the hand-over fails half-way.
            m_app.PendingFindId = -1;
            m_roster.showFoundPerson(id, text);
        }
        m_roster.HlpRedo();
    });
}

bool FrmEdit::AskYesNo(const QString& prompt, const QString& title) {
    return prompter().askYesNo(prompt, title);
}

bool FrmEdit::commitForExit() {
    if (m_roster.typedWithoutLastName()) {
        // Such a person cannot be stored: what was typed goes only when the
        // user says so.
        if (!AskYesNo(QStringLiteral("A person needs a last name to be kept.\r"
                                     "Close Tolva without storing what you typed?"),
                      QStringLiteral("Tolva"))) {
            m_text[2]->setFocus(Qt::OtherFocusReason);
            return false;
        }
        return true;
    }
    try {
        m_roster.writeForExit();
        return true;
    } catch (const Error& e) {
        // Ending now would lose what was typed: tell the user and stay.
        prompter().message(failureMessage(e, UserAction::Save, m_app.databasePath()));
        return false;
    }
}

void FrmEdit::setStoreDelay(int ms) {
    m_storeTimer->setInterval(ms);
}

int FrmEdit::storeDelay() const {
    return m_storeTimer->interval();
}

namespace {

// Where the user is in the box being typed in, kept across the store, which
// shows the row again in every box.
class TypingPlace {
public:
    TypingPlace() : m_focus(QApplication::focusWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(m_focus.data())) {
            m_cursor = line->cursorPosition();
            m_selectionStart = line->selectionStart();
            m_selectionLength = line->selectionLength();
        } else if (auto* notes = qobject_cast<QPlainTextEdit*>(m_focus.data())) {
            m_textCursor = notes->textCursor();
            m_scroll = notes->verticalScrollBar()->value();
        }
    }
    ~TypingPlace() {
        if (auto* line = qobject_cast<QLineEdit*>(m_focus.data())) {
            if (m_selectionStart >= 0 && m_selectionLength > 0) {
                // The cursor stays at the end the user moved it to.
                if (m_cursor == m_selectionStart)
                    line->setSelection(m_selectionStart + m_selectionLength, -m_selectionLength);
                else
                    line->setSelection(m_selectionStart, m_selectionLength);
            } else {
                line->setCursorPosition(m_cursor);
            }
        } else if (auto* notes = qobject_cast<QPlainTextEdit*>(m_focus.data())) {
            QTextCursor c(notes->document());
            c.setPosition(std::min(m_textCursor.anchor(), notes->document()->characterCount() - 1));
            c.setPosition(std::min(m_textCursor.position(), notes->document()->characterCount() - 1),
                          QTextCursor::KeepAnchor);
            notes->setTextCursor(c);
            notes->verticalScrollBar()->setValue(m_scroll);
        }
    }
    TypingPlace(const TypingPlace&) = delete;
    TypingPlace& operator=(const TypingPlace&) = delete;

private:
    QPointer<QWidget> m_focus;
    int m_cursor = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
    QTextCursor m_textCursor;
    int m_scroll = 0;
};

} // namespace

void FrmEdit::storeSoon() {
    if (m_closing)
        return;
    // A list open, a message or a question up: the user is in the middle of
    // something, and the row is stored once that is over.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
        m_storeTimer->start();
        return;
    }
    TypingPlace place;
    try {
        m_roster.storeQuietly();
    } catch (const Error& e) {
        // Nothing is said now: the next move or the close stores the row
        // again and tells the user if it still fails.
        qCWarning(lcMainWindow) << "the person shown could not be stored yet:" << e.message();
    }
}

void FrmEdit::storeForSystemEnd() {
    if (m_closing)
        return;
    if (m_roster.typedWithoutLastName()) {
        qCWarning(lcMainWindow)
            << "the program was ended with a person typed without a last name: not stored";
        return;
    }
    try {
        m_roster.writeForExit();
    } catch (const Error& e) {
        qCWarning(lcMainWindow) << "the program was ended and the person shown could not be stored:"
                                << e.message();
    }
}

void FrmEdit::closeForSystemEnd() {
    m_closing = true;
    close();
}

bool FrmEdit::ExitEdit() {
    WaitCursor wait;
    if (!commitForExit())
        return false;
    m_closing = true;
    close();
    m_app.endProgram();
    return true;
}

void FrmEdit::closeEvent(QCloseEvent* event) {
    if (m_closing || m_app.DataMoveInProgress) {
        event->accept();
        return;
    }
    WaitCursor wait;
    if (!commitForExit()) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
    m_app.endProgram();
}

QString FrmEdit::keywordText() const {
    return m_tolvaBox->text();
}

void FrmEdit::setKeywordText(const QString& text) {
    m_tolvaBox->setText(text);
}

void FrmEdit::leaveKeywordBox() {
    if (!m_filterInPlace)
        m_text[3]->setFocus(Qt::OtherFocusReason);
}

void FrmEdit::showStatus(const StatusTexts& texts) {
    m_recLook->setText(texts.recLook);
    m_hlp->setText(texts.statusText);
}

void FrmEdit::showArrows(const ArrowVisibility& arrows) {
    m_picture[2]->setVisible(arrows.previous);
    m_picture[3]->setVisible(arrows.next);
}

void FrmEdit::currentPersonMoved() {
    // The list itself is read again when it is opened; here only the name
    // shown for the current person is brought up to date.
    m_dbCombo1->refreshShownName();
}

} // namespace tolva
