// The start-up on a file of 100,000 people, up to the main window shown,
// against what it must do at the least: check the file, write the compacted
// copy and rotate the two files. And the start-up at a million people, which
// copies its file page by page, against the raw floor of such a start.

#include "generator.h"
#include "harness.h"
#include "rawsqlite.h"
#include "scratch.h"

#include "app/app.h"
#include "base/error.h"
#include "mainwin/ui/frmedit.h"
#include "search/ui/frmfind.h"
#include "store/appstate.h"
#include "store/copymethod.h"
#include "store/engine/database.h"
#include "store/peopledb.h"
#include "store/settings.h"
#include "store/ui/splashwindow.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>

namespace tolva::bench {

namespace {

constexpr qint64 k100k = 100000;
constexpr qint64 k1M = 1000000;

// One program run's worth of state: the composition root owns the windows
// the start-up leaves behind, as in main().
struct ProgramRun {
    AppState app;
    App application{app};

    void startUp(const QString& programFolder) {
        app.programFolder = programFolder;
        application.start();
        application.StartUP();
        settleEvents();
    }
};

// A scratch folder that is the program folder and the data folder at once.
struct StartupFolder {
    ScratchFolder scratch;
    QString database = scratch.file(QStringLiteral("roster.mdb"));
    QString backup = scratch.file(QStringLiteral("rostback.mdb"));
    QString temp = scratch.file(QStringLiteral("rosttemp.mdb"));

