#include "exchange/importfile.h"

#include "exchange/csvimport.h"
#include "exchange/filenames.h"
#include "store/settings.h"

namespace tolva::exchange {

ImportOutcome importFile(const QString& databasePath, const QString& filePath, const ImportHooks& hooks) {
    std::unique_ptr<db::Database> db;
    std::unique_ptr<db::Recordset> data;
    try {
        db = db::Database::open(databasePath);
        data = db->openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset);
    } catch (const Error& e) {
        // The question still comes, so the user meets every failure the
        // same way; there is nothing to go on with.
        qCWarning(lcImport) << "the people file cannot be opened:" << e.message();
        return {0, askAbortImport(QStringLiteral("Import file header"))};
    }
    ImportSession session(*db, *data, hooks);
    const CsvImportResult r = importCsv(filePath, session);
    data->close();
    db->close();
    return {session.stored(), r.abandoned};
}

std::optional<QString> askImportFileName(const QString& dataFolder) {
    const QString request = QStringLiteral("Enter a valid filename for import file");
    return askFileName(request, request, [&](const QString& typed) -> std::optional<QString> {
        for (const QString& name : {typed, typed.toUpper()}) {
            const QString path = inFolder(name, dataFolder);
            if (FileExists(path))
                return path;
        }
        return std::nullopt;
    });
}

} // namespace tolva::exchange
