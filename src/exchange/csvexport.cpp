#include "exchange/csvexport.h"

#include "base/error.h"
#include "base/ownfiles.h"
#include "base/prompter.h"
#include "exchange/csvwriter.h"
#include "exchange/filenames.h"
#include "exchange/vcardwriter.h"
#include "store/engine/database.h"
#include "store/engine/transaction.h"
#include "store/groupqueries.h"
#include "store/peopledb.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <optional>

namespace tolva::exchange {

Q_LOGGING_CATEGORY(lcExport, "tolva.exchange.export")

namespace {

// One pass over the group in one character set; nullopt when a character
// does not fit it.
std::optional<int> writeRows(db::Database& db, const QString& pattern, QIODevice& out, Charset charset) {
    CsvWriter writer(out, charset);
    std::vector<QByteArray> header;
    for (const QString& name : exportHeader())
        header.push_back(name.toUtf8());
    if (!writer.writeLine(header))
        return std::nullopt;
    auto rs = openTolvaIT(db, pattern, db::RecordsetType::Snapshot, db::kForwardOnly);
    std::array<QByteArray, kExportFields.size()> line;
    int count = 0;
    while (!rs->eof()) {
        for (size_t i = 0; i < kExportFields.size(); ++i)
            line[i] = rs->utf8Value(kExportFields[i]); // Null gives the empty text
        if (!writer.writeLine(line))
            return std::nullopt;
        ++count;
        rs->moveNext();
    }
    rs->close();
    writer.flush();
    return count;
}

} // namespace

QStringList exportHeader() {
    return {QStringLiteral("PRE"),   QStringLiteral("FNAME"), QStringLiteral("LNAME"), QStringLiteral("SUF"),
            QStringLiteral("ORG"),   QStringLiteral("ADR"),   QStringLiteral("CTY"),   QStringLiteral("ST"),
            QStringLiteral("ZIP"),   QStringLiteral("PH"),    QStringLiteral("FAX"),   QStringLiteral("HM"),
            QStringLiteral("EMAIL"), QStringLiteral("TITLE"), QStringLiteral("NOTE")};
}

ExportResult writeExport(db::Database& db, const QString& pattern, QIODevice& out) {
    const qint64 start = out.pos();
    db::Transaction sameRows(db); // read only: rolled back at the end
    if (const auto n = writeRows(db, pattern, out, Charset::Windows1252))
        return {*n, Charset::Windows1252};
    if (!out.seek(start))
        throw Error(Error::Code::Io, out.errorString());
    // UTF-8 with its mark takes more bytes than Windows-1252 for the same
    // text, so the second pass covers everything the first one wrote.
    const auto n = writeRows(db, pattern, out, Charset::Utf8WithBom);
    if (!n || out.size() > out.pos())
        throw Error(Error::Code::Io, QStringLiteral("The export changed while it was written."));
    return {*n, Charset::Utf8WithBom};
}

ExportResult exportToFile(const QString& databasePath, const QString& pattern, const QString& path) {
    auto db = db::Database::open(databasePath, false, true);
    QSaveFile file(path);
    // The writers gather their own blocks; unbuffered, a failed write is
    // told at once and in the system's words ("No space left on device").
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(Error::Code::Io, file.errorString());
    const ExportResult result =
        isVCardName(path) ? writeVCards(*db, pattern, file) : writeExport(*db, pattern, file);
    db->close();
    if (!file.commit())
        throw Error(Error::Code::Io, file.errorString());
    return result;
}

void PrintToFile(const QString& pattern, const QString& dataFolder) {
    const std::optional<QString> path = askFileName(
        QStringLiteral("Enter filename for export file"),
        QStringLiteral("Enter a valid filename for export file"),
        [&](const QString& typed) -> std::optional<QString> {
            const QString p = inFolder(typed, dataFolder);
            // The program's own files are no name for an export, whatever the disk allows.
            return !isProgramFile(p, dataFolder) && CanCreateFile(p) ? std::optional(p) : std::nullopt;
        });
    if (!path)
        return;
    WaitCursor wait;
    const bool existed = QFileInfo::exists(*path);
    try {
        exportToFile(people::databasePath(dataFolder), pattern, *path);
    } catch (const Error& e) {
        qCWarning(lcExport) << "export to" << *path << "failed:" << e.message();
        prompter().message(QStringLiteral("The export could not be written: %1\r%2")
                               .arg(e.message(), existed ? QStringLiteral("%1 was left as it was").arg(*path)
                                                         : QStringLiteral("No file was made")));
    }
}

} // namespace tolva::exchange
