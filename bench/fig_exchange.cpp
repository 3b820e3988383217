// Figures of the data exchange: the export of 100,000 people to a
// comma-separated file and the import of that file, each against the least
// SQLite and stdio must do for the same rows.

#include "generator.h"
#include "harness.h"
#include "rawsqlite.h"
#include "scratch.h"

#include "base/error.h"
#include "base/scriptedprompter.h"
#include "exchange/charset.h"
#include "exchange/csvexport.h"
#include "exchange/importfile.h"
#include "store/peopledb.h"

#include <QFile>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace tolva::bench {

namespace {

constexpr qint64 k100k = 100000;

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

// The rows of a people file as the baseline inserts them: fifteen texts each.
std::vector<std::vector<std::string>> readRows(const QString& database) {
    RawDb raw(database, true);
    RawStatement st(raw, kRawExportSql);
    std::vector<std::vector<std::string>> rows;
    while (st.step()) {
        std::vector<std::string> row;
        for (int i = 0; i < 15; ++i)
            row.emplace_back(st.columnText(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The fair floor of an import: the same rows into the same schema with raw
// prepared statements in one transaction, every index of table Data (the
// plain ones and the keyword index with its triggers) built once at the
// end rather than kept in step row by row.
void rawInsertIndexingAtTheEnd(const QString& database, const std::vector<std::vector<std::string>>& rows) {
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
        for (const auto& row : rows) {
            for (int i = 0; i < 15; ++i)
                st.bindText(i + 1, row[size_t(i)]);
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
    const auto rows = readRows(source);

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
