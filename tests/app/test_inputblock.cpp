// Typing during long work: keys and clicks that reach the main window while
// a printout, an export, an import or a data move runs wait in the window
// system's queue; once the work ends they must be dropped, not delivered to
// the person's box that has the focus.

#include "base/ui/inputblock.h"
#include "support/mainwindowrig.h"

#include <QAction>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

using namespace tolva;
using tolva::test::MainWindowRig;

namespace {

// Keys for the window that wait until events are next processed, as the
// keys typed while the program is busy wait in the window system's queue.
void queueKeys(QWindow* window, const QString& text) {
    for (const QChar c : text) {
        const int key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(window,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    }
}

} // namespace

class TestInputBlock : public QObject {
    Q_OBJECT
private slots:
    // The keys queued while a command of the menus ran are gone afterwards;
    // the person shown is stored unchanged by the next move.
    void keysTypedDuringLongWorkAreDropped_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fileName"); // answer to an input box, "" none
        QTest::newRow("export") << "mexport"
                                << "out.csv";
        QTest::newRow("import") << "mimport"
                                << "missing.csv";
        QTest::newRow("telephone list") << "mprntele"
                                        << "";
        QTest::newRow("labels") << "mlabs"
                                << "";
        QTest::newRow("summary") << "prninfo"
                                 << "";
        QTest::newRow("envelope") << "mprnenv"
                                  << "";
        QTest::newRow("best referrals") << "mprefs"
                                        << "";
    }
    void keysTypedDuringLongWorkAreDropped() {
        QFETCH(QString, command);
        QFETCH(QString, fileName);
        MainWindowRig s;
        s.people.add({{"LAST_NAME", "Adams"}, {"PREFIX", "Ms"}});
        s.people.add("Baker");
        const QList<QStringList> before = test::allRows(s.people.path());
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        test::focusOn(w.Text(3));
        if (!fileName.isEmpty())
            s.prompter.setNextInput(s.people.folder() + "/" + fileName);
        // The keys arrive while the command runs: queued before it starts,
        // as nothing reads the queue until it has ended.
        queueKeys(w.windowHandle(), "qq");
        w.menuItem(command)->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(w.Text(3)->text(), QString("Ms"));
        QTest::mouseClick(w.Picture(3), Qt::LeftButton);
        QCOMPARE(test::allRows(s.people.path()), before);
    }

    // Without work under way the same keys are typed as usual, and a dialog
    // the work opens takes its input.
    void keysOutsideTheWorkAreTyped() {
        MainWindowRig s;
        s.people.add({{"LAST_NAME", "Adams"}, {"PREFIX", "Ms"}});
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        test::focusOn(w.Text(3));
        w.Text(3)->end(false);
        queueKeys(w.windowHandle(), "qq");
        QCoreApplication::processEvents();
        QCOMPARE(w.Text(3)->text(), QString("Msqq"));
    }

    void blockDropsInputButNotPaintingOrTimers() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        FrmEdit& w = s.w();
        test::focusOn(w.Text(3));
        int timers = 0;
        {
            InputBlock block;
            QTimer::singleShot(0, [&] { ++timers; });
            queueKeys(w.windowHandle(), "zz");
            QTest::mouseClick(w.Picture(4), Qt::LeftButton); // Add, by a click
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QCOMPARE(timers, 1);
        }
        QCOMPARE(w.Text(3)->text(), QString());
        QCOMPARE(w.Data1().recordset().editMode(), db::EditMode::None);
    }
};

QTEST_MAIN(TestInputBlock)
#include "test_inputblock.moc"
