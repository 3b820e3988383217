#include "mainwin/ui/frmedit.h"

#include "base/error.h"
#include "base/prompter.h"
#include "editing/ui/referralbox.h"
#include "mainwin/twips.h"
#include "mainwin/ui/activationtracker.h"
#include "mainwin/ui/picturebutton.h"
#include "mainwin/ui/recordbinding.h"
#include "mainwin/ui/resources.h"
#include "store/peopledb.h"
#include "store/usermessages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace tolva {
namespace {

constexpr int kWidthTwips = 7410;
constexpr int kBorderTwips = 60;     // each side
constexpr int kNonClientTwips = 720; // title bar, menu bar and borders
constexpr int kShortHeight = 5220;
constexpr int kFullHeight = 6060;

const QColor kLightGrey(0xC0, 0xC0, 0xC0);
const QColor kGrey(0x80, 0x80, 0x80);

QFont sansSerif(double points, bool bold) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

struct BoxSpec {
    int number; // TextN
    const char* field;
    int left, top, width, height;
};

// In tab order.
constexpr BoxSpec kBoxes[] = {
    {3, "PREFIX", 135, 240, 615, 285},         {1, "FIRST_NAME", 840, 240, 1575, 285},
    {2, "LAST_NAME", 2520, 240, 1575, 285},    {4, "SUFFIX", 4200, 240, 615, 285},
    {12, "TITLE", 5160, 240, 2055, 285},       {5, "COMPANY", 135, 780, 4695, 285},
    {6, "ADDR", 120, 1320, 3975, 285},         {9, "CITY", 135, 1680, 2055, 285},
    {10, "STATE", 2400, 1680, 375, 285},       {7, "ZIP", 2880, 1680, 1215, 285},
    {8, "PHONE", 5640, 720, 1455, 285},        {13, "FAX_PHONE", 5640, 1080, 1455, 285},
    {11, "HOME_PHONE", 5640, 1440, 1455, 285}, {14, "E_MAIL", 4920, 1800, 2295, 285},
};

struct LabelSpec {
    const char* name;
    const char* caption;
    int left, top, width, height;
    bool opaque;
};

constexpr LabelSpec kLabels[] = {
    {"Label6", "Title:", 5160, 0, 615, 255, false},
    {"Label3", "Name:", 135, 30, 615, 255, false},
    {"Label2", "Organization:", 135, 570, 1215, 255, false},
    {"Label4", "Bus:", 5160, 720, 495, 255, false},
    {"Label5", "Fax:", 5160, 1080, 375, 255, false},
    {"Label1", "Address:", 135, 1110, 1095, 255, false},
    {"Label10", "Home:", 5040, 1440, 540, 255, false},
    {"Label9", ",", 2160, 1680, 255, 255, true},
    {"Label12", "Email:", 4320, 1800, 615, 255, false},
    {"Label7", "Referred by:", 165, 2160, 1095, 255, false},
    {"Label8", "Notes:", 135, 2460, 735, 255, false},
    {"Label11", "Search all people records for:", 120, 4680, 2655, 255, true},
    {"Label13", "Jump to", 120, 5040, 735, 255, false},
};

struct PictureSpec {
    int number;
    int left, top, width, height;
    const char* resource;
};

constexpr PictureSpec kPictures[] = {
    {4, 120, 3960, 495, 495, ":/pictures/add.png"},       {1, 600, 3960, 495, 495, ":/pictures/envelope.png"},
    {2, 2280, 3960, 495, 495, ":/pictures/previous.png"}, {3, 2760, 3960, 495, 495, ":/pictures/next.png"},
    {5, 4050, 3885, 1815, 615, ":/pictures/keyword.png"}, {6, 6720, 3960, 495, 495, ":/pictures/close.png"},
};

} // namespace

