/*
 * Moves the mouse over the main window's controls and reads what the help line then says. A
 * control can write its own hint, bring back the status text, or leave the line as it was, and the
 * rows of hints_data sort the controls into these three kinds. All rows share one window, which is
 * opened on first use and closed before another test opens its own. The remaining tests follow
 * sequences that a single hover cannot show.
 */
#include "support/mainwindowrig.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <memory>

using namespace tolva;
using tolva::test::MainWindowRig;

namespace {

// A mouse move over the middle of w, as the desktop delivers it.
void hover(QWidget* w) {
    // A QPlainTextEdit is a scroll area whose viewport lies on top and receives the mouse events.
    // For that kind of box the move therefore goes to the viewport and not to the widget itself.
    QWidget* target = w;
    if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        target = text->viewport();
    // The window's background: a corner no control covers.
    const QPoint at = w->objectName() == "frmEditArea" ? QPoint(2, w->height() - 2) : target->rect().center();
    QTest::mouseMove(target, at);
    // Lets events still in the queue arrive before the caller reads the help line.
    QCoreApplication::processEvents();
}

// Must stay spelled exactly as the "<marker>" entries in hints_data, because those rows are
// compared with the line's text as it is.
const QString kMarker = "<marker>";

} // namespace

// Holds the shared window as well as the tests, so init() and cleanupTestCase() have to release it
// at the right moments.
class TestHelpLine : public QObject {
    Q_OBJECT

    // One window for every hint: each row only hovers, and the marker set
    // before it shows whether the hover wrote the line.
    std::unique_ptr<MainWindowRig> m_hintRig;
    // Builds the shared window on the first call and hands out the same one afterwards. The class
    // keeps ownership, and the caller must check for null.
    MainWindowRig* hintRig() {
        if (!m_hintRig) {
            m_hintRig = std::make_unique<MainWindowRig>();
            m_hintRig->people.addAll(
                QList<tolva::test::Person>{tolva::test::person("Adams"), tolva::test::person("Baker")});
            // A window that failed to open is dropped, so the next row tries afresh and does not
            // hover over a half-built one.
            if (!m_hintRig->open()) {
                m_hintRig.reset();
                return nullptr;
            }
            // The full height shows the lower rows.
            QTest::mouseClick(m_hintRig->w().Picture(5), Qt::LeftButton);
        }
        return m_hintRig.get();
    }

private slots:
    // The hints' window goes before any other test's: it would cover theirs.
    void init() {
        // Qt Test calls init() before each row, so the check on the function name keeps the window
        // alive from one hints row to the next.
        if (qstrcmp(QTest::currentTestFunction(), "hints") != 0)
            m_hintRig.reset();
    }
    // Needed when hints is the last or only function run, since no later init() would then release
    // the window.
    void cleanupTestCase() { m_hintRig.reset(); }

