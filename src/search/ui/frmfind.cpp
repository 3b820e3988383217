#include "search/ui/frmfind.h"

#include "base/error.h"
#include "base/failuremessage.h"
#include "base/prompter.h"
#include "base/twips.h"
#include "base/ui/onelinetext.h"
#include "base/ui/typeaheadlistview.h"
#include "roster/fieldrules.h"
#include "store/appstate.h"
#include "store/engine/database.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>

// Q_INIT_RESOURCE declares a global function, so it may not stand in a namespace.
static void initSearchResources() {
    Q_INIT_RESOURCE(search);
}

namespace tolva {
namespace {

constexpr int px(int twips) {
    return twipsToPixels(twips);
}

// A picture box used as a button: no border, light grey, a click is a press
// and a release over it. It takes the focus on a click as the picture boxes
// do, so a click leaves the text box first.
QLabel* makePicture(QWidget* parent, const char* name, const QString& resource, QRect twips) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setPixmap(QPixmap(resource));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setAutoFillBackground(true);
    QPalette pal = picture->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    picture->setPalette(pal);
    picture->setFocusPolicy(Qt::ClickFocus);
    picture->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
    return picture;
}

} // namespace

FrmFind::FrmFind(AppState& app) : QWidget(nullptr), m_app(app) {
    initSearchResources();
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Tolva people"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(4485), px(5190));
    buildControls();
    connect(qApp, &QApplication::focusChanged, this, &FrmFind::onFocusChanged);

    // Load: the list will show everybody with a value in one of the four
    // fields. The start-up loads this window hidden, and reading a large
    // table's list then would only slow the start for a list nobody sees:
    // it is read when the window first shows.
    WaitCursor wait;
    guarded([&] { m_data1 = db::Database::open(m_app.databasePath(), false, true); });
    m_listPending = true;
    m_app.PendingFindId = -1;
}

FrmFind::~FrmFind() {
    // The base class hides a window deleted while shown, which moves the
    // focus: that must not reach onFocusChanged of a half-destroyed window.
    m_unloading = true;
    disconnect(qApp, nullptr, this, nullptr);
}

void FrmFind::buildControls() {
    m_picture1 = makePicture(this, "Picture1", QStringLiteral(":/search/pictures/magnifier.png"),
                             QRect(120, 120, 495, 495));

    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(px(720), px(240), px(3375), px(285));
    m_text1->setValidator(new OneLineText(m_text1));
    m_text1->installEventFilter(this);
    connect(m_text1, &QLineEdit::textChanged, this, [this] { m_findTextChanged = true; });

    // Typing in the list goes to the first person whose text begins with
    // what was typed, found by a seek in the full list of a million.
    m_dbList1 = new TypeAheadListView([this](const QString& typed) { return m_model.rowStartingWith(typed); },
                                      QAbstractItemView::EnsureVisible, this);
    m_dbList1->setObjectName(QStringLiteral("DBList1"));
    m_dbList1->setGeometry(px(120), px(720), px(4335), px(3885));
    m_dbList1->setFont(QFont(QStringLiteral("Arial"), 9));
    m_dbList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dbList1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dbList1->setModel(&m_model);
    connect(m_dbList1, &QListView::clicked, this, [this] { guarded([&] { choose(); }); });
    connect(m_dbList1, &QListView::activated, this, [this] { guarded([&] { choose(); }); });

    m_picture6 = makePicture(this, "Picture6", QStringLiteral(":/search/pictures/closedisc.png"),
                             QRect(3960, 4680, 495, 495));
    m_picture1->installEventFilter(this);
    m_picture6->installEventFilter(this);

    setTabOrder(m_text1, m_dbList1);
    m_dbList1->installEventFilter(this);
    m_dbList1->viewport()->installEventFilter(this);

    // Esc leaves as the close picture does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { guarded([&] { Picture6_Click(); }); });
}

template <class F> void FrmFind::guarded(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        prompter().message(failureMessage(e, UserAction::Search, m_app.databasePath()));
    }
}