FrmEdit::FrmEdit(AppState& app, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_data1(std::make_unique<RecordBinding>(this)) {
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
    connectControls();
    m_activation = std::make_unique<ActivationTracker>(this);
    connect(m_activation.get(), &ActivationTracker::activated, this, [this] { Activate(); });
    Load();
}

FrmEdit::~FrmEdit() {
    // The referral box reads through Data1's connection: unhook it first.
    if (m_dbCombo1)
        m_dbCombo1->setDatabase(nullptr);
    if (m_app.frmEdit == this)
        m_app.frmEdit = nullptr;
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

void FrmEdit::buildControls() {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("frmEditArea"));
    area->setMouseTracking(true);
    setCentralWidget(area);

    for (const LabelSpec& l : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(l.caption), area);
        label->setObjectName(QString::fromLatin1(l.name));
        place(label, l.left, l.top, l.width, l.height);
        label->setMouseTracking(true);
        label->setAutoFillBackground(l.opaque);
    }
    findChild<QLabel*>(QStringLiteral("Label9"))->setAlignment(Qt::AlignCenter);

    QWidget* previous = nullptr;
    for (const BoxSpec& b : kBoxes) {
        auto* box = new QLineEdit(area);
        box->setObjectName(QStringLiteral("Text%1").arg(b.number));
        place(box, b.left, b.top, b.width, b.height);
        box->setMouseTracking(true);
        m_text[b.number] = box;
        m_data1->bind(box, QString::fromLatin1(b.field));
        if (previous)
            setTabOrder(previous, box);
        previous = box;
    }
    // A title longer than its field would be refused when the row is
    // written, and the title box has no rule that cuts it on leaving.
    m_text[12]->setMaxLength(50);

    m_dbCombo1 = new ReferralBox(area);
    m_dbCombo1->setObjectName(QStringLiteral("DBCombo1"));
    place(m_dbCombo1, 1290, 2160, 5895, 315);
    m_data1->bind(static_cast<BoundControl*>(m_dbCombo1), QStringLiteral("REFERRED"));
    setTabOrder(previous, m_dbCombo1);

    m_text15 = new QPlainTextEdit(area);
    m_text15->setObjectName(QStringLiteral("Text15"));
    place(m_text15, 120, 2640, 7095, 975);
    m_text15->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text15->setTabChangesFocus(true);
    m_text15->setMouseTracking(true);
    m_text15->viewport()->setMouseTracking(true);
    m_data1->bind(m_text15, QStringLiteral("NOTES"));
    setTabOrder(m_dbCombo1, m_text15);

    m_idTxt = new QLineEdit(area);
    m_idTxt->setObjectName(QStringLiteral("IDtxt"));
    place(m_idTxt, 1440, 480, 180, 285);
    m_idTxt->setReadOnly(true);
    m_idTxt->setFocusPolicy(Qt::NoFocus);
    m_idTxt->hide();
    m_data1->bindDisplayOnly(m_idTxt, QStringLiteral("ID"));

    m_hlp = new QLabel(QStringLiteral("enter/edit data"), area);
    m_hlp->setObjectName(QStringLiteral("hlp"));
    place(m_hlp, 120, 3660, 7095, 255);
    m_hlp->setAlignment(Qt::AlignCenter);
    m_hlp->setFont(sansSerif(8.25, false));
    m_hlp->setMouseTracking(true);

    for (const PictureSpec& p : kPictures) {
        auto* pic = new PictureButton(area);
        pic->setObjectName(QStringLiteral("Picture%1").arg(p.number));
        place(pic, p.left, p.top, p.width, p.height);
        pic->setPixmap(QPixmap(QString::fromLatin1(p.resource)));
        m_picture[p.number] = pic;
    }

    m_tolvaBox = new QLineEdit(QStringLiteral("<all>"), area);
    m_tolvaBox->setObjectName(QStringLiteral("TolvaBox"));
    place(m_tolvaBox, 2760, 4665, 2160, 285);
    m_tolvaBox->setAlignment(Qt::AlignCenter);
    m_tolvaBox->setMouseTracking(true);
    setTabOrder(m_text15, m_tolvaBox);

    auto* command1 = new QPushButton(QStringLiteral("<all>"), area);
    command1->setObjectName(QStringLiteral("Command1"));
    place(command1, 4920, 4680, 615, 255);
    command1->setFont(sansSerif(8.25, false));
    command1->setAutoDefault(false);
    setTabOrder(m_tolvaBox, command1);

    m_recLook = new QLabel(area);
    m_recLook->setObjectName(QStringLiteral("RecLook"));
    place(m_recLook, 5670, 4665, 1575, 255);
    m_recLook->setAutoFillBackground(true);
    m_recLook->setMouseTracking(true);

    QPalette letters;
    letters.setColor(QPalette::Window, kGrey);
    letters.setColor(QPalette::WindowText, Qt::white);
    for (int i = 0; i < 26; ++i) {
        auto* jmp = new QLabel(QString(QChar(65 + i)), area);
        jmp->setObjectName(QStringLiteral("Jmp%1").arg(i));
        jmp->setProperty("Index", i);
        place(jmp, 840 + 240 * i, 5040, 255, 255);
        jmp->setPalette(letters);
        jmp->setAutoFillBackground(true);
        jmp->setFrameShape(QFrame::Box);
        jmp->setAlignment(Qt::AlignCenter);
        jmp->setFont(sansSerif(9.75, true));
        jmp->setMouseTracking(true);
        m_jmp[i] = jmp;
    }

    // Every control reports mouse moves (help line), the letters their
    // presses, the keyword box its keys and double clicks.
    for (QWidget* w : area->findChildren<QWidget*>())
        w->installEventFilter(this);
    area->installEventFilter(this);
}

