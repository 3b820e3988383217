// The start-up on a file of 100,000 people, up to the main window shown,
// against what it must do at the least: check the file, write the compacted
// copy and rotate the two files.

#include "generator.h"
#include "harness.h"
#include "rawsqlite.h"
#include "scratch.h"

#include "app/app.h"
#include "base/error.h"
#include "mainwin/ui/frmedit.h"
#include "search/ui/findwindow.h"
#include "store/appstate.h"
#include "store/engine/database.h"
#include "store/peopledb.h"
#include "store/settings.h"
#include "store/ui/splashwindow.h"

#include <QFile>
#include <QFileInfo>

namespace tolva::bench {

namespace {

constexpr qint64 k100k = 100000;

// One program run's worth of state: the composition root owns the windows
// the start-up leaves behind, as in main().
struct ProgramRun {
    AppState app;
    App application{app};
    std::unique_ptr<SplashWindow> splash;

    void startUp(const QString& programFolder) {
        app.programFolder = programFolder;
        splash = std::make_unique<SplashWindow>(app, &application);
        splash->show();
        splash->StartUP();
        settleEvents();
    }
};

// Where the start-up's time goes: its big steps timed one by one on the same
// file, so a figure over its goal says which step to look at.
void reportPhases(const FigureContext& ctx, const ScratchFolder& folder, const QString& source) {
    const QString database = folder.file(QStringLiteral("roster.mdb"));
    const QString temp = folder.file(QStringLiteral("rosttemp.mdb"));
    copyFile(source, database);
    AppState app;
    app.programFolder = folder.path();
    app.settings.ownerName = QStringLiteral("Bench Owner");
    app.settings.dataFolder = folder.path();

    const double check = median(timeRuns(ctx.runs, {[&] { DatabaseCheck().FileOK(database); }}));
    const double compaction = median(
        timeRuns(ctx.runs, {[&] { db::Database::compact(database, temp); }, [&] { QFile::remove(temp); }}));
    QFile::remove(temp);
    std::unique_ptr<FrmEdit> edit;
    const double mainWindow =
        median(timeRuns(ctx.runs, {[&] { edit = std::make_unique<FrmEdit>(app); }, [&] { edit.reset(); }}));
    const double shown = median(timeRuns(ctx.runs, {[&] {
                                                        edit->show();
                                                        settleEvents();
                                                    },
                                                    [&] {
                                                        edit = std::make_unique<FrmEdit>(app);
                                                        settleEvents();
                                                    }}));
    edit.reset();
    std::unique_ptr<FrmFind> find;
    const double findWindow =
        median(timeRuns(ctx.runs, {[&] { find = std::make_unique<FrmFind>(app); }, [&] { find.reset(); }}));
    find.reset();
    settleEvents();
    expectNoMessages(QStringLiteral("startup"));
    reportDetail(
        QStringLiteral("steps alone: FileOK %1, compaction %2, main window load %3, shown and painted %4, "
                       "find window load %5")
            .arg(formatMs(check), formatMs(compaction), formatMs(mainWindow), formatMs(shown),
                 formatMs(findWindow)));
}

void startupFigure(const FigureContext& ctx) {
    ScratchFolder folder; // program folder and data folder at once
    const QString source = cachedPeopleDatabase(k100k);
    const QString database = folder.file(QStringLiteral("roster.mdb"));
    const QString backup = folder.file(QStringLiteral("rostback.mdb"));
    const QString temp = folder.file(QStringLiteral("rosttemp.mdb"));
    Settings settings;
    settings.ownerName = QStringLiteral("Bench Owner");
    settings.dataFolder = folder.path();

    std::unique_ptr<ProgramRun> run;
    const auto freshFolder = [&](bool withSettings) {
        run.reset();
        settleEvents();
        QFile::remove(backup);
        QFile::remove(temp);
        copyFile(source, database);
        if (withSettings)
            SaveSettings(settings, folder.path());
    };

    const Work ours{[&] {
                        run = std::make_unique<ProgramRun>();
                        run->startUp(folder.path());
                    },
                    [&] { freshFolder(true); }};
    std::string quickCheck;
    const Work baseline{[&] {
                            {
                                RawDb raw(database);
                                quickCheck = quickCheckAndCopy(raw, temp);
                            }
                            if (!QFile::rename(database, backup) || !QFile::rename(temp, database))
                                throw Error(Error::Code::Io, QStringLiteral("rename failed"));
                        },
                        [&] { freshFolder(false); }};

    const Comparison c = compare(ctx.runs, ours, baseline);
    // One more start-up, to check it ended where a start-up must.
    freshFolder(true);
    ours.run();
    expectNoMessages(QStringLiteral("startup"));
    if (!run->application.frmEdit() || !run->application.frmEdit()->isVisible() || run->app.endRequested ||
        !QFileInfo::exists(backup) || QFileInfo::exists(temp) || quickCheck != "ok")
        throw Error(Error::Code::Engine, QStringLiteral("the start-up did not end on the main window"));
    const int total = run->application.frmEdit()->state().TotalCount;
    run.reset();
    reportRatio(QStringLiteral("startup"), c, QStringLiteral("<= 1.5"));
    reportDetail(QStringLiteral("splash shown to main window painted on %1 people (main window counts %2)")
                     .arg(k100k)
                     .arg(total));
    reportPhases(ctx, folder, source);
}
const FigureRegistrar startupReg("startup", startupFigure);

// Child task: peak memory of a whole start-up on a prepared program folder
// (tolva.ini and roster.mdb in it), up to the main window shown.
int startupPeakTask(const QStringList& args) {
    const double ms = timeMs([&] {
        ProgramRun run;
        run.startUp(args.value(0));
        if (!run.application.frmEdit() || run.app.endRequested)
            throw Error(Error::Code::Engine, QStringLiteral("the start-up did not end on the main window"));
        std::printf("peak_kb=%ld\n", peakRssKb());
    });
    std::printf("ms=%f\n", ms);
    return 0;
}
const ChildTaskRegistrar startupPeakReg("startup_peak", startupPeakTask);

} // namespace

} // namespace tolva::bench