    Settings settings() const {
        Settings s;
        s.ownerName = QStringLiteral("Bench Owner");
        s.dataFolder = scratch.path();
        return s;
    }
    // The data folder as a start finds it: source as roster.mdb, nothing else.
    void refill(const QString& source) const {
        QFile::remove(backup);
        QFile::remove(temp);
        copyFile(source, database);
    }
    // The people the main window counts; raises unless the run ended where a
    // start-up must: on the main window shown, with a backup and no copy left.
    int endedOnTheMainWindow(ProgramRun& run, const QString& figure) const {
        // The backup of a page-copy start is finished after the window shows.
        run.application.finishLateBackup();
        expectNoMessages(figure);
        if (!run.application.frmEdit() || !run.application.frmEdit()->isVisible() || run.app.endRequested ||
            !QFileInfo::exists(backup) || QFileInfo::exists(temp))
            throw Error(Error::Code::Engine, QStringLiteral("the start-up did not end on the main window"));
        return run.application.frmEdit()->state().TotalCount;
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
    const StartupFolder folder;
    const QString source = cachedPeopleDatabase(k100k);
    std::unique_ptr<ProgramRun> run;
    const auto freshFolder = [&](bool withSettings) {
        run.reset();
        settleEvents();
        folder.refill(source);
        if (withSettings)
            SaveSettings(folder.settings(), folder.scratch.path());
    };

    const Work ours{[&] {
                        run = std::make_unique<ProgramRun>();
                        run->startUp(folder.scratch.path());
                    },
                    [&] { freshFolder(true); }};
    std::string quickCheck;
    const Work baseline{[&] {
                            {
                                RawDb raw(folder.database);
                                quickCheck = quickCheckAndCopy(raw, folder.temp);
                            }
                            if (!QFile::rename(folder.database, folder.backup) ||
                                !QFile::rename(folder.temp, folder.database))
                                throw Error(Error::Code::Io, QStringLiteral("rename failed"));
                        },
                        [&] { freshFolder(false); }};

    const Comparison c = compare(ctx.runs, ours, baseline);
    // One more start-up, to check it ended where a start-up must.
    freshFolder(true);
    ours.run();
    const int total = folder.endedOnTheMainWindow(*run, QStringLiteral("startup"));
    if (quickCheck != "ok")
        throw Error(Error::Code::Engine, QStringLiteral("the baseline's quick check failed"));
    run.reset();
    reportRatio(QStringLiteral("startup"), c, QStringLiteral("<= 1.5"));
    reportDetail(QStringLiteral("splash shown to main window painted on %1 people (main window counts %2)")
                     .arg(k100k)
                     .arg(total));
    reportPhases(ctx, folder.scratch, source);
}
const FigureRegistrar startupReg("startup", startupFigure);

// Where the start at a million people goes: the steps that read or write
// the whole file, each timed alone on the same file.
void report1mPhases(const ScratchFolder& folder, const QString& database) {
    const QString temp = folder.file(QStringLiteral("steps.mdb"));
    const double check = timeMs([&] { DatabaseCheck().FileOK(database); });
    const double pageCopy = timeMs([&] { db::Database::copyPages(database, temp); });
    const double copyCheck = timeMs([&] {
        db::Database::open(temp, false, true)->quickCheck();
        CountPeople(temp);
        CountPeople(database);
    });
    QFile::remove(temp);
    const double compaction = timeMs([&] { db::Database::compact(database, temp); });
    QFile::remove(temp);
    reportDetail(
        QStringLiteral("steps alone: FileOK %1, page copy %2, its check (quick check, two counts) %3, "
                       "compaction %4")
            .arg(formatMs(check), formatMs(pageCopy), formatMs(copyCheck), formatMs(compaction)));
}

void startup1mFigure(const FigureContext& ctx) {
    const StartupFolder folder;
    const QString source = cachedPeopleDatabase(k1M);
    SaveSettings(folder.settings(), folder.scratch.path());
    const db::Database::PageUse use = db::Database::open(source, false, true)->pageUse();
    if (double(use.freePages) >= kFreeShareWorthCompacting * double(use.pages))
        throw Error(Error::Code::Engine, QStringLiteral("the generated file has many free pages"));

    std::unique_ptr<ProgramRun> run;
    // The data folder as a start finds it: the file the start before made,
    // with the count that start left in it.
    const auto freshFolder = [&](int pageCopiesSinceCompaction) {
        run.reset();
        settleEvents();
        folder.refill(source);
        notePageCopiesSinceCompaction(folder.database, pageCopiesSinceCompaction);
    };
    const auto startUp = [&] {
        run = std::make_unique<ProgramRun>();
        run->startUp(folder.scratch.path());
    };
    const Work ours{startUp, [&] { freshFolder(0); }};
    // The floor under any start that checks the file and keeps a checked
    // copy: quick check, a copy through the backup API, quick check of the
    // copy and the two renames, one after another, with no window at all.
    const Work rawFloor{[&] {
                            checkedBackupCopy(folder.database, folder.temp);
                            if (!QFile::rename(folder.database, folder.backup) ||
                                !QFile::rename(folder.temp, folder.database))
                                throw Error(Error::Code::Io, QStringLiteral("the raw floor cannot rename"));
                        },
                        [&] {
                            run.reset();
                            settleEvents();
                            folder.refill(source);
                        }};
    // The same start on the tenth start since the last compaction, which
    // copies page by page too: only free pages bring a compaction.
    const Work tenth{startUp, [&] { freshFolder(9); }};

    // Each side copies and rewrites a file of some 270 MB per run.
    const int runs = std::min(ctx.runs, 5);
    const Comparison c = compare(runs, ours, rawFloor);
    const double tenthMs = median(timeRuns(runs, tenth));
    freshFolder(0);
    startUp();
    const int total = folder.endedOnTheMainWindow(*run, QStringLiteral("startup_1m"));
    if (pageCopiesSinceCompaction(folder.backup) != 1)
        throw Error(Error::Code::Engine, QStringLiteral("the start-up did not copy page by page"));
    run.reset();
    reportRatio(QStringLiteral("startup_1m"), c, QStringLiteral("<= 0.35"));
    reportDetail(QStringLiteral("splash shown to main window painted on %1 people (main window counts %2), "
                                "%3 of %4 pages free; ours copies the file page by page, the baseline is "
                                "the raw floor (quick check, backup API copy, its quick check, renames)")
                     .arg(k1M)
                     .arg(total)
                     .arg(use.freePages)
                     .arg(use.pages));
    reportDetail(
        QStringLiteral("the tenth start since the last compaction: %1 (ratio %2 against the raw floor)")
            .arg(formatMs(tenthMs))
            .arg(tenthMs / c.baseline, 0, 'f', 2));
    report1mPhases(folder.scratch, folder.database);
}
const FigureRegistrar startup1mReg("startup_1m", startup1mFigure);

// The exit at a million people, in a program of its own so that its end is
// timed too: the start-up to the main window, an edit of the person shown,
// then ExitEdit (the edit written, the windows closed), the program's parts
// taken down and the process ended. The time runs from ExitEdit to the end
// of the process as its parent sees it.
const QString kEditedBox = QStringLiteral("Text6"); // the street address
const QString kEdit = QStringLiteral("xq");

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

int exitRunTask(const QStringList& args) {
    auto run = std::make_unique<ProgramRun>();
    run->startUp(args.value(0));
    if (!run->application.frmEdit() || run->app.endRequested)
        throw Error(Error::Code::Engine, QStringLiteral("the start-up did not end on the main window"));
    auto* box = run->application.frmEdit()->findChild<QLineEdit*>(kEditedBox);
    if (!box)
        throw Error(Error::Code::Engine, QStringLiteral("no box %1").arg(kEditedBox));
    box->setFocus();
    box->setText(box->text() + kEdit);
    settleEvents();
    const qint64 start = nowMs();
    if (!run->application.frmEdit()->ExitEdit())
        throw Error(Error::Code::Engine, QStringLiteral("ExitEdit refused to end"));
    const qint64 exited = nowMs();
    run.reset();
    std::printf("exit_started=%lld\nexitedit_ms=%lld\ntakedown_ms=%lld\n", static_cast<long long>(start),
                static_cast<long long>(exited - start), static_cast<long long>(nowMs() - exited));
    std::fflush(stdout);
    return 0;
}
const ChildTaskRegistrar exitRunReg("exit_run", exitRunTask);

void exit1mFigure(const FigureContext& ctx) {
    const StartupFolder folder;
    const QString source = cachedPeopleDatabase(k1M);
    SaveSettings(folder.settings(), folder.scratch.path());
    std::vector<double> totals;
    std::map<QString, QString> last;
    for (int run = 0; run < std::min(ctx.runs, 3); ++run) {
        folder.refill(source);
        last = runChild(QStringLiteral("exit_run"), {folder.scratch.path()});
        totals.push_back(double(nowMs() - last[QStringLiteral("exit_started")].toLongLong()));
        RawDb written(folder.database, true);
        if (written.scalar("SELECT count(*) FROM Data WHERE ADDR LIKE '%" + kEdit.toStdString() + "'") != "1")
            throw Error(Error::Code::Engine, QStringLiteral("the exit did not write the person shown"));
    }
    reportValue(QStringLiteral("exit_1m"), median(totals), QStringLiteral("ms"),
                QStringLiteral("<= 300 ms at 1M"));
    reportDetail(QStringLiteral("ExitEdit to the process ended (median of %1); last run: ExitEdit %2 ms, the "
                                "program's parts taken down %3 ms, the rest the process's own end")
                     .arg(totals.size())
                     .arg(last[QStringLiteral("exitedit_ms")], last[QStringLiteral("takedown_ms")]));
}
const FigureRegistrar exit1mReg("exit_1m", exit1mFigure);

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
