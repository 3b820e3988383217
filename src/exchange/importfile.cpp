#include "exchange/importfile.h"

#include "exchange/csvimport.h"
#include "exchange/filenames.h"
#include "exchange/vcardimport.h"
#include "exchange/vcardwriter.h"
#include "store/engine/connection.h"
#include "store/settings.h"

namespace tolva::exchange {

ImportOutcome importFile(const QString& databasePath, const QString& filePath, const ImportHooks& hooks) {
    std::unique_ptr<db::Database> db;
    std::unique_ptr<db::Recordset> data;
    try {
        db = db::Database::open(databasePath);
        // Room for the indexes of a large table: a batch then finds the
        // pages it changes in memory instead of reading them again.
        db->connection().exec(QStringLiteral("PRAGMA cache_size = -65536"));
        data = db->openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset);
    } catch (const Error& e) {
        // The question still comes, so the user meets every failure the
        // same way; there is nothing to go on with.
        qCWarning(lcImport) << "the people file cannot be opened:" << e.message();
        return {0, askAbortImport(QStringLiteral("Import file header"))};
    }
    ImportOutcome outcome;
    {
        // Ended before the file is closed: it may build the keyword index again.
        ImportSession session(*db, *data, hooks);
        outcome.abandoned = isVCardName(filePath) ? importVCards(filePath, session).abandoned
                                                  : importCsv(filePath, session).abandoned;
        outcome.stored = session.stored();
    }
    data->close();
    db->close();
    return outcome;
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