bool FrmFind::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        activated();
    return QWidget::event(e);
}

void FrmFind::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_listPending)
        guarded([&] { finder(); });
}

void FrmFind::activated() {
    if (QScreen* s = screen()) {
        const QRect area = s->geometry();
        const QSize outer = frameGeometry().size();
        move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
    m_text1->setFocus(Qt::OtherFocusReason);
    m_findTextChanged = false;
}

bool FrmFind::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_dbList1->viewport() && m_dropClick) {
        // The press that refilled the list was aimed at a row of the old
        // one: it and its release choose nobody.
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease:
            m_dropClick = false;
            return true;
        default:
            break;
        }
    }
    if (watched == m_dbList1 && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space && static_cast<QKeyEvent*>(e)->modifiers() == 0) {
        guarded([&] { choose(); });
        return true;
    }
    if (watched == m_text1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([&] { search(); });
            return true;
        }
    }
    if ((watched == m_picture1 || watched == m_picture6) && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* picture = static_cast<QLabel*>(watched);
        if (me->button() == Qt::LeftButton && picture->rect().contains(me->position().toPoint())) {
            if (picture == m_picture1)
                guarded([&] { search(); });
            else
                guarded([&] { Picture6_Click(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void FrmFind::onFocusChanged(QWidget* old, QWidget* now) {
    // Leaving the box means the focus moving to another control of this
    // window; a menu or a dialog opening over it does not count.
    if (old != m_text1 || !now || now->window() != this || m_unloading)
        return;
    const bool toList = now == m_dbList1 || m_dbList1->isAncestorOf(now);
    const bool byPress = QGuiApplication::mouseButtons() != Qt::NoButton;
    const bool searches = m_findTextChanged;
    guarded([&] { search(); });
    if (toList && byPress && searches)
        m_dropClick = true;
    // Tabbing to the list stands on its first person, so that Enter or
    // Space chooses at once.
    if (toList && !byPress && !m_dbList1->currentIndex().isValid() && m_model.rowCount() > 0)
        m_dbList1->setCurrentIndex(m_model.index(0));
}

void FrmFind::search() {
    if (!m_findTextChanged)
        return;
    const QString formatted = FormatPhone(m_text1->text());
    if (formatted != m_text1->text())
        m_text1->setText(formatted);
    m_findTextChanged = false;
    finder();
}

void FrmFind::finder() {
    WaitCursor wait;
    m_listPending = false;
    if (!m_data1)
        throw Error(Error::Code::FileNotFound, QStringLiteral("The people file is not open"));
    try {
        const QString text = m_text1->text();
        m_model.refill(*m_data1, text);
        m_listedText = text;
        // A new list is shown from its top, wherever the last one was scrolled.
        m_dbList1->scrollToTop();
    } catch (const Error& e) {
        // A text the engine cannot use as a pattern leaves the list as it was.
        if (e.code() != Error::Code::BadPattern)
            throw;
        prompter().beep();
    }
    // Repaint the list before the cursor returns. Input stays queued: a click
    // whose press started this search must not have its release handled
    // before the press itself.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FrmFind::choose() {
    const QModelIndex current = m_dbList1->currentIndex();
    if (!current.isValid() || !m_dbList1->selectionModel()->isSelected(current))
        return;
    m_app.PendingFindId = int(m_model.idAt(current.row()));
    // The text the list was made for: after a text the engine refused, the
    // list still shows the rows of the one before, and only that text's
    // group is sure to hold the person chosen.
    m_app.PendingFindText = m_listedText;
    close();
}

void FrmFind::Picture6_Click() {
    m_app.PendingFindId = -1;
    m_app.PendingFindText = m_text1->text();
    close();
}

void FrmFind::closeEvent(QCloseEvent* e) {
    m_unloading = true;
    QWidget::closeEvent(e);
    if (!e->isAccepted()) {
        m_unloading = false;
        return;
    }
    hide();
    if (!m_app.DataMoveInProgress)
        emit returnToMainWindow();
    emit unloaded();
}

} // namespace tolva
