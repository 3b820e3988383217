/*
 * Checks the prompter on real Qt dialogs: texts, titles, default button, echo mode, width, and
 * what each way of closing returns. A prompter call blocks until its dialog closes, so a test
 * first schedules a callback, then makes the call; the callback runs inside the dialog's event
 * loop, copies what it sees into the test's locals and ends the dialog. The comparisons follow
 * once the call has returned. The last test needs no dialog and follows the application's override
 * cursor.
 */
#include "base/ui/qtprompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tolva;

namespace {

// Runs look(dialog) on the next modal dialog once it shows, then closes it.
void whenDialogShows(const std::function<void(QDialog*)>& look) {
    // The zero timer fires only when events are next processed, which is inside the prompter's
    // call, so this must be called before it. `look` is copied because this function returns
    // first; the locals it refers to live on in the blocked test. `look` has to end the dialog
    // itself, or the prompter's call would not return.
    QTimer::singleShot(0, [look] {
        QDialog* dialog = nullptr;
        // Polls until a modal dialog is active. On a timeout `look` is skipped, as it would be
        // given a null pointer.
        const bool shown = QTest::qWaitFor([&] {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        if (shown)
            look(dialog);
    });
}

} // namespace

class TestQtPrompter : public QObject {
    Q_OBJECT
private slots:
    void messageShowsLinesAndTheProgramTitle() {
        QtPrompter prompter;
        QString text, title;
        whenDialogShows([&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            text = box->text();
            title = box->windowTitle();
            box->accept();
        });
        // The program parts lines with \r; the message box must receive \n in its place.
        prompter.message("Data file missing or damaged\rAbout to restore from auto-backup");
        QCOMPARE(text, QString("Data file missing or damaged\nAbout to restore from auto-backup"));
        QCOMPARE(title, QString("Tolva"));
    }

    void askYesNo_data() {
        // 0 is free to mean Enter because Yes and No both have values other than zero.
        QTest::addColumn<int>("press"); // QMessageBox::StandardButton, or 0 for Enter
        QTest::addColumn<bool>("answer");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
        QTest::newRow("Enter takes the default, No") << 0 << false;
    }
    void askYesNo() {
        QFETCH(int, press);
        QtPrompter prompter;
        // These start with values the checks below reject, so a callback that never ran cannot
        // pass unnoticed.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        bool noIsDefault = false;
        whenDialogShows([&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            icon = box->icon();
            title = box->windowTitle();
            // Together with the Enter row this shows that a hasty Return does not delete anyone.
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            if (press)
                box->button(QMessageBox::StandardButton(press))->click();
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        // QTEST compares the returned answer with the "answer" column of the current row.
        QTEST(prompter.askYesNo("Delete Anna?", "delete person"), "answer");
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(title, QString("delete person"));
        QVERIFY(noIsDefault);
    }

    void inputBox_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");
        QTest::newRow("OK with text") << true << "report.csv";
        QTest::newRow("Cancel") << false << "ignored";
    }
    void inputBox() {
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QtPrompter prompter;
        // A start value that is not empty, so the check for an empty box fails if the dialog was
        // never looked at.
        QString startText = "<unset>";
        whenDialogShows([&](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            startText = input->textValue();
            // The text is set before cancelling too: Cancel must give no value at all, even with
            // something typed.
            input->setTextValue(typed);
            accept ? input->accept() : input->reject();
        });
        const std::optional<QString> answer = prompter.inputBox("Enter file name\rfor export", "Tolva");
        QVERIFY(startText.isEmpty());
        QCOMPARE(answer.has_value(), accept);
        if (accept)
            QCOMPARE(*answer, typed);
    }

    // A password typed at a sync is not shown on the screen; an ordinary
    // input box shows what is typed.
    void passwordBoxHidesWhatIsTyped_data() {
        QTest::addColumn<bool>("secret");
        QTest::addColumn<int>("echo");
        QTest::newRow("input box") << false << int(QLineEdit::Normal);
        QTest::newRow("password box") << true << int(QLineEdit::Password);
    }
    void passwordBoxHidesWhatIsTyped() {
        QFETCH(bool, secret);
        QFETCH(int, echo);
        QtPrompter prompter;
        // -1 is no echo mode, so it matches neither row if the callback did not run.
        int shown = -1;
        whenDialogShows([&](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            shown = int(input->findChild<QLineEdit*>()->echoMode());
            input->setTextValue("secret");
            input->accept();
        });
        const std::optional<QString> answer = secret ? prompter.passwordBox("Password of alice:", "Sync")
                                                     : prompter.inputBox("Enter file name", "Tolva");
        QCOMPARE(shown, echo);
        // Hiding the letters must not change the result: both kinds of box return the typed text.
        QCOMPARE(answer.value_or(QString()), QString("secret"));
    }

    void inputBoxIsWideEnoughForItsTitle() {
        QtPrompter prompter;
        const QString title = "First line of address";
        int width = 0;
        int titleWidth = 0;
        whenDialogShows([&](QDialog* d) {
            // Measured in bold, which takes more room than the normal weight in most fonts, so the
            // title is not underestimated.
            QFont bold = d->font();
            bold.setBold(true);
            titleWidth = QFontMetrics(bold).horizontalAdvance(title);
            width = d->width();
            d->reject();
        });
        prompter.inputBox("Enter first line of address", title);
        // Asks for more than 100 pixels beyond the title; on failure both widths are printed.
        QVERIFY2(width > titleWidth + 100, qPrintable(QString("%1 vs %2").arg(width).arg(titleWidth)));
    }

    void waitCursorNests() {
        {
            QtPrompter prompter;
            {
                WaitCursor outer;
                QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
                { WaitCursor inner; }
                // After the inner one has ended the cursor must still be there; this is checked
                // first because the next line goes through the pointer.
                QVERIFY(QApplication::overrideCursor());
                QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            }
            QVERIFY(!QApplication::overrideCursor());
            // A prompter going away restores what it still holds.
            prompter.setWaitCursor(true);
        }
        QVERIFY(!QApplication::overrideCursor());
    }
};

// Supplies main() with a QApplication, which the dialogs need, and runs the private slots. The
// .moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestQtPrompter)
#include "test_qtprompter.moc"
