// The printouts to PDF through the Qt print device, against the same text
// drawn at the same places with a bare QPdfWriter and QPainter.

#include "harness.h"
#include "rawsqlite.h"
#include "session.h"

#include "base/error.h"
#include "base/scriptedprompter.h"
#include "print/fontmetrics.h"
#include "print/printouts.h"
#include "print/ui/frmprintprogress.h"
#include "print/ui/qtprintdevice.h"
#include "store/engine/database.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <vector>

namespace tolva::bench {

namespace {

constexpr qint64 k10k = 10000;
constexpr qint64 k1k = 1000;
constexpr qint64 k100k = 100000;
constexpr int kReferrers = 20000;
constexpr double kMarginPoints = print::QtPrintDevice::kMarginPoints;

// The bare side: a PDF writer on a file, Letter with the device's margins,
// text placed by centimetres from the printable area's top-left corner.
class BarePdf {
public:
    // The resolution and the layout are set before begin, so the first page already has them. A
    // centimetre is the resolution over 2.54: 600 dots to the inch would make it 236.2 dots.
    explicit BarePdf(const QString& path)
        : m_file(path), m_dotsPerCm(print::QtPrintDevice::kDotsPerInch / 2.54) {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(Error::Code::Io, QStringLiteral("cannot write ") + path);
        m_writer = std::make_unique<QPdfWriter>(&m_file);
        m_writer->setResolution(print::QtPrintDevice::kDotsPerInch);
        m_writer->setPageLayout(QPageLayout(
            QPageSize(QPageSize::Letter), QPageLayout::Portrait,
            QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints), QPageLayout::Point));
        m_painter.begin(m_writer.get());
    }
    // Must come before the first text call: until then the ascent is 0 and the text would sit too
    // high. The metrics are taken for the writer, so the ascent comes out in its dots and not in
    // those of the screen.
    void font(double points, bool bold) {
        m_painter.setFont(print::qtFont({QStringLiteral("Arial"), points, bold}));
        m_ascent = QFontMetricsF(m_painter.font(), m_writer.get()).ascent();
    }
    void text(double xCm, double yCm, const QString& s) {
        // Callers give the top of the line, while drawText wants the baseline; the ascent makes up
        // the difference. An empty string draws nothing, but its place on the page stays free.
        if (!s.isEmpty())
            m_painter.drawText(QPointF(xCm * m_dotsPerCm, yCm * m_dotsPerCm + m_ascent), s);
    }
    void newPage() { m_writer->newPage(); }
    void end() {
        // The painter ends first, because that writes the rest of the PDF and needs the file still
        // open.
        m_painter.end();
        m_file.close();
    }

private:
    // Declared in the order they build on each other: the writer on the file, the painter on the
    // writer. Destruction runs the other way, so none outlives what it writes to, even when an
    // exception skips end().
    QFile m_file;
    double m_dotsPerCm;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    double m_ascent = 0;
};

QString text(std::string_view s) {
    // Takes the length from the view, so no closing zero is needed, and copies the bytes, so the
    // result outlives the statement's next step.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The four lines of every label, read beforehand with raw SQLite.
std::vector<std::array<QString, 4>> labelLines(const QString& database) {
    RawDb raw(database, true);
    RawStatement st(raw, "SELECT COMPANY, FIRST_NAME, LAST_NAME, ADDR, CITY, STATE, ZIP FROM Data");
    std::vector<std::array<QString, 4>> lines;
    while (st.step())
        lines.push_back(
            {text(st.columnText(0)), text(st.columnText(1)) + ' ' + text(st.columnText(2)),
             text(st.columnText(3)),
             text(st.columnText(4)) + ", " + text(st.columnText(5)) + ' ' + text(st.columnText(6))});
    return lines;
}

// Three labels across and ten down, 7.0 cm and 2.6 cm apart, filled row by row. The 35th label is
// the fifth of sheet 2: row 1, column 1, so its lines start at x 7.0 and at y 3.3, 3.7, 4.1 and
// 4.5.
void drawLabels(const std::vector<std::array<QString, 4>>& labels, const QString& pdf) {
    BarePdf out(pdf);
    out.font(8, false);
    int column = 0, row = 0;
    for (const auto& label : labels) {
        double y = 0.7 + 2.6 * row;
        for (const QString& line : label) {
            out.text(7.0 * column, y, line);
            y += 0.4;
        }
        if (++column > 2) {
            column = 0;
            if (++row > 9) {
                row = 0;
                out.newPage();
            }
        }
    }
    out.end();
}

// The program builds its print device once (asking the print service for
// the default printer and its paper) and keeps it for every printout of the
// run, so a figure times the printouts on one device of its own.
void printLabelsTo(print::QtPrintDevice& device, const QString& database, const QString& pdf) {
    QFile file(pdf);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(Error::Code::Io, QStringLiteral("cannot write ") + pdf);
    // The device belongs to the caller and is used again, while the file lives only for this call;
    // each call therefore sets its own stream before it prints.
    device.setPdfStream(&file);
    // As the menu command runs it: the progress window shows once the run
    // passes half a second.
    const print::PrintProgress progress(device);
    print::PrintLabels(device, database, QStringLiteral("*"));
    file.close();
    // The one message the labels show: load the sheets.
    ScriptedPrompter& p = benchPrompter();
    // Cleared only when it is the single message there; anything else, or a second one, stays in
    // the list for expectNoMessages. Without the clearing, the next run's message would be that
    // second one.
    if (p.messages == QStringList{QStringLiteral("Load Avery 5160 labels in printer")})
        p.messages.clear();
}

void checkPages(const QString& pdf, const QString& figure) {
    // A missing file has size 0 here, so it fails just like one that holds next to nothing.
    if (QFileInfo(pdf).size() < 1000)
        throw Error(Error::Code::Io, figure + QStringLiteral(": no PDF was written"));
}

// Child task: peak memory of printing the labels of a database, ours or bare.
int labelsPeakTask(const QStringList& args) {
    const QString database = args.value(0);
    const QString pdf = args.value(1);
    const bool bare = args.value(2) == QLatin1String("bare");
    const long before = peakRssKb();
    // The bare side reads every label into memory before it draws, so its peak grows with the
    // number of labels too.
    if (bare)
        drawLabels(labelLines(database), pdf);
    else {
        print::QtPrintDevice device;
        printLabelsTo(device, database, pdf);
    }
    std::printf("before_kb=%ld\npeak_kb=%ld\n", before, peakRssKb());
    return 0;
}
const ChildTaskRegistrar labelsPeakReg("labels_peak", labelsPeakTask);

void labels10kFigure(const FigureContext& ctx) {
    DataFolderCopy data(k10k);
    const QString ours = data.folder() + QStringLiteral("/ours.pdf");
    const QString bare = data.folder() + QStringLiteral("/bare.pdf");
    // Read once, outside the timing, so the baseline's time is drawing alone while ours includes
    // the reading. The second comparison shows how large that part is.
    const auto lines = labelLines(data.database());
    print::QtPrintDevice device;
    const Comparison c = compare(ctx.runs, Work{[&] { printLabelsTo(device, data.database(), ours); }},
                                 Work{[&] { drawLabels(lines, bare); }});
    // The part of the difference that is reading the group: TolvaIT through
    // the engine against the plain read of the baseline's text.
    const Comparison reading = compare(ctx.runs, Work{[&] {
                                           auto database = db::Database::open(data.database(), false, true);
                                           db::QueryDef q = database->queryDef(QStringLiteral("TolvaIT"));
                                           q.setParameter(0, QStringLiteral("*"));
                                           auto rs =
                                               q.openRecordset(db::RecordsetType::Snapshot, db::kForwardOnly);
                                           for (; !rs->eof(); rs->moveNext())
                                               for (int f : {5, 2, 3, 6, 7, 8, 9})
                                                   (void)rs->value(f);
                                       }},
                                       Work{[&] { (void)labelLines(data.database()); }});
    expectNoMessages(QStringLiteral("labels_10k"));
    checkPages(ours, QStringLiteral("labels_10k"));
    reportRatio(QStringLiteral("labels_10k"), c, QStringLiteral("<= 1.15"));
    reportDetail(QStringLiteral("reading the group alone: TolvaIT through the engine %1, raw SQLite %2 "
                                "(the baseline reads before it is timed)")
                     .arg(formatMs(reading.ours), formatMs(reading.baseline)));
    reportDetail(
        QStringLiteral("%1 labels, %2 sheets; PDF %3 ours, %4 bare")
            .arg(lines.size())
            .arg((lines.size() + 29) / 30)
            .arg(formatMb(QFileInfo(ours).size() / 1024.0), formatMb(QFileInfo(bare).size() / 1024.0)));

    // Memory: the growth from 1,000 to 10,000 labels, ours against bare.
    DataFolderCopy small(k1k);
    // Each of the four cases gets a fresh child, because a peak never falls: after 10,000 labels,
    // 1,000 more would not show. The peak before printing is taken off, which leaves the growth
    // through the printout alone.
    const auto peak = [&](const QString& db, const char* mode) {
        const auto child =
            runChild(QStringLiteral("labels_peak"),
                     {db, data.folder() + QStringLiteral("/peak.pdf"), QString::fromLatin1(mode)});
        return child.at(QStringLiteral("peak_kb")).toDouble() -
               child.at(QStringLiteral("before_kb")).toDouble();
    };
    const double ours1k = peak(small.database(), "ours"), ours10k = peak(data.database(), "ours");
    const double bare1k = peak(small.database(), "bare"), bare10k = peak(data.database(), "bare");
    reportDetail(
        QStringLiteral("peak memory for the printout, 1k -> 10k labels: ours %1 -> %2, bare PDF writer "
                       "%3 -> %4")
            .arg(formatMb(ours1k), formatMb(ours10k), formatMb(bare1k), formatMb(bare10k)));
}
const FigureRegistrar labels10kReg("labels_10k", labels10kFigure);

// 100,000 people of whom the next 50,000 after the first 20,000 name one of
// the first 20,000 as their referrer: 20,000 referrers with 2 or 3 each.
void makeReferrers(const QString& database) {
    RawDb raw(database);
    // ID 20,001 gets 1, 40,000 gets 20,000 and 40,001 starts again at 1; the last one, 70,000,
    // gets 10,000. So persons 1 to 10,000 have 3 referrals each and the next 10,000 have 2.
    raw.exec("UPDATE Data SET REFERRED = CASE WHEN ID > " + std::to_string(kReferrers) +
             " AND ID <= " + std::to_string(kReferrers + 50000) + " THEN 1 + ((ID - " +
             std::to_string(kReferrers + 1) + ") % " + std::to_string(kReferrers) + ") ELSE 0 END");
}

// The best referrals query in SQLite's own dialect.
const char* const kRawReportSql =
    "SELECT count(d.REFERRED), r.FIRST_NAME, r.LAST_NAME, r.COMPANY FROM Data d JOIN Data r ON d.REFERRED = "
    "r.ID "
    "GROUP BY r.FIRST_NAME, r.LAST_NAME, r.COMPANY HAVING count(d.REFERRED) > 0 "
    "ORDER BY count(d.REFERRED) DESC, r.LAST_NAME";

void drawReport(RawDb& raw, const QString& pdf, const std::array<double, 3>& headingX) {
    // The query groups by name and company and not by ID, so referrers alike in all three share
    // one line with their counts added up.
    RawStatement st(raw, kRawReportSql);
    BarePdf out(pdf);
    // Leaves the plain font set, which the rows after it rely on.
    const auto heading = [&] {
        out.font(12, true);
        out.text(headingX[0], 0.5, QStringLiteral("Name"));
        out.text(headingX[1], 0.5, QStringLiteral("Company"));
        out.text(headingX[2], 0.5, QStringLiteral("#Referrals"));
        out.font(12, false);
    };
    heading();
    float y = 0.5f;
    while (st.step()) {
        y += 0.5f;
        out.text(1, y, text(st.columnText(1)) + ' ' + text(st.columnText(2)));
        out.text(8.5, y, text(st.columnText(3)));
        out.text(18, y, QString::number(st.columnInt(0)));
        // The test follows the drawing: the row at 26.0 is within the limit, the one at 26.5 is
        // still drawn and then turns the page. With y back at 0.5 the next row lands at 1.0, so a
        // page holds 52 rows.
        if (y > 26) {
            out.newPage();
            heading();
            y = 0.5f;
        }
    }
    out.end();
}

void report100kFigure(const FigureContext& ctx) {
    DataFolderCopy data(k100k);
    makeReferrers(data.database());
    const QString ours = data.folder() + QStringLiteral("/ours.pdf");
    const QString bare = data.folder() + QStringLiteral("/bare.pdf");
    // The heading's places by print zones, as the device finds them.
    print::ResolutionMetrics metrics(print::QtPrintDevice::kDotsPerInch);
    const print::PrintFont bold{QStringLiteral("Arial"), 12, true};
    // A zone is 14 average characters wide. The floor finds the zone in which the text before
    // ends, and + 3 goes to the start of the third zone after it. With zones of 3 cm and a Name
    // 1.2 cm wide, 2.2 / 3 gives 0, so Company starts at 9 cm; if that is 2 cm wide, 11 / 3 gives
    // 3 and the last heading starts at 18 cm.
    const double zone = 14 * metrics.metrics(bold).averageCharWidth;
    const double company =
        (std::floor((1 + metrics.textWidth(bold, QStringLiteral("Name"))) / zone) + 3) * zone;
    const double count =
        (std::floor((company + metrics.textWidth(bold, QStringLiteral("Company"))) / zone) + 3) * zone;
    RawDb raw(data.database(), true);
    print::QtPrintDevice device;
    const Comparison c = compare(ctx.runs, Work{[&] {
                                     // The file closes when the lambda returns, so finishing it is
                                     // inside the timed part, as it is for the bare side through
                                     // BarePdf::end.
                                     QFile file(ours);
                                     if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                                         throw Error(Error::Code::Io, QStringLiteral("cannot write ") + ours);
                                     device.setPdfStream(&file);
                                     const print::PrintProgress progress(device);
                                     print::PrnBestReferal(device, data.database());
                                 }},
                                 Work{[&] {
                                     drawReport(raw, bare, {1, company, count});
                                 }});
    // Where the difference lies: the query alone, through the engine and raw.
    const Comparison query =
        compare(ctx.runs, Work{[&] {
                    auto database = db::Database::open(data.database(), false, true);
                    auto rs = database->openRecordset(print::kBestReferralsSql, db::RecordsetType::Snapshot,
                                                      db::kForwardOnly);
                    // All four columns are fetched on both sides, so the times cover handing over
                    // the values and not only finding the rows.
                    for (; !rs->eof(); rs->moveNext())
                        for (int i = 0; i < 4; ++i)
                            (void)rs->value(i);
                }},
                Work{[&] {
                    RawStatement st(raw, kRawReportSql);
                    while (st.step())
                        for (int i = 0; i < 4; ++i)
                            (void)st.columnText(i);
                }});
    expectNoMessages(QStringLiteral("report_100k"));
    checkPages(ours, QStringLiteral("report_100k"));
    reportRatio(QStringLiteral("report_100k"), c, QStringLiteral("<= 1.2"));
    reportDetail(QStringLiteral("the query alone: engine %1, raw SQLite %2")
                     .arg(formatMs(query.ours), formatMs(query.baseline)));
    reportDetail(
        QStringLiteral("%1 people, %2 referrers; PDF %3 ours, %4 bare")
            .arg(k100k)
            .arg(kReferrers)
            .arg(formatMb(QFileInfo(ours).size() / 1024.0), formatMb(QFileInfo(bare).size() / 1024.0)));
}
const FigureRegistrar report100kReg("report_100k", report100kFigure);

} // namespace

} // namespace tolva::bench
