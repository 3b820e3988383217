/*
 * Checks which activations of a window ActivationTracker reports. Each test tracks a window named
 * frmEdit, activates windows in turn and counts the activated signals. The first activation
 * counts, and so does a return from another window with an object name; a return from a message
 * box or an unnamed window does not.
 */
#include "mainwin/ui/activationtracker.h"
#include "support/windowtesting.h"

#include <QSignalSpy>

using namespace tolva;
using tolva::test::showActive;

class TestActivationTracker : public QObject {
    Q_OBJECT
private slots:
    void firstActivationCounts() {
        QWidget main;
        main.setObjectName("frmEdit");
        ActivationTracker tracker(&main);
        QSignalSpy spy(&tracker, &ActivationTracker::activated);
        QVERIFY(showActive(&main));
        QCOMPARE(spy.count(), 1);
    }

    void comingBackFromAnotherProgramWindowCounts() {
        QWidget main;
        main.setObjectName("frmEdit");
        QWidget find;
        find.setObjectName("frmFind");
        ActivationTracker tracker(&main);
        QSignalSpy spy(&tracker, &ActivationTracker::activated);
        QVERIFY(showActive(&main));
        QVERIFY(showActive(&find));
        find.hide();
        QVERIFY(showActive(&main));
        QCOMPARE(spy.count(), 2);
    }

    void messageBoxClosingOverItDoesNotCount() {
        QWidget main;
        main.setObjectName("frmEdit");
        ActivationTracker tracker(&main);
        QSignalSpy spy(&tracker, &ActivationTracker::activated);
        QVERIFY(showActive(&main));
        test::answerMessageBoxOver(&main, "hello");
        // The desktop gives the activation back to the window under the box.
        main.activateWindow();
        // The activation arrives through the event loop. Without this wait the count could be read
        // before a wrong second signal came in.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QCOMPARE(spy.count(), 1);
        // A program window afterwards still counts.
        QWidget configure;
        // The name makes this a program window, so the box closed earlier must not suppress the
        // next return.
        configure.setObjectName("frmflags");
        QVERIFY(showActive(&configure));
        configure.hide();
        QVERIFY(showActive(&main));
        QCOMPARE(spy.count(), 2);
    }

    void unnamedWindowIsNotAProgramWindow() {
        QWidget main;
        main.setObjectName("frmEdit");
        // Left without an object name on purpose, the one difference from the find window above.
        QWidget stranger;
        ActivationTracker tracker(&main);
        QSignalSpy spy(&tracker, &ActivationTracker::activated);
        QVERIFY(showActive(&main));
        QVERIFY(showActive(&stranger));
        stranger.hide();
        QVERIFY(showActive(&main));
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TestActivationTracker)
#include "test_activationtracker.moc"
