#include "store/ui/splashwindow.h"

#include "base/error.h"
#include "base/maker.h"
#include "base/prompter.h"
#include "base/twips.h"
#include "base/ui/resources.h"
#include "store/latebackup.h"
#include "store/startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace tolva {
namespace {

constexpr int kWidthTwips = 5775;
constexpr int kHeightTwips = 3900;
constexpr int kBackupPollMs = 50;

QFont sansSerif(double points) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

QRect twipsRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

} // namespace

// Draws Shape1, the frame of the bar, and Prog1, the bar itself: a thick
// light-grey line whose right end moves.
class SplashCanvas : public QWidget {
public:
    static constexpr int kBarWidth = 12; // pixels
    explicit SplashCanvas(QWidget* parent) : QWidget(parent) {}
    int x2 = 255;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        p.setBrush(Qt::NoBrush);
        const QRect frame = twipsRect(120, 3600, 5535, 255);
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        // The line runs from 3720 to 3735 twips down, one pixel: drawn as
        // given, its thick stroke would step down a pixel along the bar.
        // The bar is level, centred between the two.
        p.setClipRect(frame.adjusted(1, 1, -1, -1));
        const int middle = (twipsToPixels(3720) + twipsToPixels(3735) + 1) / 2;
        const int left = twipsToPixels(240);
        p.fillRect(QRect(left, middle - kBarWidth / 2, twipsToPixels(x2) - left, kBarWidth),
                   QColor(0xC0, 0xC0, 0xC0));
    }
};

SplashWindow::SplashWindow(AppState& app, StartupWindows* windows, QWidget* parent)
    : QWidget(parent), m_app(app), m_windows(windows) {
    initResources();
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Another Fine Corvel Software Creation"));
    // A fixed dialog without minimise, maximise or control menu, kept out of
    // the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The client area holds the whole layout, the bar at its foot included.
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    setAttribute(Qt::WA_QuitOnClose, false);

    m_canvas = new SplashCanvas(this);
    m_canvas->setObjectName(QStringLiteral("Shape1"));
    m_canvas->setGeometry(rect());

    auto* title = new QLabel(maker::kProduct, this);
    title->setObjectName(QStringLiteral("Label1"));
    title->setGeometry(twipsRect(1080, 240, 2895, 615));
    title->setFont(sansSerif(24));

    const QString lines[] = {maker::kStreet,    maker::kSuite, maker::kCity,
                             maker::kTelephone, maker::kEmail, maker::kWeb};
    const int tops[] = {960, 1200, 1440, 2160, 2760, 3360};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(lines[i], this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 2));
        label->setGeometry(twipsRect(1080, tops[i], 2895, 255));
        label->setFont(sansSerif(8.25));
    }

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(twipsRect(3240, 1680, 1935, 1095));
    picture->setPixmap(QPixmap(QStringLiteral(":/pictures/splash.png")));
    picture->setAlignment(Qt::AlignCenter);

    m_canvas->lower();

    // Load event: wait cursor, centred, painted.
    prompter().setWaitCursor(true);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
}

SplashWindow::~SplashWindow() {
    // The program is ending: it does not wait for a backup still being copied.
    if (m_lateBackup)
        m_lateBackup->finishOrGiveUp();
    if (!m_started)
        prompter().setWaitCursor(false);
}

void SplashWindow::RefBar(int per) {
    m_seen << per;
    m_canvas->x2 = per * 5280 / 100 + 240;
    // The start-up holds the only thread: paint now, not when the event loop
    // gets round to it.
    m_canvas->repaint();
}

int SplashWindow::barEndTwips() const {
    return m_canvas->x2;
}

bool SplashWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && !m_started)
        StartUP();
    return QWidget::event(e);
}

void SplashWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A desktop that never activates the window must not leave the program
    // hanging on its splash.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_started)
                StartUP();
        },
        Qt::QueuedConnection);
}

void SplashWindow::StartUP() {
    if (m_started)
        return;
    m_started = true;
    // The wait cursor set at load is the one StartUP's end restores.
    struct RestoreCursor {
        ~RestoreCursor() { prompter().setWaitCursor(false); }
    } restore;
    try {
        runStartup();
    } catch (const Error& e) {
        prompter().message(e.message());
        closeBySequence();
        m_app.endProgram();
    }
}

void SplashWindow::paintBeforeStartup() {
    // The window can become active before the display has shown it. From
    // here on the start-up holds the only thread, so unless the window has
    // been drawn once now, it stays an empty frame until the main window
    // shows (seconds, on a large database).
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    repaint();
}

void SplashWindow::runStartup() {
    WaitCursor wait;
    paintBeforeStartup();
    StartupSequence sequence(m_app.programFolder,
                             {[this](int per) { RefBar(per); }, [] { QCoreApplication::processEvents(); }});
    sequence.setDefaultDataFolder(m_app.defaultDataFolder);
    sequence.setBackupAfterWindow(true);
    std::optional<Settings> settings = sequence.run();
    m_folderLock = sequence.takeFolderLock();
    m_lateBackup = sequence.takeLateBackup();
    if (!settings) {
        closeBySequence();
        m_app.endProgram();
        return;
    }
    m_app.settings = *settings;

    if (m_windows)
        m_windows->loadMainWindow();
    QCoreApplication::processEvents();
    RefBar(85);

    if (m_windows)
        m_windows->loadFindWindow();
    RefBar(90);
    QCoreApplication::processEvents();
    RefBar(95);

    if (m_windows)
        m_windows->loadConfigureWindow();
    RefBar(100);

    m_app.PendingFindId = -1;
    m_app.PendingFindText.clear();

    if (m_windows)
        m_windows->showMainWindow();
    closeBySequence();
    if (m_lateBackup)
        m_lateBackup->begin();
    finishBackupWhenReady();
}

void SplashWindow::finishBackupWhenReady() {
    if (!m_lateBackup || m_lateBackup->finished())
        return;
    if (!m_lateBackup->ready()) {
        // The copy's check is still running on its thread: look again soon,
        // never holding up the window.
        QTimer::singleShot(kBackupPollMs, this, [this] { finishBackupWhenReady(); });
        return;
    }
    m_lateBackup->finish();
}

void SplashWindow::finishLateBackup() {
    if (m_lateBackup)
        m_lateBackup->finish();
}

void SplashWindow::releaseFolderLock() {
    // The backup is the folder's: it is finished, or a copy still under way
    // given up, while the folder is held. Neither the system's end nor a
    // move of the data waits for a backup of the old state.
    if (m_lateBackup)
        m_lateBackup->finishOrGiveUp();
    m_folderLock.reset();
}

void SplashWindow::closeBySequence() {
    m_closeAllowed = true;
    close();
}

void SplashWindow::closeEvent(QCloseEvent* e) {
    // The splash has no control menu, but a window manager may still offer a
    // close button. Closing it before the main window shows would leave the
    // program running with no window at all.
    if (m_closeAllowed)
        e->accept();
    else
        e->ignore();
}

} // namespace tolva
