// Figures of the main window: moving to the next person, the letter jump,
// the keyword filter and the memory the window needs on a large file.

#include "harness.h"
#include "rawsqlite.h"
#include "scratch.h"
#include "session.h"

#include "base/error.h"
#include "mainwin/ui/frmedit.h"
#include "store/settings.h"

#include <QLineEdit>
#include <QString>

namespace tolva::bench {

namespace {

constexpr qint64 k10k = 10000;
constexpr qint64 k100k = 100000;
constexpr qint64 k1M = 1000000;

// A move as the user sees it: the call and the repaint that follows.
double timedStep(const std::function<void()>& step) {
    return timeMs([&] {
        step();
        settleEvents();
    });
}

// The windows of several sizes are open at once and take turns, so a change
// of the machine's speed during the figure hits every size alike.
struct SizedSession {
    qint64 people;
    // Declared ahead of session: members are destroyed in reverse order, so the window goes before
    // the folder copy it was opened on.
    std::unique_ptr<DataFolderCopy> data;
    std::unique_ptr<MainWindowSession> session;
    std::vector<double> times;
};

// One entry per size, in the order given. moveFigure and jumpFigure rely on that order when they
// take front() or back() as the smallest or the largest file.
std::vector<SizedSession> openSessions(std::initializer_list<qint64> sizes) {
    std::vector<SizedSession> out;
    for (const qint64 n : sizes) {
        // Both parts are held by pointer, so moving the entry into the vector, or the vector
        // growing, leaves the folder copy and the window where they are.
        SizedSession s{n, std::make_unique<DataFolderCopy>(n), nullptr, {}};
        s.session = std::make_unique<MainWindowSession>(s.data->folder());
        out.push_back(std::move(s));
    }
    return out;
}

void moveFigure(const FigureContext& ctx) {
    constexpr int kWarmUp = 10;
    const int moves = 20 * ctx.runs;
    auto sessions = openSessions({k10k, k100k, k1M});
    // The step is the outer loop and the size the inner one, so every window makes move i before
    // any window makes move i + 1.
    for (int i = 0; i < kWarmUp + moves; ++i)
        for (auto& s : sessions) {
            const double ms = timedStep([&] { s.session->window().roster().GoNext(); });
            if (i >= kWarmUp)
                s.times.push_back(ms);
        }
    for (auto& s : sessions) {
        FrmEdit& w = s.session->window();
        // The warm-up moves count here too. The check takes it that a window starts at position 0
        // and that each move adds one: with 5 runs it must stand at 10 + 100 = 110. A GoNext that
        // did nothing would otherwise pass as a very fast one.
        if (w.state().CurrentPosition != kWarmUp + moves)
            throw Error(Error::Code::NoCurrentRecord, QStringLiteral("%1 moves ended at position %2")
                                                          .arg(kWarmUp + moves)
                                                          .arg(w.state().CurrentPosition));
    }
    expectNoMessages(QStringLiteral("move"));
    const double at10k = median(sessions.front().times);
    const double at1M = median(sessions.back().times);
    reportValue(QStringLiteral("move"), at1M, QStringLiteral("ms"), QStringLiteral("<= 2 ms at 1M"));
    for (const auto& s : sessions)
        reportDetail(QStringLiteral("%1 people: %2 per move (GoNext and repaint, median of %3 moves)")
                         .arg(s.people)
                         .arg(formatMs(median(s.times)))
                         .arg(moves));
    // A median of 0 at 10k cannot be divided by, so the ratio is then shown as 0.00. With 1.0 ms
    // at 10k and 1.2 ms at 1M it is 1.20.
    reportDetail(QStringLiteral("1M / 10k: %1  goal <= 1.50").arg(at10k > 0 ? at1M / at10k : 0, 0, 'f', 2));
}
const FigureRegistrar moveReg("move", moveFigure);

// Child task: peak memory of a process that opens the main window on a data
// folder and moves through some people.
int mainWindowPeakTask(const QStringList& args) {
    const long before = peakRssKb();
    {
        MainWindowSession session(args.value(0));
        for (int i = 0; i < 50; ++i)
            timedStep([&] { session.window().roster().GoNext(); });
        for (int letter = 0; letter < 26; ++letter)
            timedStep([&] { session.window().roster().jumpToLetter(letter); });
        // Printed while the window is still open. rss1mFigure looks up both values by the name
        // before the equals sign, so the names must stay the same on both sides.
        std::printf("peak_kb=%ld\n", peakRssKb());
    }
    std::printf("before_kb=%ld\n", before);
    return 0;
}
const ChildTaskRegistrar mainWindowPeakReg("mainwin_peak", mainWindowPeakTask);

// Measures in child processes, because a peak never falls again within a process: what earlier
// figures used in this one would be counted in. The reported value comes from the first child
// alone; the start-up child only adds a detail line.
void rss1mFigure(const FigureContext&) {
    DataFolderCopy data(k1M);
    const auto child = runChild(QStringLiteral("mainwin_peak"), {data.folder()});
    const double peak = child.at(QStringLiteral("peak_kb")).toDouble();
    const double before = child.at(QStringLiteral("before_kb")).toDouble();
    Settings settings;
    settings.ownerName = QStringLiteral("Bench Owner");
    settings.dataFolder = data.folder();
    SaveSettings(settings, data.folder());
    const auto startup = runChild(QStringLiteral("startup_peak"), {data.folder()});
    reportValue(QStringLiteral("rss_1m"), peak / 1024.0, QStringLiteral("MB"), QStringLiteral("<= 150 MB"));
    reportDetail(
        QStringLiteral("peak of the whole process with the main window open on %1 people, 50 moves and "
                       "26 letter jumps; %2 of it before the window was built")
            .arg(k1M)
            .arg(formatMb(before)));
    reportDetail(QStringLiteral("the whole start-up up to the main window on the same file: peak %1 (%2)")
                     .arg(formatMb(startup.at(QStringLiteral("peak_kb")).toDouble()),
                          formatMs(startup.at(QStringLiteral("ms")).toDouble())));
}
const FigureRegistrar rss1mReg("rss_1m", rss1mFigure);

void jumpFigure(const FigureContext& ctx) {
    // Every letter, in an order that jumps back and forth through the file.
    static constexpr char kLetters[] = "SMBWGQZCJHAXRLDYKPFUNTEOIV";
    auto sessions = openSessions({k100k, k1M});
    std::vector<QString> missed(sessions.size());
    // Pass 0 is the warm-up: its jumps are checked for where they land, but their times are
    // dropped. With 5 runs each size makes 6 passes, and 5 * 26 = 130 jumps go into the median.
    for (int run = 0; run <= ctx.runs; ++run)
        for (const char* c = kLetters; *c; ++c)
            for (size_t k = 0; k < sessions.size(); ++k) {
                FrmEdit& w = sessions[k].session->window();
                const double ms = timedStep([&] { w.roster().jumpToLetter(*c - 'A'); });
                if (run > 0)
                    sessions[k].times.push_back(ms);
                // Read after the clock has stopped. A letter is added again on every pass that
                // misses it, warm-up included, so missed can hold the same letter several times.
                if (!w.Text(2)->text().startsWith(QLatin1Char(*c), Qt::CaseInsensitive))
                    missed[k] += QLatin1Char(*c);
            }
    // A jump that stays put must be one to a letter nobody's name begins with.
    for (size_t k = 0; k < sessions.size(); ++k) {
        RawDb raw(sessions[k].data->database(), true);
        for (const QChar letter : missed[k]) {
            // In SQLite, LIKE ignores the case of ASCII letters, which agrees with the
            // case-insensitive startsWith above. For Q the pattern is Q%; a count above 0 means
            // there was a name to land on, and the figure fails.
            RawStatement count(raw, "SELECT count(*) FROM Data WHERE LAST_NAME LIKE ?1");
            count.bindText(1, QString(letter).toStdString() + "%");
            if (count.step() && count.columnInt(0) > 0)
                throw Error(Error::Code::Engine,
                            QStringLiteral("the jump to %1 did not land on such a name").arg(letter));
        }
    }
    expectNoMessages(QStringLiteral("jump"));
    reportValue(QStringLiteral("jump"), median(sessions.back().times), QStringLiteral("ms"),
                QStringLiteral("<= 20 ms at 1M"));
    for (const auto& s : sessions)
        reportDetail(QStringLiteral("%1 people: %2 per jump (jumpToLetter and repaint, median of %3 jumps)")
                         .arg(s.people)
                         .arg(formatMs(median(s.times)))
                         .arg(ctx.runs * 26));
}
const FigureRegistrar jumpReg("jump", jumpFigure);

void keywordWindowFigure(const FigureContext& ctx) {
    DataFolderCopy data(k100k);
    MainWindowSession session(data.folder());
    FrmEdit& w = session.window();
    RawDb raw(data.database(), true);
    const QString word = kKeyword.toUpper();

    int rawCount = -1;
    // Back to the whole table between runs, so every timed call filters anew.
    const Work ours{[&] {
                        w.reTOLVA(kKeyword);
                        settleEvents();
                    },
                    [&] {
                        w.reTOLVA(QString());
                        settleEvents();
                    }};
    // The same group the best raw way, and the count of everyone the
    // status line shows beside it.
    const Work baseline{[&] {
        rawCount = rawKeywordGroup(raw, word);
        RawStatement count(raw, "SELECT count(*) FROM Data");
        // The step alone makes SQLite count the rows, so the number itself need not be read.
        count.step();
    }};
    // The check below reads the group still set in the window, so the last call to reTOLVA has to
    // be one with the keyword and not the return to the whole table.
    const Comparison c = compare(ctx.runs, ours, baseline);
    expectNoMessages(QStringLiteral("keyword_window"));
    // The group's name is the word in capitals between asterisks, though reTOLVA is given kKeyword
    // as it is: smith would have to give *SMITH*.
    if (w.state().GroupCount != rawCount || w.state().CurrentGroup != QStringLiteral("*%1*").arg(word))
        throw Error(Error::Code::Engine, QStringLiteral("reTOLVA gave a group of %1 (%2), SQLite %3")
                                             .arg(w.state().GroupCount)
                                             .arg(w.state().CurrentGroup)
                                             .arg(rawCount));
    reportRatio(QStringLiteral("keyword_window"), c, QStringLiteral("<= 1.5"));
    reportDetail(QStringLiteral("group of %1 out of %2; status: %3")
                     .arg(rawCount)
                     .arg(k100k)
                     .arg(w.state().StatusText));
}
const FigureRegistrar keywordWindowReg("keyword_window", keywordWindowFigure);

} // namespace

} // namespace tolva::bench
