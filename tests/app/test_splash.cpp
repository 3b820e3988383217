#include "app/app.h"
#include "base/scriptedprompter.h"
#include "base/twips.h"
#include "mainwin/ui/frmedit.h"
#include "search/ui/frmfind.h"
#include "store/copymethod.h"
#include "store/filestate.h"
#include "store/recordbinding.h"
#include "store/settings.h"
#include "store/ui/splashwindow.h"
#include "support/peoplefixture.h"
#include "support/tempfolder.h"
#include "support/windowtesting.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>

using namespace tolva;

namespace {

// The program's state and its composition root, which owns the windows a
// start leaves behind.
struct Run {
    AppState app;
    App application{app};
    Run() = default;
    explicit Run(const QString& programFolder) { app.programFolder = programFolder; }
};

// A start from a program folder of its own, the input boxes it raises
// answered in turn by answers.
struct StartInFolder {
    test::TempFolder folder;
    ScriptedPrompter prompter;
    Run run{folder.path()};

    // The App shows its splash; the start-up waits for the event loop.
    explicit StartInFolder(std::initializer_list<const char*> answers = {}) {
        for (const char* answer : answers)
            prompter.setNextInput(QString(answer));
        run.application.start();
    }
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool waitForStartup(const App& application) {
    const SplashWindow& splash = *application.splash();
    return QTest::qWaitFor([&] { return application.startupDone() && splash.isHidden(); }, 20000);
}

} // namespace

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void layout() {
        Run run;
        SplashWindow splash;
        QCOMPARE(splash.objectName(), QString("frmSplash"));
        QCOMPARE(splash.windowTitle(), QString("Another Fine Corvel Software Creation"));
        QCOMPARE(splash.size(), QSize(twipsToPixels(5775), twipsToPixels(3900)));
        QCOMPARE(splash.findChild<QLabel*>("Label1")->text(), QString("Corvel Tolva"));
        for (int i = 2; i <= 7; ++i)
            QVERIFY(!splash.findChild<QLabel*>(QString("Label%1").arg(i))->text().isEmpty());
        QVERIFY(!splash.findChild<QLabel*>("Picture1")->pixmap().isNull());
        QVERIFY(splash.windowFlags() & Qt::Tool); // kept out of the task bar
        QVERIFY(splash.windowFlags() & Qt::CustomizeWindowHint);
        for (Qt::WindowType button : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                      Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint})
            QVERIFY(!(splash.windowFlags() & button));
        QCOMPARE(splash.minimumSize(), splash.maximumSize());
    }

    void aCloseRequestBeforeTheMainWindowShowsIsRefused() {
        StartInFolder start{"Pat Owner", "", "", ""};
        auto& [folder, prompter, run] = start;
        SplashWindow& splash = *run.application.splash();
        // A close from the window manager before the start-up has run would
        // otherwise leave the program running without any window.
        QVERIFY(!splash.close());
        QVERIFY(splash.isVisible());
        QVERIFY(waitForStartup(run.application));
        QVERIFY(run.application.frmEdit() && run.application.frmEdit()->isVisible());
    }

    // Being shown and becoming active both ask for the start-up; the
    // splash asks once, and runs nothing itself.
    void theSplashAsksForTheStartupOnce() {
        ScriptedPrompter prompter;
        SplashWindow splash;
        QSignalSpy asked(&splash, &SplashWindow::startupRequested);
        splash.show();
        splash.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&splash));
        QTRY_COMPARE(asked.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 1);
        QVERIFY(splash.isVisible());
        QVERIFY(prompter.inputPrompts.isEmpty());
    }

    void refBarMovesTheRightEnd_data() {
        QTest::addColumn<int>("per");
        QTest::addColumn<int>("x2");
        QTest::newRow("0") << 0 << 240;
        QTest::newRow("50") << 50 << 2880;
        QTest::newRow("85") << 85 << 4728;
        QTest::newRow("100") << 100 << 5520;
    }
    void refBarMovesTheRightEnd() {
        QFETCH(int, per);
        Run run;
        SplashWindow splash;
        splash.RefBar(per);
        QTEST(splash.barEndTwips(), "x2");
    }

    // The bar is one level band: every column of it has the same top and
    // bottom row, at the start, half-way and full.
    void refBarIsLevel_data() {
        QTest::addColumn<int>("per");
        QTest::newRow("10") << 10;
        QTest::newRow("50") << 50;
        QTest::newRow("100") << 100;
    }
    void refBarIsLevel() {
        QFETCH(int, per);
        Run run;
        SplashWindow splash;
        splash.RefBar(per);
        const QImage image = splash.grab().toImage();
        const QColor grey(0xC0, 0xC0, 0xC0);
        const auto span = [&](int x) {
            int top = -1, bottom = -1;
            for (int y = twipsToPixels(3600); y < twipsToPixels(3855); ++y)
                if (image.pixelColor(x, y) == grey) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            return QPair<int, int>(top, bottom);
        };
        const int left = twipsToPixels(240);
        const int right = twipsToPixels(splash.barEndTwips()) - 1;
        const QPair<int, int> first = span(left);
        QVERIFY(first.first >= 0);
        QCOMPARE(first.second - first.first + 1, 12);
        for (int x = left; x <= right; x += 7)
            QCOMPARE(span(x), first);
        QCOMPARE(span(right), first);
        QCOMPARE(span(right + 2).first, -1); // nothing past the right end
    }

    void firstRunBuildsEverythingAndOpensOnABlankPerson() {
        StartInFolder start{"Pat Owner", "1 Main St", "Suite 2", "Salem, OR 97301"};
        auto& [folder, prompter, run] = start;
        QVERIFY(waitForStartup(run.application));
        QVERIFY(!run.app.endRequested);
        QVERIFY(QFile::exists(folder.file("tolva.ini")));
        QVERIFY(QFile::exists(folder.file("roster.mdb")));
        QVERIFY(QFile::exists(folder.file("rostback.mdb")));
        QCOMPARE(run.app.settings.ownerName, QString("Pat Owner"));
        QVERIFY(run.application.frmEdit());
        QVERIFY(run.application.frmFind());
        QVERIFY(run.application.frmEdit()->isVisible());
        QVERIFY(run.application.frmFind()->isHidden());
        QVERIFY(run.app.commands.isDefined("mfindme")); // the menu command reaches the find window
        QCOMPARE(run.app.PendingFindId, -1);
        QVERIFY(QTest::qWaitForWindowActive(run.application.frmEdit()));
        QCOMPARE(run.application.frmEdit()->Data1().recordset().editMode(), db::EditMode::AddNew);
        QCOMPARE(run.application.frmEdit()->hlp()->text(), QString("Person 0 of 0 persons."));
        const QList<int> seen = run.application.splash()->progressSeen();
        QCOMPARE(seen.first(), 2);
        QCOMPARE(seen.last(), 100);
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i] >= seen[i - 1], "the bar only moves forward");
        for (int expected : {20, 25, 35, 40, 80, 85, 90, 95})
            QVERIFY2(seen.contains(expected), qPrintable(QString::number(expected)));
        QCOMPARE(prompter.waitDepth, 0);
    }

    // A start whose file is copied page by page shows the main window on
    // the very file it found; the copy becomes the backup afterwards, and
    // the program's end gives up a copy not yet made.
    void aPageCopyStartMakesItsBackupAfterTheWindowShows_data() {
        QTest::addColumn<bool>("waitForIt");
        QTest::newRow("the backup finished") << true;
        QTest::newRow("the program ends at once") << false;
    }
    void aPageCopyStartMakesItsBackupAfterTheWindowShows() {
        QFETCH(bool, waitForIt);
        test::TempFolder folder;
        const QString roster = folder.file("roster.mdb");
        test::makePeopleDatabase(roster, test::manyPeople(600));
        notePageCopiesSinceCompaction(roster, 0);
        const QList<QStringList> before = test::allRows(roster);
        test::makePeopleDatabase(folder.file("rostback.mdb"), test::manyPeople(3));
        const QList<QStringList> oldBackup = test::allRows(folder.file("rostback.mdb"));
        SaveSettings(Settings{"Ann Owner", 0, folder.path(), "", "", ""}, folder.path());
        const std::optional<FileState> found = fileStateOf(roster);

        ScriptedPrompter prompter;
        {
            Run run{folder.path()};
            run.application.start();
            QVERIFY(waitForStartup(run.application));
            QVERIFY(run.application.frmEdit()->isVisible());
            QCOMPARE(run.application.frmEdit()->state().TotalCount, 600);
            // The same file, not a copy renamed into its place.
            QCOMPARE(fileStateOf(roster)->inode, found->inode);
            if (waitForIt) {
                run.application.finishLateBackup();
                QCOMPARE(test::allRows(folder.file("rostback.mdb")), before);
            }
        }
        const QList<QStringList> backup = test::allRows(folder.file("rostback.mdb"));
        QVERIFY(backup == before || (!waitForIt && backup == oldBackup));
        QCOMPARE(test::allRows(roster), before);
        QVERIFY(!QFile::exists(folder.file("rosttemp.mdb")));
        QVERIFY(prompter.messages.isEmpty());
    }

    // The configuration's wiring hands the start-up its window; the App
    // keeps it, hidden, for the run.
    void startupLoadsTheConfigureWindowItIsGiven() {
        StartInFolder start{"Pat Owner", "", "", ""};
        auto& [folder, prompter, run] = start;
        run.application.setConfigureWindowLoader([] {
            auto window = std::make_unique<QWidget>();
            window->setObjectName("frmflags");
            return window;
        });
        QVERIFY(waitForStartup(run.application));
        QVERIFY(run.application.frmflags());
        QVERIFY(run.application.frmflags()->isHidden());
        QVERIFY(run.application.frmEdit()->isVisible());
    }

    // An installed copy keeps tolva.ini in one folder and makes another the
    // first data folder: the people must land there, not beside the settings.
    void firstRunOfAnInstalledCopyBuildsTheDatabaseInItsDataFolder() {
        StartInFolder start{"Pat Owner", "", "", ""};
        auto& [settingsFolder, prompter, run] = start;
        test::TempFolder dataFolder;
        run.app.defaultDataFolder = dataFolder.path();
        QVERIFY(waitForStartup(run.application));
        QVERIFY(!run.app.endRequested);
        QCOMPARE(run.app.settings.dataFolder, dataFolder.path());
        QVERIFY(QFile::exists(settingsFolder.file("tolva.ini")));
        QVERIFY(QFile::exists(dataFolder.file("roster.mdb")));
        QVERIFY(QFile::exists(dataFolder.file("rostback.mdb")));
        QVERIFY(!QFile::exists(settingsFolder.file("roster.mdb")));
    }

    void emptySettingsFileEndsTheProgram() {
        StartInFolder start;
        auto& [folder, prompter, run] = start;
        QFile ini(folder.file("tolva.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.close();
        QVERIFY(waitForStartup(run.application));
        QVERIFY(run.app.endRequested);
        QVERIFY(!run.application.frmEdit());
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(!QFile::exists(folder.file("roster.mdb")));
        QCOMPARE(prompter.waitDepth, 0);
    }

    // The first start holds its data folder for as long as it runs: a second
    // one on the same folder ends before it touches a file.
    void aSecondStartOnTheSameDataFolderEnds() {
        StartInFolder first{"Pat Owner", "", "", ""};
        QVERIFY(waitForStartup(first.run.application));
        QVERIFY(QTest::qWaitForWindowActive(first.run.application.frmEdit()));
        QTest::qWait(50);
        const QByteArray roster = readFile(first.folder.file("roster.mdb"));

        ScriptedPrompter prompter;
        Run second(first.folder.path());
        second.application.start();
        QVERIFY(waitForStartup(second.application));
        QVERIFY(second.app.endRequested);
        QVERIFY(!second.application.frmEdit());
        QCOMPARE(prompter.messages,
                 QStringList{"Tolva is already running with this data folder\r" + first.folder.path() +
                             "\rUse the Tolva that is open, or close it and start Tolva again"});
        QCOMPARE(readFile(first.folder.file("roster.mdb")), roster);
        QCOMPARE(prompter.waitDepth, 0);
    }

    void startupRunsOnce() {
        StartInFolder start{"Pat Owner", "", "", ""};
        auto& [folder, prompter, run] = start;
        QVERIFY(waitForStartup(run.application));
        FrmEdit* first = run.application.frmEdit();
        run.application.StartUP();
        QCOMPARE(run.application.frmEdit(), first);
    }
};

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
