#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace tolva {
class ScriptedPrompter;
}

namespace tolva::bench {

struct FigureContext {
    int runs = 9; // timed repetitions after one warm-up
};

using FigureFn = void (*)(const FigureContext&);
// A task run in a child process (for a clean peak-memory figure): prints
// key=value lines on stdout and returns the exit code.
using ChildFn = int (*)(const QStringList& args);

// Figure files register themselves with a static registrar, so a figure
// exists exactly when its file is compiled in.
struct FigureRegistrar {
    FigureRegistrar(const char* name, FigureFn fn);
};
struct ChildTaskRegistrar {
    ChildTaskRegistrar(const char* name, ChildFn fn);
};
FigureFn findFigure(const QString& name);
ChildFn findChildTask(const QString& name);

// One measured piece of work: setup runs untimed before every repetition.
struct Work {
    std::function<void()> run;
    std::function<void()> setup = {};
};

// Milliseconds of each timed repetition of work (after one warm-up).
std::vector<double> timeRuns(int runs, const Work& work);
double median(std::vector<double> values);

struct Comparison {
    double ours = 0;     // median, ms
    double baseline = 0; // median, ms
    int runs = 0;
};
// Ours and the baseline alternate, so a drift of the machine's speed during
// the figure hits both sides alike.
Comparison compare(int runs, const Work& ours, const Work& baseline);

// Milliseconds taken by f.
double timeMs(const std::function<void()>& f);

// "NAME RATIO  goal ..." and the medians it came from.
void reportRatio(const QString& name, const Comparison& c, const QString& goal);
// "NAME VALUE UNIT  goal ..."
void reportValue(const QString& name, double value, const QString& unit, const QString& goal = {});
// An indented line of detail under the figure.
void reportDetail(const QString& text);
void reportSkipped(const QString& name, const QString& reason);

// Peak and current resident memory of this process, in kB (VmHWM, VmRSS).
long peakRssKb();
long currentRssKb();

// Runs this program again as "--child task args..." and collects the
// key=value lines it prints. Raises tolva::Error when the child fails.
std::map<QString, QString> runChild(const QString& task, const QStringList& args);

// The prompter every figure runs under: no dialog ever waits for a user.
// A figure calls expectNoMessages() after its work, so that an error shown in
// a message box (and the short path it took) is not reported as a figure.
ScriptedPrompter& benchPrompter();
void expectNoMessages(const QString& figure);

// Lets pending window events run (repaints, deferred deletes).
void settleEvents();

// Copies a file, replacing the destination; raises tolva::Error on failure.
void copyFile(const QString& from, const QString& to);

QString formatMs(double ms);
QString formatMb(double kb);

} // namespace tolva::bench
