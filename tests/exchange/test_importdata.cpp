#include "exchange/importrows.h"
#include "exchange/ui/frmimport.h"
#include "exchange/ui/importdata.h"
#include "exchange/watchingprompter.h"
#include "support/peoplefixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace tolva;
using namespace tolva::exchange;

namespace {

// A header and two people. Bob's last name of 26 letters is one over its field's 25, so he is
// refused and the error question comes with Ann already stored.
const QByteArray kFile = "\"PRE\",\"FNAME\",\"LNAME\"" + QByteArray(",\"\"").repeated(12) +
                         "\r\n"
                         "\"\",\"Ann\",\"Smith\"" +
                         QByteArray(",\"\"").repeated(12) +
                         "\r\n"
                         "\"\",\"Bob\",\"" +
                         QByteArray(26, 'L') + "\"" + QByteArray(",\"\"").repeated(12) + "\r\n";

// Finds the window by its object name, because ImportData creates it and hands out no pointer.
// Null means that no such window exists, which the tests use as proof that it was unloaded.
FrmImport* progressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmIMPORT"))
            return qobject_cast<FrmImport*>(w);
    return nullptr;
}

} // namespace

// "&Import Data" with its windows: the main window hidden, frmIMPORT
// showing the names, the whole table shown after it.
class TestImportData : public QObject {
    Q_OBJECT

    test::PeopleFixture f;
    QWidget mainWindow;
    int wholeTableShown = 0;

    ImportWiring wiring(const QString& folder) {
        return {folder, [this] { mainWindow.hide(); }, [this] { ++wholeTableShown; },
                [this] { mainWindow.show(); }};
    }

private slots:
    void init() {
        wholeTableShown = 0;
        mainWindow.show();
    }

    void theProgressWindowShowsWhileTheMainWindowIsHidden() {
        test::writeBytes(f.folder() + "/PEOPLE.CSV", kFile);
        test::WatchingPrompter prompter;
        prompter.inputs = {QStringLiteral("people")}; // found in capitals with .CSV
        // The starting values are the opposite of what is expected, so a question that never comes
        // fails the checks below.
        bool mainVisible = true;
        QString caption, shown;
        bool progressVisible = false;
        int waitDuring = 0;
        // The hook just records what it sees. A failed QCOMPARE in here would leave the lambda and
        // not the test, so the comparing waits until ImportData has returned.
        prompter.onQuestion = [&](const QString&) {
            mainVisible = mainWindow.isVisible();
            waitDuring = prompter.waitDepth;
            if (FrmImport* w = progressWindow()) {
                progressVisible = w->isVisible();
                caption = w->windowTitle();
                shown = w->whatIMP()->text();
            }
        };
        ImportData(wiring(f.folder()));
        QCOMPARE(prompter.inputPrompts, QStringList{"Enter a valid filename for import file"});
        QCOMPARE(prompter.questions, QStringList{"Error loading at Ann Smith\rAbort the import?"});
        QVERIFY(!mainVisible);
        QVERIFY(progressVisible);
        QCOMPARE(caption, QStringLiteral("I M P O R T I N G    D A T A "));
        QCOMPARE(shown, QStringLiteral("Ann Smith"));
        QCOMPARE(waitDuring, 1);
        // After it: frmIMPORT unloaded, the whole table and the main window back.
        QCOMPARE(progressWindow(), nullptr);
        QCOMPARE(wholeTableShown, 1);
        QVERIFY(mainWindow.isVisible());
        QCOMPARE(prompter.waitDepth, 0);
        // The member f must get people from this test alone; the other imports use a fixture of
        // their own.
        QCOMPARE(test::describeAll(f.path()), QStringList{"FIRST_NAME=Ann LAST_NAME=Smith"});
    }

    void abandoningAlsoBringsTheMainWindowBack() {
        test::PeopleFixture other;
        // The second copy holds another refused Bob. One question and one stored person therefore
        // show that the answer Yes stopped the import at the first.
        test::writeBytes(other.folder() + "/in.csv", kFile + kFile);
        test::WatchingPrompter prompter;
        prompter.inputs = {QStringLiteral("in.csv")};
        prompter.answers = {true};
        ImportData(wiring(other.folder()));
        QCOMPARE(prompter.questions.size(), 1);
        QCOMPARE(progressWindow(), nullptr);
        QCOMPARE(wholeTableShown, 1);
        QVERIFY(mainWindow.isVisible());
        QCOMPARE(other.count(), 1);
    }

    void theFileNameIsAskedAgainUntilAFileHasIt_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("a missing file, then cancel") << QStringList{"missing.csv"} << 0;
        QTest::newRow("a folder is no file") << QStringList{"afolder.csv"} << 0;
        QTest::newRow("a missing file, then one that exists") << QStringList{"missing", "here.txt"} << 1;
        QTest::newRow("as typed in lower case") << QStringList{"lower"} << 1;
        QTest::newRow("an absolute name") << QStringList{"<abs>/here.txt"} << 1;
    }
    void theFileNameIsAskedAgainUntilAFileHasIt() {
        QFETCH(QStringList, typed);
        QFETCH(int, stored);
        test::PeopleFixture other;
        // Cutting before Bob's row leaves the header and Ann, so an accepted file stores one
        // person without a question.
        test::writeBytes(other.folder() + "/here.txt", kFile.left(kFile.lastIndexOf("\"\",\"Bob")));
        test::writeBytes(other.folder() + "/lower.CSV", kFile.left(kFile.lastIndexOf("\"\",\"Bob")));
        QDir(other.folder()).mkpath("afolder.csv");
        test::WatchingPrompter prompter;
        for (QString t : typed)
            prompter.inputs.push_back(t.replace("<abs>", other.folder()));
        ImportData(wiring(other.folder()));
        const QString again = QStringLiteral("Bad file name\rEnter a valid filename for import file");
        QStringList prompts{"Enter a valid filename for import file"};
        // Each refused name brings the longer prompt once. With "missing" and "here.txt" the
        // second name is accepted, so one repeat is expected; with "missing.csv" alone nothing is
        // accepted and the one name also gives one repeat.
        for (int i = stored ? 1 : 0; i < typed.size(); ++i)
            prompts << again;
        QCOMPARE(prompter.inputPrompts, prompts);
        QCOMPARE(other.count(), stored);
        // The whole table is shown once after an import and not at all after a cancel, so the
        // number stored, 0 or 1, serves here too.
        QCOMPARE(wholeTableShown, stored);
        QVERIFY(mainWindow.isVisible());
    }

    void theProgressWindowCannotBeClosed() {
        FrmImport w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(w.whatIMP()->alignment(), Qt::AlignCenter);
        // A pixel is 15 twips at 96 dots per inch: 135 / 15 = 9, 315 / 15 = 21, 3840 / 15 = 256
        // and 420 / 15 = 28.
        QCOMPARE(w.whatIMP()->geometry(), QRect(9, 21, 256, 28)); // 135,315 3840 x 420 twips
        QCOMPARE(w.whatIMP()->font().pointSizeF(), 13.5);
        w.showProgress(QStringLiteral("Zoë Łukasz"));
        QCOMPARE(w.whatIMP()->text(), QStringLiteral("Zoë Łukasz"));
    }
};

// The tests create widgets, so they need the QApplication that this macro sets up.
QTEST_MAIN(TestImportData)

#include "test_importdata.moc"
