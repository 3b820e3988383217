#include "base/ui/qtprompter.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace tolva {
namespace {

constexpr int kTitleBarButtonsRoom = 160; // pixels: icon, buttons and margins

// A dialog asked under the wait cursor shows the normal pointer while it is
// open, so the user sees the program waits for them.
class ArrowWhileAsking {
public:
    ArrowWhileAsking() { QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); }
    ~ArrowWhileAsking() { QApplication::restoreOverrideCursor(); }
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;
};

} // namespace

QtPrompter::QtPrompter() {
    setPrompter(this);
}

QtPrompter::~QtPrompter() {
    while (m_waitDepth > 0)
        setWaitCursor(false);
    setPrompter(nullptr);
}

QString QtPrompter::shownText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void QtPrompter::message(const QString& text) {
    ArrowWhileAsking arrow;
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, shownText(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

bool QtPrompter::askYesNo(const QString& prompt, const QString& title) {
    ArrowWhileAsking arrow;
    QMessageBox box(QMessageBox::Question, title, shownText(prompt), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompter::inputBox(const QString& prompt, const QString& title) {
    return askForText(prompt, title, false);
}

std::optional<QString> QtPrompter::passwordBox(const QString& prompt, const QString& title) {
    return askForText(prompt, title, true);
}

std::optional<QString> QtPrompter::askForText(const QString& prompt, const QString& title, bool secret) {
    ArrowWhileAsking arrow;
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    if (secret)
        dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setLabelText(shownText(prompt));
    dialog.setTextValue(QString());
    // Sized to its prompt alone, the box clipped a longer title ("First
    // l...ddress"); leave room for the title and the title bar's buttons.
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    // The dialog's own layout overrides a minimum set on the dialog; the
    // entry field's width is what it keeps.
    if (auto* entry = dialog.findChild<QLineEdit*>())
        entry->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarButtonsRoom);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void QtPrompter::setWaitCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        ++m_waitDepth;
    } else if (m_waitDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_waitDepth;
    }
}

void QtPrompter::beep() {
    QApplication::beep();
}

} // namespace tolva
