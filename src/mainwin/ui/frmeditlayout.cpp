// The main window's controls and menus, laid out in twips.

#include "mainwin/ui/frmeditlayout.h"
#include "base/ui/onelinetext.h"
#include "editing/ui/referralbox.h"
#include "mainwin/ui/boundboxes.h"
#include "mainwin/ui/frmedit.h"
#include "mainwin/ui/picturebutton.h"
#include "roster/helphints.h"
#include "store/personfields.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tolva {
namespace {

using mainwindow::place;
using mainwindow::sansSerif;

// Background of the A to Z letter labels, whose text is white.
const QColor kGrey(0x80, 0x80, 0x80);

// Where the box of each single-line field sits, in tab order; the box's
// name comes with its field (store/personfields.h).
struct BoxSpec {
    // Selects everything else about the box: its object name, its slot in m_text and the record
    // column it is bound to.
    people::Field field;
    int left, top, width, height;
};

// Fourteen of the person's fields. REFERRED, NOTES and ID are absent because buildControls gives
// each of them a control of another kind. Moving a row changes the tab order but not a box's name
// or slot, which come from the field.
constexpr BoxSpec kBoxes[] = {
    {people::PREFIX, 135, 240, 615, 285},        {people::FIRST_NAME, 840, 240, 1575, 285},
    {people::LAST_NAME, 2520, 240, 1575, 285},   {people::SUFFIX, 4200, 240, 615, 285},
    {people::TITLE, 5160, 240, 2055, 285},       {people::COMPANY, 135, 780, 4695, 285},
    {people::ADDR, 120, 1320, 3975, 285},        {people::CITY, 135, 1680, 2055, 285},
    {people::STATE, 2400, 1680, 375, 285},       {people::ZIP, 2880, 1680, 1215, 285},
    {people::PHONE, 5640, 720, 1455, 285},       {people::FAX_PHONE, 5640, 1080, 1455, 285},
    {people::HOME_PHONE, 5640, 1440, 1455, 285}, {people::E_MAIL, 4920, 1800, 2295, 285},
};

// Text1 .. Text14: the number in the box's name.
int boxNumber(people::Field f) {
    // Drops the four characters of "Text" and reads the rest, so "Text12" gives 12. The result
    // indexes m_text, which has 15 slots, so it must stay within 1 to 14; a name without a number
    // would give 0, the slot left empty.
    return QString::fromLatin1(people::personField(f).box).mid(4).toInt();
}

struct LabelSpec {
    const char* name;
    const char* caption;
    int left, top, width, height;
    // True makes the label paint its own background instead of letting the window show through.
    bool opaque;
};

// Labels are created before the boxes, so Qt stacks the boxes above them where they overlap.
// Label9 spans 2160 to 2415, while the city box ends at 2190 and the state box starts at 2400:
// both boxes cover its edges.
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
    // Becomes both the name ("Picture4") and the index in m_picture. connectControls picks each
    // button's action by this number, so a changed number changes what the button does, and every
    // number from 1 to 6 must be present.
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

// Must run before connectControls, which uses the stored pointers and finds Command1 by name. The
// controls belong to the central widget through Qt's parent ownership; the members only point at
// them.
void FrmEdit::buildControls() {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("frmEditArea"));
    // Without tracking, Qt reports mouse moves only while a button is held, and the help line
    // would not follow the pointer. The controls below set it for the same reason.
    area->setMouseTracking(true);
    // controlOf recognises a control by its being a direct child of this widget, so a named
    // control put inside another container would be taken for that container.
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
        // The name is more than a label: boxLeft looks up the rule for leaving a box by it, and
        // the help line looks up its hint.
        box->setObjectName(QString::fromLatin1(people::personField(b.field).box));
        place(box, b.left, b.top, b.width, b.height);
        box->setMouseTracking(true);
        // A title longer than its field would be refused when the row is
        // written, and the title box has no rule that cuts it on leaving.
        const int limit = b.field == people::TITLE ? people::personField(people::TITLE).width : -1;
        box->setValidator(new OneLineText(box, limit));
        m_text[boxNumber(b.field)] = box;
        bind(Data1(), box, people::fieldName(b.field));
        if (previous)
            setTabOrder(previous, box);
        // After the loop this still points at the last box of the table, the e-mail box, from
        // which the tab chain goes on to the referral box.
        previous = box;
    }

    m_dbCombo1 = new ReferralBox(area);
    m_dbCombo1->setObjectName(QStringLiteral("DBCombo1"));
    place(m_dbCombo1, 1290, 2160, 5895, 315);
    // The referral box is itself a BoundControl, so it is bound directly, not through the free
    // bind function that takes the plain Qt boxes.
    Data1().bind(static_cast<BoundControl*>(m_dbCombo1), people::fieldName(people::REFERRED));
    setTabOrder(previous, m_dbCombo1);

    m_text15 = new QPlainTextEdit(area);
    m_text15->setObjectName(QStringLiteral("Text15"));
    place(m_text15, 120, 2640, 7095, 975);
    m_text15->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the keyword box instead of typing a tab character into the notes.
    m_text15->setTabChangesFocus(true);
    m_text15->setMouseTracking(true);
    // The text area's mouse events arrive at its viewport, not at the box, so it needs tracking of
    // its own. controlOf climbs from the viewport back to Text15.
    m_text15->viewport()->setMouseTracking(true);
    bind(Data1(), m_text15, people::fieldName(people::NOTES));
    setTabOrder(m_dbCombo1, m_text15);

    m_idTxt = new QLineEdit(area);
    m_idTxt->setObjectName(QStringLiteral("IDtxt"));
    place(m_idTxt, 1440, 480, 180, 285);
    m_idTxt->setReadOnly(true);
    m_idTxt->setFocusPolicy(Qt::NoFocus);
    // Holds the ID out of the user's reach. Its place overlaps the lower edge of the first-name
    // box, so it would cover part of that box if shown.
    m_idTxt->hide();
    bindDisplayOnly(Data1(), m_idTxt, people::fieldName(people::ID));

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

    // Shows "<all>" until it is first entered; TolvaBox_GotFocus then empties it.
    m_tolvaBox = new QLineEdit(QStringLiteral("<all>"), area);
    m_tolvaBox->setObjectName(QStringLiteral("TolvaBox"));
    // The keyword row gives the position box room for the figures of a
    // million people ("973874/974227 (1000000)"): the keyword box is 600
    // twips narrower than it was drawn, the "<all>" button moves left with
    // it, and the position box runs from there to the window's edge.
    place(m_tolvaBox, 2760, 4665, 1560, 285);
    m_tolvaBox->setAlignment(Qt::AlignCenter);
    m_tolvaBox->setValidator(new OneLineText(m_tolvaBox));
    m_tolvaBox->setMouseTracking(true);
    setTabOrder(m_text15, m_tolvaBox);

    auto* command1 = new QPushButton(QStringLiteral("<all>"), area);
    command1->setObjectName(QStringLiteral("Command1"));
    // The row from left to right: the keyword box ends at 4320, this button runs from 4335 to
    // 4950, and the position box from 5040 to 7245. Widening one means moving its neighbours.
    place(command1, 4335, 4680, 615, 255);
    command1->setFont(sansSerif(8.25, false));
    command1->setAutoDefault(false);
    setTabOrder(m_tolvaBox, command1);

    m_recLook = new QLabel(area);
    m_recLook->setObjectName(QStringLiteral("RecLook"));
    place(m_recLook, 5040, 4665, 2205, 255);
    m_recLook->setAutoFillBackground(true);
    m_recLook->setMouseTracking(true);

    QPalette letters;
    letters.setColor(QPalette::Window, kGrey);
    letters.setColor(QPalette::WindowText, Qt::white);
    for (int i = 0; i < 26; ++i) {
        // 65 is the code of "A", so i = 0 gives "A" and i = 25 gives "Z".
        auto* jmp = new QLabel(QString(QChar(65 + i)), area);
        jmp->setObjectName(QStringLiteral("Jmp%1").arg(i));
        // eventFilter reads this number on a mouse press and hands it to jumpToLetter.
        jmp->setProperty("Index", i);
        // Each label is 255 wide but only 240 from the next, so neighbouring frames overlap by 15
        // twips. The last one starts at 6840 and ends at 7095.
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
    // findChildren returns the descendants but not the area itself, so the area gets its own
    // filter. This step stays last: a control created after it would report no events to the
    // window.
    area->installEventFilter(this);
}

