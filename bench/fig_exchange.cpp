// Figures of the data exchange: the export of 100,000 people to a
// comma-separated file and the import of that file, each against the least
// SQLite and stdio must do for the same rows.

#include "generator.h"
#include "harness.h"
#include "rawsqlite.h"
#include "scratch.h"
#include "session.h"

#include "base/error.h"
#include "base/scriptedprompter.h"
#include "exchange/charset.h"
#include "exchange/csvexport.h"
#include "exchange/importfile.h"
#include "exchange/ui/importdata.h"
#include "mainwin/ui/frmedit.h"
#include "roster/roster.h"
#include "store/peopledb.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace tolva::bench {

namespace {

constexpr qint64 k100k = 100000;
constexpr qint64 k1M = 1000000;

// TolvaIT for "*" in SQLite's own dialect, with the export's fifteen columns,
// in the export's order, so both sides write the same file. The order is a
// sort of the matching rows, as the engine asks for; walking the primary key
// for it is slower.
const std::string kRawExportSelect =
    "SELECT PREFIX, FIRST_NAME, LAST_NAME, SUFFIX, COMPANY, ADDR, CITY, STATE, ZIP, PHONE, FAX_PHONE, "
    "HOME_PHONE, E_MAIL, TITLE, NOTES FROM Data WHERE FIRST_NAME LIKE '%' OR LAST_NAME LIKE '%' OR "
    "COMPANY LIKE '%' OR CITY LIKE '%' OR STATE LIKE '%' OR ZIP LIKE '%' OR PHONE LIKE '%' OR "
    "TITLE LIKE '%' OR NOTES LIKE '%' ";
const std::string kRawExportSql = kRawExportSelect + "ORDER BY +LAST_NAME, +ID";

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

enum class Writes { Buffered, ByCharacter };

// The export's lines with stdio: every value quoted, quotes doubled; a line
// is made in memory and written whole, or (the old baseline) written a
// character at a time with fputc.
int rawExport(const QString& database, const QString& file, const std::string& sql = kRawExportSql,
              Writes writes = Writes::Buffered) {
    RawDb raw(database, true);
    RawStatement st(raw, sql);
    std::FILE* out = std::fopen(file.toLocal8Bit().constData(), "wb");
    if (!out)
        throw Error(Error::Code::Io, QStringLiteral("cannot write %1").arg(file));
    std::fputs(
        "\"PRE\",\"FNAME\",\"LNAME\",\"SUF\",\"ORG\",\"ADR\",\"CTY\",\"ST\",\"ZIP\",\"PH\",\"FAX\",\"HM\","
        "\"EMAIL\",\"TITLE\",\"NOTE\"\r\n",
        out);
    int rows = 0;
    std::string line;
    while (st.step()) {
        line.clear();
        for (int i = 0; i < 15; ++i) {
            if (i)
                line += ',';
            line += '"';
            for (const char c : st.columnText(i)) {
                if (c == '"')
                    line += '"';
                line += c;
            }
            line += '"';
        }
        line += "\r\n";
        if (writes == Writes::Buffered) {
            std::fwrite(line.data(), 1, line.size(), out);
        } else {
            for (const char c : line)
                std::fputc(c, out);
        }
        ++rows;
    }
    std::fclose(out);
    return rows;
}

void exportFigure(const FigureContext& ctx) {
    const QString database = cachedPeopleDatabase(k100k);
    ScratchFolder scratch;
    const QString ourFile = scratch.file(QStringLiteral("ours.csv"));
    const QString rawFile = scratch.file(QStringLiteral("raw.csv"));
    int ours = 0;
    int raw = 0;
    const Work oursWork{
        [&] { ours = exchange::exportToFile(database, QStringLiteral("*"), ourFile).people; }};
    const Work rawWork{[&] { raw = rawExport(database, rawFile); }};
    const Comparison c = compare(ctx.runs, oursWork, rawWork);
    expectNoMessages(QStringLiteral("export_100k"));
    // The stdio side writes the stored UTF-8 as it is; ours is Windows-1252
    // when everything fits it, as the generated people do.
    if (ours != raw || exchange::fromWindows1252(fileBytes(ourFile)).toUtf8() != fileBytes(rawFile))
        throw Error(
            Error::Code::Engine,
            QStringLiteral("the export wrote %1 people, SQLite %2, or other bytes").arg(ours).arg(raw));
    reportRatio(QStringLiteral("export_100k"), c, QStringLiteral("<= 1.3"));
    // The old baseline walked the primary-key index for the order and wrote
    // with fputc; and no order at all:
    for (const auto& [what, order, writes] :
         {std::tuple{"walking the primary key, fputc", "ORDER BY LAST_NAME, ID", Writes::ByCharacter},
          std::tuple{"in no order, buffered", "", Writes::Buffered}}) {
        const std::string sql = kRawExportSelect + order;
        const Writes how = writes;
        const double ms = median(timeRuns(ctx.runs, {[&] { rawExport(database, rawFile, sql, how); }}));
        reportDetail(QStringLiteral("against SQLite %1: %2 (ratio %3)")
                         .arg(QLatin1String(what), formatMs(ms))
                         .arg(c.ours / ms, 0, 'f', 2));
    }
    reportDetail(
        QStringLiteral("%1 people, %2 against %3 written with stdio")
            .arg(ours)
            .arg(formatMb(QFile(ourFile).size() / 1024.0), formatMb(QFile(rawFile).size() / 1024.0)));
}
const FigureRegistrar exportReg("export_100k", exportFigure);

// The rows of a people file as the baseline inserts them: fifteen texts
// each, packed end to end, so a million of them fit in the memory of the
// process that times the floor.
class PackedRows {
public:
    static constexpr int kColumns = 15;
    explicit PackedRows(const QString& database) {
        RawDb raw(database, true);
        RawStatement st(raw, kRawExportSql);
        while (st.step()) {
            for (int i = 0; i < kColumns; ++i) {
                m_text += st.columnText(i);
                m_ends.push_back(m_text.size());
            }
        }
        m_text.shrink_to_fit();
        m_ends.shrink_to_fit();
    }
    size_t size() const { return m_ends.size() / kColumns; }
    std::string_view text(size_t row, int column) const {
        const size_t at = row * kColumns + size_t(column);
        const size_t begin = at == 0 ? 0 : m_ends[at - 1];
        return std::string_view(m_text).substr(begin, m_ends[at] - begin);
    }

private:
    std::string m_text;
    std::vector<size_t> m_ends;
};

// The fair floor of an import: the same rows into the same schema with raw
// prepared statements in one transaction, every index of table Data (the
// plain ones and the keyword index with its triggers) built once at the
// end rather than kept in step row by row.
void rawInsertIndexingAtTheEnd(const QString& database, const PackedRows& rows) {
    RawDb raw(database);
    raw.exec("BEGIN");
    std::vector<std::string> indexes;
    std::vector<std::string> triggers;
    std::vector<std::string> textIndexes;
    {
        RawStatement st(raw,
                        "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                        "(type IN ('index', 'trigger') AND tbl_name = 'Data' OR sql LIKE 'CREATE VIRTUAL%')");
        std::vector<std::pair<std::string, std::string>> drops;
        while (st.step()) {
            const std::string type(st.columnText(0));
            const std::string name(st.columnText(1));
            if (type == "index")
                indexes.emplace_back(st.columnText(2));
            else if (type == "trigger")
                triggers.emplace_back(st.columnText(2));
            else
                textIndexes.push_back(name);
            if (type != "table")
                drops.emplace_back(type, name);
        }
        st.reset();
        for (const auto& [type, name] : drops)
            raw.exec("DROP " + std::string(type == "index" ? "INDEX " : "TRIGGER ") + "\"" + name + "\"");
    }
    {
        RawStatement st(
            raw, "INSERT INTO Data (PREFIX, FIRST_NAME, LAST_NAME, SUFFIX, COMPANY, ADDR, CITY, STATE, "
                 "ZIP, PHONE, FAX_PHONE, HOME_PHONE, E_MAIL, TITLE, NOTES, REFERRED) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, 0)");
        for (size_t row = 0; row < rows.size(); ++row) {
            for (int i = 0; i < PackedRows::kColumns; ++i)
                st.bindText(i + 1, rows.text(row, i));
            st.step();
            st.reset();
        }
    }
    for (const std::string& sql : indexes)
        raw.exec(sql);
    for (const std::string& name : textIndexes)
        raw.exec("INSERT INTO \"" + name + "\"(\"" + name + "\") VALUES('rebuild')");
    for (const std::string& sql : triggers)
        raw.exec(sql);
    raw.exec("COMMIT");
}

// An empty people file, made once and copied over the target before every
// run, so each import starts from the same empty table.
class EmptyTarget {
public:
    explicit EmptyTarget(const ScratchFolder& scratch)
        : m_empty(scratch.file(QStringLiteral("empty.mdb"))),
          m_target(scratch.file(QStringLiteral("roster.mdb"))) {
        if (!CreateFile(m_empty))
            throw Error(Error::Code::Engine, QStringLiteral("cannot make an empty people file"));
    }
    const QString& path() const { return m_target; }
    void reset() const {
        QFile::remove(m_target);
        copyFile(m_empty, m_target);
    }

private:
    QString m_empty;
    QString m_target;
};

void importFigure(const FigureContext& ctx) {
    const QString source = cachedPeopleDatabase(k100k);
    ScratchFolder scratch;
    const QString file = scratch.file(QStringLiteral("people.csv"));
    exchange::exportToFile(source, QStringLiteral("*"), file);
    const EmptyTarget target(scratch);
    const PackedRows rows(source);

    int stored = 0;
    const Work ours{[&] { stored = exchange::importFile(target.path(), file).stored; },
                    [&] { target.reset(); }};
    // Against the fair floor, not an insert that keeps every index in step
    // row by row (which flatters the import, having to do the same).
    const Work baseline{[&] { rawInsertIndexingAtTheEnd(target.path(), rows); }, [&] { target.reset(); }};
    const Comparison c = compare(ctx.runs, ours, baseline);
    expectNoMessages(QStringLiteral("import_100k"));
    if (stored != int(rows.size()))
        throw Error(Error::Code::Engine,
                    QStringLiteral("the import stored %1 people of %2").arg(stored).arg(rows.size()));
    reportRatio(QStringLiteral("import_100k"), c, QStringLiteral("<= 1.5"));
    reportDetail(
        QStringLiteral("%1 people from a file of %2").arg(stored).arg(formatMb(QFile(file).size() / 1024.0)));
}
const FigureRegistrar importReg("import_100k", importFigure);

// Child task: "&Import Data" as the menu runs it, in a process of its own so
// its peak memory is the import's: the main window open on the people file,
// the file-name question answered with the file, the progress window shown,
// the closing message taken by the dialog seam. Prints the time and peak
// memory up to the end of the import (when the main window is asked to show
// the whole table), and the same after the table is shown.
int importWindowTask(const QStringList& args) {
    const QString dataFolder = args.value(0);
    const QString file = args.value(1);
    ScriptedPrompter& prompter = benchPrompter();
    MainWindowSession session(dataFolder);
    const long before = peakRssKb();
    prompter.setNextInput(file);
    QElapsedTimer timer;
    qint64 importMs = 0;
    long importPeak = 0;
    timer.start();
    exchange::ImportData({dataFolder, [&] { session.window().hide(); },
                          [&] {
                              importMs = timer.elapsed();
                              importPeak = peakRssKb();
                              session.window().roster().reTOLVAall();
                          },
                          [&] {
                              session.window().show();
                              settleEvents();
                          }});
    const qint64 allMs = timer.elapsed();
    const QString expected = QStringLiteral("%1 people were stored.").arg(args.value(2));
    if (prompter.messages != QStringList{expected} || !prompter.questions.isEmpty()) {
        std::fprintf(stderr, "the import showed: %s\n",
                     qPrintable((prompter.messages + prompter.questions).join(QLatin1String(" | "))));
        return 1;
    }
    std::printf("ms=%lld\npeak_kb=%ld\nbefore_kb=%ld\nall_ms=%lld\nall_peak_kb=%ld\n", importMs, importPeak,
                before, allMs, peakRssKb());
    return 0;
}
const ChildTaskRegistrar importWindowReg("import_window", importWindowTask);

// A million people through the menu command against the fair floor, with
// the peak memory of the import's process.
void import1mFigure(const FigureContext& ctx) {
    const QString source = cachedPeopleDatabase(k1M);
    ScratchFolder scratch;
    const QString file = scratch.file(QStringLiteral("people.csv"));
    exchange::exportToFile(source, QStringLiteral("*"), file);
    const EmptyTarget target(scratch);
    const PackedRows rows(source);
    // Each side takes a minute or two: a few runs, no warm-up (the export
    // has just read the file into the cache).
    const int runs = std::min(ctx.runs, 3);
    std::vector<double> ours;
    std::vector<double> floor;
    std::vector<double> peaks;
    std::map<QString, QString> last;
    for (int run = 0; run < runs; ++run) {
        const bool oursFirst = run % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            target.reset();
            if ((side == 0) == oursFirst) {
                const auto child = runChild(QStringLiteral("import_window"),
                                            {scratch.path(), file, QString::number(rows.size())});
                ours.push_back(child.at(QStringLiteral("ms")).toDouble());
                peaks.push_back(child.at(QStringLiteral("peak_kb")).toDouble());
                last = child;
            } else {
                floor.push_back(timeMs([&] { rawInsertIndexingAtTheEnd(target.path(), rows); }));
            }
        }
    }
    expectNoMessages(QStringLiteral("import_1m"));
    const Comparison c{median(ours), median(floor), runs};
    reportRatio(QStringLiteral("import_1m"), c, QStringLiteral("<= 2.0"));
    const double peak = *std::max_element(peaks.begin(), peaks.end());
    reportValue(QStringLiteral("import_1m_rss_mb"), peak / 1024.0, QStringLiteral("MB"),
                QStringLiteral("<= 100 MB"));
    reportDetail(QStringLiteral("%1 people from a file of %2 through the menu command, the main window open; "
                                "peak memory of its process %3, %4 of it before the import began")
                     .arg(rows.size())
                     .arg(formatMb(QFile(file).size() / 1024.0), formatMb(peak),
                          formatMb(last.at(QStringLiteral("before_kb")).toDouble())));
    reportDetail(QStringLiteral("with the whole table shown again after it: %1, peak %2")
                     .arg(formatMs(last.at(QStringLiteral("all_ms")).toDouble()),
                          formatMb(last.at(QStringLiteral("all_peak_kb")).toDouble())));
}
const FigureRegistrar import1mReg("import_1m", import1mFigure);

// The same people as vCard cards against the CSV import of them.
void vcardImportFigure(const FigureContext& ctx) {
    const QString source = cachedPeopleDatabase(k100k);
    ScratchFolder scratch;
    const QString csv = scratch.file(QStringLiteral("people.csv"));
    const QString cards = scratch.file(QStringLiteral("people.vcf"));
    exchange::exportToFile(source, QStringLiteral("*"), csv);
    exchange::exportToFile(source, QStringLiteral("*"), cards);
    const EmptyTarget target(scratch);
    int fromCards = 0;
    int fromCsv = 0;
    const Work ours{[&] { fromCards = exchange::importFile(target.path(), cards).stored; },
                    [&] { target.reset(); }};
    const Work baseline{[&] { fromCsv = exchange::importFile(target.path(), csv).stored; },
                        [&] { target.reset(); }};
    const Comparison c = compare(ctx.runs, ours, baseline);
    benchPrompter().messages.clear(); // the count of values put into the notes
    expectNoMessages(QStringLiteral("vcard_import_100k"));
    if (fromCards != fromCsv)
        throw Error(
            Error::Code::Engine,
            QStringLiteral("%1 people from the cards, %2 from the CSV file").arg(fromCards).arg(fromCsv));
    reportRatio(QStringLiteral("vcard_import_100k"), c, QStringLiteral("<= 2.0"));
    reportDetail(QStringLiteral("%1 people, cards %2, CSV %3")
                     .arg(fromCards)
                     .arg(formatMb(QFile(cards).size() / 1024.0), formatMb(QFile(csv).size() / 1024.0)));
}
const FigureRegistrar vcardImportReg("vcard_import_100k", vcardImportFigure);

} // namespace

} // namespace tolva::bench
