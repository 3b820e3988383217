/*
 * Times pieces of work and prints the results as benchmark figures. Figures and child tasks enter
 * two name tables while static objects are constructed, and main looks them up there afterwards. A
 * figure passes its work to compare or timeRuns, which repeat it and leave out the first round,
 * then hands the outcome to a report function that writes to stdout. For a process of its own,
 * runChild starts this same program and reads key=value lines back.
 */
#include "harness.h"

#include "base/error.h"
#include "base/scriptedprompter.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace tolva::bench {

namespace {

// A function-local static exists from its first use, so a registrar in another source file can add
// to it whatever order the files' static objects are initialized in.
std::map<QString, FigureFn>& figures() {
    static std::map<QString, FigureFn> m;
    return m;
}
std::map<QString, ChildFn>& childTasks() {
    static std::map<QString, ChildFn> m;
    return m;
}

void printLine(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // The colon stops a key from matching a longer one that starts alike. A line such as "VmRSS:
    // 5120 kB" gives 5120; an unreadable file or absent key gives -1.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

FigureRegistrar::FigureRegistrar(const char* name, FigureFn fn) {
    figures()[QString::fromLatin1(name)] = fn;
}
ChildTaskRegistrar::ChildTaskRegistrar(const char* name, ChildFn fn) {
    childTasks()[QString::fromLatin1(name)] = fn;
}

FigureFn findFigure(const QString& name) {
    // find, not operator[], so asking for an unknown name adds no null entry; the caller gets
    // nullptr.
    const auto it = figures().find(name);
    return it == figures().end() ? nullptr : it->second;
}
ChildFn findChildTask(const QString& name) {
    const auto it = childTasks().find(name);
    return it == childTasks().end() ? nullptr : it->second;
}

double timeMs(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

std::vector<double> timeRuns(int runs, const Work& work) {
    std::vector<double> out;
    // Runs once more than asked: 9 runs mean 10 executions and 9 results, each preceded by the
    // untimed setup.
    for (int i = 0; i <= runs; ++i) {
        if (work.setup)
            work.setup();
        const double ms = timeMs(work.run);
        if (i > 0) // the first run warms caches and is not counted
            out.push_back(ms);
    }
    return out;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the middle two: 1, 2, 3, 4 gives 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Comparison compare(int runs, const Work& ours, const Work& baseline) {
    std::vector<double> a, b;
    for (int i = 0; i <= runs; ++i) {
        // Alternate which side goes first as well, so neither always runs on
        // caches the other just warmed.
        const bool oursFirst = i % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            // In round 0 side 0 is ours; in round 1 the comparison flips and side 0 is the
            // baseline. Each side still gets one result per counted round.
            const bool isOurs = (side == 0) == oursFirst;
            const Work& w = isOurs ? ours : baseline;
            if (w.setup)
                w.setup();
            const double ms = timeMs(w.run);
            if (i > 0)
                (isOurs ? a : b).push_back(ms);
        }
    }
    return {median(a), median(b), runs};
}

QString formatMs(double ms) {
    if (ms < 1)
        return QStringLiteral("%1 ms").arg(ms, 0, 'f', 3);
    if (ms < 100)
        return QStringLiteral("%1 ms").arg(ms, 0, 'f', 2);
    return QStringLiteral("%1 ms").arg(ms, 0, 'f', 0);
}

QString formatMb(double kb) {
    return QStringLiteral("%1 MB").arg(kb / 1024.0, 0, 'f', 1);
}

void reportRatio(const QString& name, const Comparison& c, const QString& goal) {
    // A baseline of 0 reports 0.00 instead of dividing by zero. The goal is only printed, not
    // compared with the ratio.
    const double ratio = c.baseline > 0 ? c.ours / c.baseline : 0;
    QString line = QStringLiteral("%1 %2").arg(name).arg(ratio, 0, 'f', 2);
    if (!goal.isEmpty())
        line += QStringLiteral("  goal %1").arg(goal);
    printLine(line);
    reportDetail(QStringLiteral("ours %1  baseline %2  (median of %3)")
                     .arg(formatMs(c.ours), formatMs(c.baseline))
                     .arg(c.runs));
}

void reportValue(const QString& name, double value, const QString& unit, const QString& goal) {
    const int decimals = value < 10 ? 3 : value < 100 ? 2 : 1;
    QString line = QStringLiteral("%1 %2 %3").arg(name).arg(value, 0, 'f', decimals).arg(unit);
    if (!goal.isEmpty())
        line += QStringLiteral("  goal %1").arg(goal);
    printLine(line);
}

void reportDetail(const QString& text) {
    printLine(QStringLiteral("  ") + text);
}

void reportSkipped(const QString& name, const QString& reason) {
    printLine(QStringLiteral("%1 skipped (%2)").arg(name, reason));
}

long peakRssKb() {
    // The peak covers the whole life of the process, earlier figures included, which is why a
    // clean reading needs runChild.
    return statusKb("VmHWM");
}
long currentRssKb() {
    return statusKb("VmRSS");
}

std::map<QString, QString> runChild(const QString& task, const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child"), task} + args);
    // Waits without a time limit, and also fails if the child could not be started. Its stderr
    // goes straight through, so its own error text stays visible.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw Error(Error::Code::Engine, QStringLiteral("child task %1 %2 failed (exit code %3)")
                                             .arg(task, args.join(QLatin1Char(' ')))
                                             .arg(child.exitCode()));
    std::map<QString, QString> out;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        // Splits at the first '=', so "a=b=c" gives key a and value "b=c". Lines without a key are
        // ignored, and a repeated key keeps its last value.
        const auto eq = line.indexOf('=');
        if (eq > 0)
            out[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1)).trimmed();
    }
    return out;
}

void copyFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::copy_file(from.toStdString(), to.toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        throw Error(Error::Code::Io, QStringLiteral("could not copy %1 to %2: %3")
                                         .arg(from, to, QString::fromStdString(ec.message())));
}

ScriptedPrompter& benchPrompter() {
    static ScriptedPrompter p;
    return p;
}

void expectNoMessages(const QString& figure) {
    ScriptedPrompter& p = benchPrompter();
    // Copied before the lists are cleared, so that they are empty again even when this throws and
    // the next figure is not blamed for these messages.
    const QStringList shown = p.messages + p.questions;
    p.messages.clear();
    p.questions.clear();
    p.questionTitles.clear();
    if (!shown.isEmpty())
        throw Error(
            Error::Code::Engine,
            QStringLiteral("%1 showed: %2")
                .arg(figure, shown.join(QStringLiteral(" | ")).replace(QLatin1Char('\r'), QLatin1Char(' '))));
}

void settleEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace tolva::bench