// Must run before connectControls, which looks the items up by the object names set here.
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
        // Only refers to its items. They live as long as the local array menus, so a Menu must not
        // be kept beyond this function.
        std::initializer_list<Item> items;
    };
    // A new item also needs a connection in connectControls, by adding its name to the command
    // list there or connecting it separately; otherwise choosing it does nothing.
    const Menu menus[] = {
        {"mpeople",
         "&Edit",
         {{"mnuadd", "&Add a new person"},
          {"mdel", "&Remove this person"},
          {"mfindme", "&Search for people"}}},
        {"mdata", "&Data", {{"mimport", "&Import Data"}, {"mexport", "&Export Data"}}},
        {"mpoptions",
         "&Options",
         {{"mchdef", "Change &Default printer"},
          {"mconfig", "&Configure Tolva"},
          {"malign", "Printer &alignment..."},
          {"msync", "Address book &sync..."}}},
        {"mprreps", "&Print", {{"prninfo", "Print &Summary of this person"}, {"mprnenv", "Print &Envelope"}}},
        {"mrep",
         "&Reports",
         {{"mprefs", "Print list of &best referrals"},
          {"mlabs", "Print &Avery 5160 labels"},
          {"mprntele", "Print &telephone list"},
          {"mprefsall", "Print list of best referrals (&indirect too)"},
          {"mtree", "Referral &tree of this person"}}},
        {"minfo", "&Info", {{"mchaddr", "&Change Return address"}, {"mabout", "&About Corvel"}}},
    };
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(m.text));
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        for (const Item& i : m.items) {
            QAction* a = menu->addAction(QString::fromLatin1(i.text));
            a->setObjectName(QString::fromLatin1(i.name));
            // Compares the characters; == would compare two pointers.
            if (qstrcmp(i.name, "mtree") == 0)
                a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        }
    }
    // The keys a desktop user reaches for; the captions stay as they are.
    menuItem(QStringLiteral("mnuadd"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    menuItem(QStringLiteral("mfindme"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
}

// Needs the controls in place, since it walks the central widget's children. Hints come first; the
// second loop fills only names still empty.
void FrmEdit::nameControlsForScreenReaders() {
    // A screen reader names a control by what the help line says of it.
    for (QWidget* w : centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const HelpLineAction action = helpLineActionFor(w->objectName());
        if (action.kind == HelpLineAction::Hint && !action.hint.isEmpty())
            w->setAccessibleName(action.hint);
    }
    // The e-mail box has no help text of its own.
    for (const people::PersonField& f : people::personFieldTable()) {
        // Null when no control carries the field's box name, hence the check. The fallback turns a
        // name such as FAX_PHONE into "person's fax phone".
        auto* box = findChild<QWidget*>(QString::fromLatin1(f.box));
        if (box && box->accessibleName().isEmpty())
            box->setAccessibleName(
                QStringLiteral("person's ") +
                QString::fromLatin1(f.name).toLower().replace(QLatin1Char('_'), QLatin1Char(' ')));
    }
}

} // namespace tolva
