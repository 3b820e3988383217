#include "exchange/ui/frmimport.h"

#include "base/twips.h"
#include "base/ui/staysopen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace tolva::exchange {

namespace {
// The window's outer size is 4050 x 1140 twips; the client area is that
// less the borders and the title bar.
constexpr int kClientWidthTwips = 4050 - 2 * 60;
constexpr int kClientHeightTwips = 1140 - 390;
} // namespace

FrmImport::FrmImport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmIMPORT"));
    setWindowTitle(QStringLiteral("I M P O R T I N G    D A T A "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The main window is hidden meanwhile: minimised, this would leave none.
    staysOpen(*this);
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    setAttribute(Qt::WA_QuitOnClose, false);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    m_whatImp = new QLabel(this);
    m_whatImp->setObjectName(QStringLiteral("whatIMP"));
    m_whatImp->setGeometry(twipsToPixels(135), twipsToPixels(315), twipsToPixels(3840), twipsToPixels(420));
    m_whatImp->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(13.5);
    m_whatImp->setFont(font);
    m_whatImp->setBackgroundRole(QPalette::Base);
    m_whatImp->setForegroundRole(QPalette::Text);
    m_whatImp->setAutoFillBackground(true);

    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - twipsToPixels(4050)) / 2, g.y() + (g.height() - twipsToPixels(1140)) / 2);
    }
}

void FrmImport::showProgress(const QString& text) {
    m_whatImp->setText(text);
    m_whatImp->repaint();
    // Lets the window system map and expose the window, without running
    // anything the user clicks or types meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FrmImport::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace tolva::exchange
