/*
 * Builds the window that edits the two printer offsets and lets them be tried on paper first. The
 * spin boxes hold the only copy of the values being edited: the test button passes their current
 * contents to the caller's function, and OK sends them out through accepted. Nothing is stored
 * here, so closing the window any other way simply drops them.
 */
#include "print/ui/frmalign.h"

#include "base/ui/staysopen.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva::print {

namespace {
// The range and decimals must be set before the value, because setValue clamps and rounds by the
// settings in force. Under Qt's default minimum of 0, a stored -2.5 would show as 0.0; here it
// stays, while 12 becomes 10.0.
QDoubleSpinBox* offsetBox(QWidget* parent, const QString& name, double value) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(-10.0, 10.0);
    box->setSingleStep(0.1);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}
} // namespace

FrmAlign::FrmAlign(double alignX, double alignY, std::function<void(double, double)> printSheet,
                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("frmAlign"));
    setWindowTitle(QStringLiteral("Printer alignment"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // Modal to the whole program: minimised, it would leave nothing to click.
    staysOpen(*this);
    // Qt can end the program when the last window with this attribute closes; this window does not
    // count for that.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    auto* hint =
        new QLabel(QStringLiteral("Print the test sheet and hold it against a sheet of Avery 5160 labels.\n"
                                  "Move the printout right or down with a positive offset, left or up with a "
                                  "negative one."),
                   this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* form = new QFormLayout;
    m_across = offsetBox(this, QStringLiteral("txtAcross"), alignX);
    m_down = offsetBox(this, QStringLiteral("txtDown"), alignY);
    form->addRow(QStringLiteral("&Horizontal offset:"), m_across);
    form->addRow(QStringLiteral("&Vertical offset:"), m_down);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    m_test = new QPushButton(QStringLiteral("Print &test sheet"), this);
    m_test->setObjectName(QStringLiteral("cmdTest"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(m_test);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // The lambda keeps its own printSheet, since the parameter is gone by the time of a click; it
    // must not be empty. this-> is needed because the constructor's parameters hide the methods of
    // the same names.
    connect(m_test, &QPushButton::clicked, this,
            [this, printSheet = std::move(printSheet)] { printSheet(this->alignX(), this->alignY()); });
    // Closed first, so whoever handles accepted finds the window already off the screen; the boxes
    // still hold their values.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        close();
        emit accepted(this->alignX(), this->alignY());
    });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

double FrmAlign::alignX() const {
    return m_across->value();
}
double FrmAlign::alignY() const {
    return m_down->value();
}

} // namespace tolva::print
