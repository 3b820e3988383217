#include "print/ui/frmprinter.h"

#include "base/prompter.h"
#include "base/ui/staysopen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>

namespace tolva::print {

namespace {
// Sizes in twips, shown at 15 twips to the pixel.
constexpr int px(int twips) {
    return (twips + 7) / 15;
}
const QColor kLightCyan(128, 255, 255);

QFont sansSerif(double points) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}
} // namespace

FrmPrinter::FrmPrinter(PrintDevice& device, QList<Entry> extraEntries, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_device(device),
      m_extras(std::move(extraEntries)) {
    setObjectName(QStringLiteral("frmPrinter"));
    staysOpen(*this);
    setWindowTitle(QStringLiteral("Select Tolva Printer"));
    setFixedSize(px(3150), px(3090));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kLightCyan);
    setPalette(pal);
    setAutoFillBackground(true);

    m_label = new QLabel(QStringLiteral("Select Default Printer"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(0, -1, px(3060), px(375));
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setFont(sansSerif(9.75));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setGeometry(px(135), px(225), px(2865), px(2790));
    m_list->setFont(sansSerif(8.25));
    QPalette white = m_list->palette();
    white.setColor(QPalette::Base, Qt::white);
    m_list->setPalette(white);
    // A click or Enter on a name chooses it.
    const auto choose = [this](QListWidgetItem* item) { List1_Click(m_list->row(item)); };
    connect(m_list, &QListWidget::itemClicked, this, choose);
    connect(m_list, &QListWidget::itemActivated, this, choose);

    // Load: centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + s.width() / 2 - width() / 2, s.y() + s.height() / 2 - height() / 2);
    }
}

void FrmPrinter::openOver(QWidget* owner) {
    m_owner = owner;
    if (m_owner)
        m_owner->setEnabled(false);
    // Minimised with its owner and restored with it, so the disabled owner
    // never shows without the window that gives it back.
    keepWith(*this, m_owner);
    show();
    raise();
    activateWindow();
}

void FrmPrinter::loadLIST() {
    ListPrinters(m_table, m_device);
    m_list->clear();
    for (int i = 1; i <= m_table.PrinterCount; ++i)
        m_list->addItem(m_table.PrinterNames[size_t(i)]);
    for (const Entry& e : m_extras)
        m_list->addItem(e.first);
    // Arrow keys and Enter choose as well as the mouse.
    m_list->setCurrentRow(0);
    m_list->setFocus();
}

void FrmPrinter::List1_Click(int row) {
    if (row < 0)
        return;
    if (row < m_table.PrinterCount) {
        listCLICK(m_table, m_device, row + 1);
    } else if (row - m_table.PrinterCount < m_extras.size()) {
        m_extras[row - m_table.PrinterCount].second();
        prompter().beep();
    }
    hide();
    if (m_owner) {
        m_owner->setEnabled(true);
        m_owner->show();
        m_owner->raise();
        m_owner->activateWindow();
    }
    emit chosen();
}

bool FrmPrinter::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        loadLIST();
    return QWidget::event(e);
}

void FrmPrinter::closeEvent(QCloseEvent* e) {
    // Only a click on a name leaves the window.
    e->ignore();
}

} // namespace tolva::print
