#include "config/ui/frmflags.h"

#include "base/error.h"
#include "base/failuremessage.h"
#include "base/prompter.h"
#include "base/twips.h"
#include "base/ui/inputblock.h"
#include "base/ui/resources.h"
#include "base/ui/staysopen.h"
#include "config/drives.h"
#include "config/folders.h"
#include "config/ui/drivelist.h"
#include "config/ui/folderlist.h"
#include "config/ui/roundedframe.h"
#include "config/ui/wrappingbutton.h"
#include "store/engine/dbfile.h"
#include "store/peopledb.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

namespace tolva {
namespace {

constexpr int kWidthTwips = 4290;
constexpr int kHeightTwips = 3375;

QRect twipsRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

QFont fontOf(const QString& family, bool bold = false) {
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    f.setBold(bold);
    return f;
}

template <class W> W* place(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(twipsRect(left, top, width, height));
    return w;
}

// The widget of a top-level window of this program, if it is one.
QWidget* widgetOf(const QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

// Left-button press and release on the picture: a click.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            auto* w = static_cast<QWidget*>(watched);
            if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint()))
                m_onClick();
        }
        return false;
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

FrmFlags::FrmFlags(Settings& settings, QString programFolder, Hooks hooks, QString fallbackFolder,
                   QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_settings(settings), m_programFolder(std::move(programFolder)), m_hooks(std::move(hooks)),
      m_fallbackFolder(fallbackFolder.isEmpty() ? m_programFolder : std::move(fallbackFolder)) {
    initResources();
    setObjectName(QStringLiteral("frmflags"));
    // The main window is hidden while this one shows.
    staysOpen(*this);
    setWindowTitle(QStringLiteral("Configure Tolva"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(fontOf(QStringLiteral("MS Sans Serif")));
    // The client area holds the whole layout, the close picture included.
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    buildControls();
    connectControls();
    Load();
}

void FrmFlags::buildControls() {
    place(new RoundedFrame(this), "Shape2", 120, 0, 4095, 2535);
    place(new RoundedFrame(this), "Shape3", 120, 2640, 3255, 495);

    auto* label1 = place(new QLabel(QStringLiteral("Data file location on hard disk:"), this), "Label1", 240,
                         120, 3855, 255);
    label1->setAlignment(Qt::AlignCenter);
    label1->setFont(fontOf(QStringLiteral("MS Sans Serif"), true));

    m_drive1 = place(new DriveList(this), "Drive1", 255, 345, 1575, 315);
    m_dir1 = place(new FolderList(this), "Dir1", 1935, 360, 2175, 1605);
    m_command1 = place(
        new WrappingButton(QStringLiteral("Change the location of data file to the path shown below"), this),
        "Command1", 240, 720, 1575, 1215);
    m_command1->hide();
    m_fpath = place(new QLineEdit(this), "Fpath", 240, 2040, 3855, 315);
    m_fpath->setFont(fontOf(QStringLiteral("Arial")));

    m_check2 = place(new QCheckBox(QStringLiteral("Print return address on envelopes?"), this), "Check2", 360,
                     2760, 2895, 255);

    m_picture6 = place(new QLabel(this), "Picture6", 3600, 2760, 495, 495);
    m_picture6->setPixmap(QPixmap(QStringLiteral(":/pictures/close.png")));
    m_picture6->setAlignment(Qt::AlignCenter);
    m_picture6->setAutoFillBackground(true);
    QPalette grey = m_picture6->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    m_picture6->setPalette(grey);
}

void FrmFlags::connectControls() {
    connect(m_drive1, &DriveList::driveChanged, this, [this](const QString& drive) {
        m_dir1->setPath(drive);
        m_command1->show();
    });
    connect(m_dir1, &FolderList::pathChanged, this, [this](const QString& folder) {
        m_fpath->setText(folder);
        m_command1->show();
    });
    // A typed path can be used as well as a picked one.
    connect(m_fpath, &QLineEdit::textEdited, m_command1, &QWidget::show);
    connect(m_fpath, &QLineEdit::returnPressed, this, &FrmFlags::Fpath_Enter);
    connect(m_check2, &QCheckBox::clicked, this,
            [this](bool ticked) { m_settings.printReturnAddress = ticked ? 1 : 0; });
    connect(m_command1, &QPushButton::clicked, this, &FrmFlags::Command1_Click);
    m_picture6->installEventFilter(new ClickFilter(m_picture6, [this] { ExitArea(); }));

    // Activate is this window becoming active after another window of the
    // program, not coming back from a message box shown over it.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!window || window == windowHandle())
            return;
        const QWidget* other = widgetOf(window);
        m_activateOnNextActive = other && other->objectName().startsWith(QLatin1String("frm"));
    });
}

void FrmFlags::centre() {
    // move() places the frame of a window: it is the frame that is centred.
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        const QSize frame = frameGeometry().size();
        move(g.x() + (g.width() - frame.width()) / 2, g.y() + (g.height() - frame.height()) / 2);
    }
}