void FrmEdit::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFont(QApplication::font());
    struct Item {
        const char* name;
        const char* text;
    };
    struct Menu {
        const char* name;
        const char* text;
        std::initializer_list<Item> items;
    };
    const Menu menus[] = {
        {"mpeople",
         "&Edit",
         {{"mnuadd", "&Add a new person"},
          {"mdel", "&Remove this person"},
          {"mfindme", "&Search for people"}}},
        {"mdata", "&Data", {{"mimport", "&Import Data"}, {"mexport", "&Export Data"}}},
        {"mpoptions", "&Options", {{"mchdef", "Change &Default printer"}, {"mconfig", "&Configure Tolva"}}},
        {"mprreps", "&Print", {{"prninfo", "Print &Summary of this person"}, {"mprnenv", "Print &Envelope"}}},
        {"mrep",
         "&Reports",
         {{"mprefs", "Print list of &best referrals"},
          {"mlabs", "Print &Avery 5160 labels"},
          {"mprntele", "Print &telephone list"}}},
        {"minfo", "&Info", {{"mchaddr", "&Change Return address"}, {"mabout", "&About Corvel"}}},
    };
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(m.text));
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        for (const Item& i : m.items) {
            QAction* a = menu->addAction(QString::fromLatin1(i.text));
            a->setObjectName(QString::fromLatin1(i.name));
        }
    }
}

QAction* FrmEdit::menuItem(const QString& name) const {
    for (QAction* a : menuBar()->findChildren<QAction*>())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

template <class F> void FrmEdit::guarded(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        prompter().message(messageForUser(e, m_app.databasePath()));
    }
}

