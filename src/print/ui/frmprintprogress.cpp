#include "print/ui/frmprintprogress.h"

#include "base/ui/staysopen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tolva::print {

FrmPrintProgress::FrmPrintProgress(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmPrintProgress"));
    setWindowTitle(QStringLiteral("P R I N T I N G"));
    // A title and nothing else: no close, minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    staysOpen(*this);
    setAttribute(Qt::WA_QuitOnClose, false);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("whatPRN"));
    m_count->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(13.5);
    m_count->setFont(font);
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("0000000 printed")) * 2);
    layout->addWidget(m_count);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setEnabled(false);
    });
    showCount(0);
    adjustSize();
    setFixedSize(size());
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
}

void FrmPrintProgress::showCount(int done) {
    m_count->setText(QString::number(done) + QStringLiteral(" printed"));
}

void FrmPrintProgress::closeEvent(QCloseEvent* e) {
    // Left by Cancel or by the end of the printout only.
    e->ignore();
}

namespace {
// The active window; right after a message box has closed there may be
// none for a moment, and then the one plain window on the screen is it.
QWidget* askingWindow() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* only = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() != Qt::Window)
            continue;
        if (only)
            return nullptr;
        only = w;
    }
    return only;
}
} // namespace

PrintProgress::PrintProgress(PrintDevice& device) : m_device(device) {
    m_clock.start();
    m_device.setProgress([this](int done) { step(done); });
}

PrintProgress::~PrintProgress() {
    m_device.setProgress({});
    m_device.setProgressShown(false);
}

void PrintProgress::step(int done) {
    const qint64 now = m_clock.elapsed();
    if (now - m_lastRefresh < refreshMs)
        return;
    m_lastRefresh = now;
    if (!m_window) {
        if (now < showAfterMs)
            return;
        m_window = std::make_unique<FrmPrintProgress>();
        // Kept with the window the printout was asked from, which it blocks.
        keepWith(*m_window, askingWindow());
        m_window->showCount(done);
        m_window->show();
        m_device.setProgressShown(true);
        if (onShown)
            onShown(*m_window);
    }
    m_window->showCount(done);
    // Everything runs, input included: the window is modal, so what the
    // user does reaches only its Cancel button, while the main window and
    // any window above it repaint.
    QCoreApplication::processEvents();
    if (m_window->cancelled())
        throw PrintCancelled();
}

} // namespace tolva::print
