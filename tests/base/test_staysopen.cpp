/*
 * Checks two behaviours of windows at the window-system level: coming back from minimised, and
 * belonging to an owner window. The first runs the same steps over a table of window factories, so
 * each row gets a fresh window made inside the test. The second reads the transient parent of the
 * native window after openOver or keepWith.
 */
#include "base/ui/staysopen.h"
#include "exchange/ui/frmimport.h"
#include "print/recordingdevice.h"
#include "print/ui/frmalign.h"
#include "print/ui/frmprinter.h"
#include "print/ui/frmprintprogress.h"
#include "support/windowtesting.h"

#include <QWindow>
#include <functional>
#include <memory>

using namespace tolva;

namespace {
using MakeWindow = std::function<std::unique_ptr<QWidget>()>;
}
// Lets a factory travel through QVariant, which the test table's column and QFETCH need; it stands
// outside the namespaces because it specialises a Qt template.
Q_DECLARE_METATYPE(MakeWindow)

// A window the user must answer comes back from minimised by itself, so the
// main window it blocks is never left alone on the screen.
class TestStaysOpen : public QObject {
    Q_OBJECT

    print::RecordingDevice m_device;

private slots:
    void aMinimisedWindowComesBack_data() {
        QTest::addColumn<MakeWindow>("make");
        QTest::newRow("plain window") << MakeWindow([] {
            auto w = std::make_unique<QWidget>();
            staysOpen(*w);
            return w;
        });
        // The factory runs after this data function has returned, so the device is a member that
        // outlives the window using it.
        QTest::newRow("printer window")
            << MakeWindow([this] { return std::make_unique<print::FrmPrinter>(m_device); });
        QTest::newRow("print progress")
            << MakeWindow([] { return std::make_unique<print::FrmPrintProgress>(); });
        QTest::newRow("printer alignment")
            << MakeWindow([] { return std::make_unique<print::FrmAlign>(0.0, 0.0, [](double, double) {}); });
        QTest::newRow("import progress")
            << MakeWindow([] { return std::make_unique<exchange::FrmImport>(); });
    }
    void aMinimisedWindowComesBack() {
        QFETCH(MakeWindow, make);
        const std::unique_ptr<QWidget> w = make();
        QVERIFY(test::showActive(w.get()));
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
        // The state is polled because the restore arrives through the event loop, not within the
        // call that minimises.
        QTRY_VERIFY(!(w->windowState() & Qt::WindowMinimized));
        QVERIFY(w->isVisible());
        QTRY_VERIFY(w->isActiveWindow());
    }

    void aHiddenWindowStaysHidden() {
        // Hidden before the restore runs (the printout ended meanwhile): the
        // restore does not show it again.
        QWidget w;
        staysOpen(w);
        QVERIFY(test::showActive(&w));
        w.setWindowState(Qt::WindowMinimized);
        w.hide();
        QCoreApplication::processEvents();
        // A second round gives a restore queued during the first one its chance to run before the
        // check.
        QCoreApplication::processEvents();
        QVERIFY(w.isHidden());
    }

    void thePrinterWindowGoesWithItsOwner() {
        QWidget owner;
        QVERIFY(test::showActive(&owner));
        print::FrmPrinter w(m_device);
        w.openOver(&owner);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.windowHandle());
        QCOMPARE(w.windowHandle()->transientParent(), owner.windowHandle());
        // Opened again with no owner it belongs to none.
        w.hide();
        owner.setEnabled(true);
        w.openOver(nullptr);
        QCOMPARE(w.windowHandle()->transientParent(), nullptr);
    }

    void keepWithAHiddenOwnerKeepsWithNone() {
        QWidget owner;
        QWidget w;
        // The owner has not been shown yet, so there is no window on screen to belong to. The next
        // line dereferences w's native window although w is never shown, so keepWith must have
        // created it.
        keepWith(w, &owner);
        QCOMPARE(w.windowHandle()->transientParent(), nullptr);
        QVERIFY(test::showActive(&owner));
        QWidget child(&owner);
        keepWith(w, &child); // the owner's top-level window
        QCOMPARE(w.windowHandle()->transientParent(), owner.windowHandle());
    }
};

QTEST_MAIN(TestStaysOpen)
#include "test_staysopen.moc"
