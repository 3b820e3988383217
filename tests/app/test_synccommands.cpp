/*
 * Drives the sync menu item on a real main window and looks at the window it brings up. The
 * settings go to disk first, then the main window opens and the item is triggered; the sync
 * window's boxes must repeat what was saved, with no message raised.
 */
#include "support/mainwindowrig.h"
#include "sync/syncsettings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

using namespace tolva;

// "Address book &sync..." on the real main window.
class TestSyncCommands : public QObject {
    Q_OBJECT

private slots:
    // The window opens with the settings sync.ini holds, beside tolva.ini.
    void menuItemOpensTheSyncWindow() {
        test::MainWindowRig rig;
        rig.people.add("Smith", "Ann");
        sync::SyncSettings s;
        s.server = QStringLiteral("https://dav.example.com/");
        s.user = QStringLiteral("ann");
        s.book = QStringLiteral("https://dav.example.com/ann/clients/");
        s.bookName = QStringLiteral("Clients");
        s.lastResult = QStringLiteral("2 sent, 0 received, 0 merged, 0 conflicts, at 09:15");
        // Written before the item is triggered, so the values compared below can only reach the
        // sync window through the saved settings.
        sync::saveSyncSettings(rig.app().programFolder, s);
        QVERIFY(rig.open());
        QAction* item = rig.w().menuItem("msync");
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Address book &sync..."));
        item->trigger();
        QWidget* w = nullptr;
        // The w found here stays null when no visible window has that name, and the check after
        // the loop stops the test before w is used.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("frmSync") && top->isVisible())
                w = top;
        QVERIFY(w);
        QCOMPARE(w->findChild<QLineEdit*>("serverBox")->text(), s.server);
        QCOMPARE(w->findChild<QLineEdit*>("userBox")->text(), s.user);
        QCOMPARE(w->findChild<QLabel*>("lastResult")->text(), s.lastResult);
        QVERIFY(rig.prompter.messages.isEmpty());
    }
};

QTEST_MAIN(TestSyncCommands)
#include "test_synccommands.moc"