void FrmFlags::Load() {
    centre();
    m_check2->setChecked(std::abs(m_settings.printReturnAddress) != 0);

    // A data folder that cannot be shown gives way to the fallback folder.
    // An installed copy's program folder holds its settings, never its
    // data: the next start would build an empty file there.
    const auto fallBack = [this] {
        if (m_settings.dataFolder == m_fallbackFolder)
            return;
        prompter().message(
            QStringLiteral("The data folder ") + QDir::toNativeSeparators(m_settings.dataFolder) +
            QStringLiteral(" was not found.") + QLatin1Char('\r') + QStringLiteral("Tolva uses ") +
            QDir::toNativeSeparators(m_fallbackFolder) + QLatin1Char('.'));
        m_settings.dataFolder = m_fallbackFolder;
    };
    if (!m_drive1->setDrive(driveOf(m_settings.dataFolder))) {
        fallBack();
        m_drive1->setDrive(driveOf(m_settings.dataFolder));
    }
    if (!m_dir1->setPath(m_settings.dataFolder)) {
        fallBack();
        m_dir1->setPath(m_settings.dataFolder);
    }
    m_fpath->setText(m_settings.dataFolder);
}

void FrmFlags::Activate() {
    m_command1->hide();
}

void FrmFlags::showFolder(const QString& folder) {
    m_drive1->setDrive(driveOf(folder));
    m_dir1->setPath(folder);
    m_fpath->setText(folder);
}

void FrmFlags::bringToFront() {
    raise();
    activateWindow();
}

void FrmFlags::Command1_Click() {
    const auto save = [this](const Settings& s) {
        SaveSettings(s, m_programFolder);
        // The renamed settings file must be on the disk before the old
        // folder's data file is unlinked.
        db::syncFolderOf(m_programFolder + QLatin1Char('/') + kSettingsFileName);
    };
    const DataMoveHooks hooks{m_hooks.closeFindWindow,    m_hooks.closeMainWindow, m_hooks.loadMainWindow,
                              [this] { bringToFront(); }, m_hooks.claimFolder,     save,
                              m_hooks.releaseFolder,      m_hooks.savePendingEdit};
    try {
        const InputBlock block; // what is typed during the move is dropped
        LockMove(typedPath(m_fpath->text(), m_dir1->path()), m_settings, hooks);
    } catch (const Error& e) {
        // The main window could not be loaded again; closing this window
        // tries once more.
        prompter().message(
            failureMessage(e, UserAction::DataMove, people::databasePath(m_settings.dataFolder)));
    }
    showFolder(m_settings.dataFolder);
    // The windows the move closed and loaded are no reason to hide the
    // button when this window is active again.
    m_activateOnNextActive = false;
}

void FrmFlags::Fpath_Enter() {
    const QFileInfo typed(typedPath(m_fpath->text(), m_dir1->path()));
    if (typed.isDir())
        showFolder(QDir::cleanPath(typed.absoluteFilePath()));
}

void FrmFlags::ExitArea() {
    close();
}

bool FrmFlags::event(QEvent* e) {
    if (!m_centredOnFrame && isVisible() &&
        (e->type() == QEvent::Move || e->type() == QEvent::Show || e->type() == QEvent::WindowActivate) &&
        frameGeometry().size() != size()) {
        m_centredOnFrame = true;
        centre();
    }
    if (e->type() == QEvent::WindowActivate) {
        if (m_activateOnNextActive)
            Activate();
        m_activateOnNextActive = false;
    }
    return QWidget::event(e);
}

void FrmFlags::closeEvent(QCloseEvent* e) {
    e->accept();
    if (m_exiting)
        return;
    m_exiting = true;
    try {
        WaitCursor wait;
        SaveSettings(m_settings, m_programFolder);
    } catch (const Error& err) {
        prompter().message(err.message());
    }
    if (m_hooks.showMainWindow)
        m_hooks.showMainWindow();
    emit unloaded();
}

} // namespace tolva