void FrmEdit::connectControls() {
    connect(m_picture[4], &PictureButton::clicked, this, [this] { guarded([this] { AddPerson(); }); });
    connect(m_picture[1], &PictureButton::clicked, this, [this] { showNotAvailable(); });
    connect(m_picture[2], &PictureButton::clicked, this, [this] { guarded([this] { GoPrev(); }); });
    connect(m_picture[3], &PictureButton::clicked, this, [this] { guarded([this] { GoNext(); }); });
    connect(m_picture[5], &PictureButton::clicked, this, [this] { guarded([this] { Picture5_Click(); }); });
    connect(m_picture[6], &PictureButton::clicked, this, [this] { guarded([this] { ExitEdit(); }); });
    connect(findChild<QPushButton*>(QStringLiteral("Command1")), &QPushButton::clicked, this,
            [this] { guarded([this] { Command1_Click(); }); });

    connect(menuItem(QStringLiteral("mnuadd")), &QAction::triggered, this,
            [this] { guarded([this] { AddPerson(); }); });
    connect(menuItem(QStringLiteral("mdel")), &QAction::triggered, this,
            [this] { guarded([this] { DelPerson(); }); });
    connect(menuItem(QStringLiteral("mfindme")), &QAction::triggered, this, [this] {
        guarded([this] {
            if (m_app.showFindWindow)
                m_app.showFindWindow();
            else
                showNotAvailable();
        });
    });
    for (const char* later : {"mimport", "mexport", "mchdef", "mconfig", "prninfo", "mprnenv", "mprefs",
                              "mlabs", "mprntele", "mchaddr", "mabout"})
        connect(menuItem(QString::fromLatin1(later)), &QAction::triggered, this,
                [this] { showNotAvailable(); });

    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { guarded([&] { onFocusChanged(old, now); }); });
}

void FrmEdit::showNotAvailable() {
    prompter().message(QStringLiteral("This command is not available yet."));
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
    const QString path = m_app.databasePath();
    m_data1->setDatabaseName(path);
    m_data1->setRecordSource(QStringLiteral("DATA"));
    m_data1->refresh();
    m_dbCombo1->setDatabase(&m_data1->database());
    m_dbCombo1->showValue(m_data1->recordset().bof() || m_data1->recordset().eof()
                              ? QVariant()
                              : m_data1->recordset().value(QStringLiteral("REFERRED")));

    m_state = WindowState{};
    m_state.CurrentGroup = QStringLiteral("*");
    m_state.TotalCount = CountPeople(path);
    m_state.GroupCount = m_state.TotalCount;
    m_state.CurrentPosition = m_data1->recordset().absolutePosition();
    HlpRedo();
    setHeightTwips(kShortHeight);
    m_app.DataMoveInProgress = false;
}

void FrmEdit::Activate() {
    guarded([this] {
        db::Recordset& rs = m_data1->recordset();
        if (rs.bof() && rs.eof() && rs.editMode() != db::EditMode::AddNew)
            m_data1->addNew();
        if (m_app.PendingFindId >= 0) {
            const int id = m_app.PendingFindId;
            const QString text = m_app.PendingFindText;
            // Used once, even when the hand-over fails half-way.
            m_app.PendingFindId = -1;
            reTOLVA(QStringLiteral("*") + text + QStringLiteral("*"));
            m_tolvaBox->setText(text);
            m_data1->findFirst(QStringLiteral("[ID] = ") + QString::number(id));
            // The person found is current: the position display follows it.
            NextPrevCheck();
        }
        HlpRedo();
    });
}

bool FrmEdit::AskYesNo(const QString& prompt, const QString& title) {
    return prompter().askYesNo(prompt, title);
}

bool FrmEdit::commitForExit() {
    if (m_text[2]->text().isEmpty())
        return true;
    try {
        m_data1->UpdateRecord();
        return true;
    } catch (const Error& e) {
        // Ending now would lose what was typed: tell the user and stay.
        prompter().message(messageForUser(e, m_app.databasePath()));
        return false;
    }
}

void FrmEdit::ExitEdit() {
    WaitCursor wait;
    if (!commitForExit())
        return;
    m_closing = true;
    close();
    m_app.endProgram();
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
            guarded([&] { JumpToLetter(index); });
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == m_tolvaBox) {
            guarded([&] { TolvaBox_DblClick(); });
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (watched == m_tolvaBox) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            guarded([&] { TolvaBox_KeyDown(key); });
            // A key that took the focus elsewhere was used up by it.
            if (!m_tolvaBox->hasFocus())
                return true;
        }
        break;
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
    if (left)
        boxLeft(left);
    if (entered == m_tolvaBox)
        TolvaBox_GotFocus();
}

} // namespace tolva
