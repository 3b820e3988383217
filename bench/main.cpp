// tolva-bench NAME...: runs the named figures (all when none is named) and
// prints for each "NAME RATIO" (ours / baseline, measured in this run on the
// same data) or "NAME VALUE UNIT", with the medians behind it.

#include "harness.h"

#include "base/error.h"

#include <QApplication>
#include <QLoggingCategory>
#include <cstdio>

namespace {

struct KnownFigure {
    const char* name;
    const char* needs; // what must be built before the figure can run
};

// Every figure, in the order they run; a figure whose file is not compiled in
// yet is reported as skipped.
constexpr KnownFigure kFigures[] = {
    {"keyword", "the engine layer and the people database"},
    {"check_compact", "the engine layer and the people database"},
    {"translate_having", "the engine layer"},
    {"like_long_segment", "the engine layer"},
    {"open_1m", "the engine layer and the people database"},
    {"startup", "the splash window's start-up"},
    {"startup_1m", "the splash window's start-up"},
    {"exit_1m", "the splash window's start-up and the main window's exit"},
    {"move", "the main window"},
    {"rss_1m", "the main window"},
    {"keyword_window", "the main window's keyword filter"},
    {"keyword_1m", "the keyword index"},
    {"jump", "the main window's letter jump"},
    {"find", "the find window"},
    {"dropdown_1m", "the referral box's paged list"},
    {"findall_1m", "the find window's paged list"},
    {"findtext_1m", "the find window's paged list"},
    {"datamove", "the configure window's data-folder move"},
    {"labels_10k", "the printouts"},
    {"report_100k", "the printouts"},
    {"export_100k", "the export"},
    {"import_100k", "the import"},
    {"import_1m", "the import"},
    {"vcard_import_100k", "the vCard import"},
    {"tree_1m", "the referral tree"},
    {"best_all_100k", "the referral tree"},
    {"sync_first_10k", "the address book sync"},
    {"sync_idle_10k", "the address book sync"},
};

// The offscreen platform's notes (no raise(), no runtime folder) would only
// bury the figures; everything else still goes to stderr.
void quietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    std::fputs(qPrintable(qFormatLogMessage(type, context, message)), stderr);
    std::fputc('\n', stderr);
}

int usage() {
    std::fputs("usage: tolva-bench [--runs N] [NAME...]\nfigures:", stderr);
    for (const auto& f : kFigures)
        std::fprintf(stderr, " %s", f.name);
    std::fputc('\n', stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tolva::bench;
    // Windows are created but never shown on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietOffscreenNotes);
    // Each start-up logs which copy it made; the figures check that
    // themselves, and a line per start would bury them.
    QLoggingCategory::setFilterRules(QStringLiteral("tolva.store.info=false"));
    QApplication app(argc, argv);
    benchPrompter();
    const QStringList args = app.arguments().mid(1);

    if (args.size() >= 2 && args[0] == QLatin1String("--child")) {
        const ChildFn task = findChildTask(args[1]);
        if (!task)
            return 2;
        try {
            return task(args.mid(2));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child task %s: %s\n", qPrintable(args[1]), e.what());
            return 1;
        }
    }

    FigureContext context;
    QStringList wanted;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            bool ok = false;
            context.runs = args[++i].toInt(&ok);
            if (!ok || context.runs < 1)
                return usage();
            continue;
        }
        const bool known = std::any_of(std::begin(kFigures), std::end(kFigures), [&](const KnownFigure& f) {
            return args[i] == QLatin1String(f.name);
        });
        if (!known)
            return usage();
        wanted << args[i];
    }

    int failures = 0;
    for (const auto& f : kFigures) {
        const QString name = QString::fromLatin1(f.name);
        if (!wanted.isEmpty() && !wanted.contains(name))
            continue;
        const FigureFn run = findFigure(name);
        if (!run) {
            reportSkipped(name, QStringLiteral("needs %1, not built yet").arg(QLatin1String(f.needs)));
            continue;
        }
        try {
            run(context);
        } catch (const std::exception& e) {
            std::printf("%s failed (%s)\n", f.name, e.what());
            std::fflush(stdout);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