    // The first column is the object name that findChild looks up, so renaming a control breaks
    // its row.
    void hints_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown"); // "<status>" or "<marker>" (left alone) or the hint
        QTest::newRow("Text3") << "Text3"
                               << "prefix for person's name, ie: Mr, Ms, Dr";
        QTest::newRow("Text1") << "Text1"
                               << "Person's first name";
        QTest::newRow("Text2") << "Text2"
                               << "person's last name";
        QTest::newRow("Text4") << "Text4"
                               << "suffix to person's name, ie: CPA, MD, PhD";
        QTest::newRow("Text12") << "Text12"
                                << "person's job title or description";
        QTest::newRow("Text5") << "Text5"
                               << "name of the person's company or organization";
        QTest::newRow("Text8") << "Text8"
                               << "primary telephone number (auto-formatting field)";
        QTest::newRow("Text13") << "Text13"
                                << "fax telephone number (auto-formatting field)";
        QTest::newRow("Text11") << "Text11"
                                << "home telephone number (auto-formatting field)";
        QTest::newRow("Text6") << "Text6"
                               << "address: street address";
        QTest::newRow("Text9") << "Text9"
                               << "address: name of city";
        QTest::newRow("Text10") << "Text10"
                                << "address: state abbreviation";
        QTest::newRow("Text7") << "Text7"
                               << "address: zip code";
        QTest::newRow("DBCombo1") << "DBCombo1"
                                  << "person who referred this person to you";
        QTest::newRow("Text15") << "Text15"
                                << "notes (can be tolva searched)";
        QTest::newRow("TolvaBox") << "TolvaBox"
                                  << "show records containing this word";
        QTest::newRow("Picture4") << "Picture4"
                                  << "add a new person";
        QTest::newRow("Picture1") << "Picture1"
                                  << "prints current person's information";
        QTest::newRow("Picture2") << "Picture2"
                                  << "go to previous person";
        QTest::newRow("Picture3") << "Picture3"
                                  << "go to next person";
        QTest::newRow("Picture5") << "Picture5"
                                  << "tolva people based on keyword";
        QTest::newRow("Picture6") << "Picture6"
                                  << "back to the main menu";
        // The number counts letters from zero: 0 is A, 3 is D and 25 is Z. The two ends and one in
        // between are checked.
        QTest::newRow("Jmp0") << "Jmp0"
                              << "Jump to last name 'A'";
        QTest::newRow("Jmp3") << "Jmp3"
                              << "Jump to last name 'D'";
        QTest::newRow("Jmp25") << "Jmp25"
                               << "Jump to last name 'Z'";
        // Hovering over the background is how a hint gets cleared, so the line must go back to the
        // status text.
        QTest::newRow("background") << "frmEditArea"
                                    << "<status>";
        QTest::newRow("hlp itself") << "hlp"
                                    << "<status>";
        // Hovering over these captions brings back the status, just as the background does.
        for (const char* label : {"Label3", "Label2", "Label1", "Label9", "Label6", "Label4", "Label5",
                                  "Label10", "Label7", "Label8"})
            QTest::newRow(label) << label << "<status>";
        // These controls do not touch the line at all, so the marker has to survive the hover.
        for (const char* silent : {"Text14", "Command1", "Label11", "Label12", "Label13", "RecLook"})
            QTest::newRow(silent) << silent << "<marker>";
    }
    // Sets the marker, hovers once and compares. The order matters, since the window still carries
    // the text left by the row before.
    void hints() {
        QFETCH(QString, control);
        QFETCH(QString, shown);
        MainWindowRig* rig = hintRig();
        QVERIFY(rig);
        MainWindowRig& s = *rig;
        auto* w = s.w().findChild<QWidget*>(control);
        // Stops a row with an unknown control name here, before the null pointer would be used in
        // hover().
        QVERIFY2(w, qPrintable(control));
        s.w().hlp()->setText(kMarker);
        hover(w);
        // The status depends on the data, so it is filled in here: the shared window holds two
        // people and stays on the first.
        if (shown == "<status>")
            shown = "Person 1 of 2 persons.";
        QCOMPARE(s.w().hlp()->text(), shown);
    }

    void movingFromABoxToTheBackgroundRestoresTheStatus() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        hover(s.box(2));
        QCOMPARE(s.w().hlp()->text(), QString("person's last name"));
        hover(s.w().centralWidget());
        QCOMPARE(s.w().hlp()->text(), QString("Person 1 of 1 persons."));
    }

    // The e-mail box writes no hint of its own, so the line keeps the one from the box visited
    // before, even though the pointer has left it.
    void movingToTheEmailBoxKeepsTheHint() {
        MainWindowRig s;
        s.people.add("Adams");
        QVERIFY(s.open());
        hover(s.box(1));
        hover(s.box(14));
        QCOMPARE(s.w().hlp()->text(), QString("Person's first name"));
    }

    // GoNext has to write the status itself. The pointer does not move again, so no further hover
    // would replace the last-name hint.
    void aMoveShowsTheNewStatusUnderARestingPointer() {
        MainWindowRig s;
        s.people.add("Adams");
        s.people.add("Baker");
        QVERIFY(s.open());
        hover(s.box(2));
        s.w().roster().GoNext();
        QCOMPARE(s.w().hlp()->text(), QString("Person 2 of 2 persons."));
    }
};

QTEST_MAIN(TestHelpLine)
#include "test_helpline.moc"
