#include "exchange/importfile.h"

#include "base/prompter.h"
#include "exchange/csvimport.h"
#include "exchange/filenames.h"
#include "exchange/vcardimport.h"
#include "exchange/vcardwriter.h"
#include "store/engine/connection.h"
#include "store/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tolva::exchange {

std::optional<QString> whyNoPeople(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The start tells a binary file; the whole is read only while it is blank.
    constexpr qint64 kLook = 1 << 16;
    const QByteArray start = file.read(kLook);
    qsizetype controls = 0;
    bool blank = true;
    for (const char c : start) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return QStringLiteral("It is not a text file.");
        if (u < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f')
            ++controls;
        blank = blank && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    }
    if (controls * 100 > start.size())
        return QStringLiteral("It is not a text file.");
    while (blank && !file.atEnd()) {
        const QByteArray more = file.read(kLook);
        for (const char c : more)
            blank = blank && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    }
    if (blank)
        return QStringLiteral("The file is empty.");
    if (isVCardName(path)) {
        file.seek(0);
        bool found = false;
        while (!found && !file.atEnd())
            found = file.readLine().trimmed().toUpper() == "BEGIN:VCARD";
        if (!found)
            return QStringLiteral("It holds no vCard.");
    }
    return std::nullopt;
}

QString closingMessage(const ImportOutcome& outcome) {
    QString text = outcome.stored == 1 ? QStringLiteral("1 person was stored.")
                                       : QStringLiteral("%1 people were stored.").arg(outcome.stored);
    if (outcome.goneOn > 0)
        text += outcome.goneOn == 1
                    ? QStringLiteral("\r1 error question was answered No.")
                    : QStringLiteral("\r%1 error questions were answered No.").arg(outcome.goneOn);
    if (!outcome.logPath.isEmpty())
        text += QStringLiteral("\rWhy each question was asked is written in %1").arg(outcome.logPath);
    return text;
}

namespace {

// The reasons of the questions, in the file the closing message names.
QString writeLog(const QString& databasePath, const QString& filePath, const QStringList& reasons) {
    if (reasons.isEmpty())
        return {};
    const QString path = QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("tolva-import.log"));
    QSaveFile log(path);
    QByteArray text = "Import of " + filePath.toUtf8() + "\n";
    for (const QString& r : reasons)
        text += r.toUtf8() + "\n";
    if (!log.open(QIODevice::WriteOnly) || log.write(text) != text.size() || !log.commit()) {
        qCWarning(lcImport) << "the import's log cannot be written to" << path << ":" << log.errorString();
        return {};
    }
    return path;
}

} // namespace

ImportOutcome importFile(const QString& databasePath, const QString& filePath, const ImportHooks& hooks) {
    if (const std::optional<QString> why = whyNoPeople(filePath)) {
        qCInfo(lcImport).noquote() << filePath << "holds no people:" << *why;
        prompter().message(QStringLiteral("%1 holds no people Tolva can read.\r%2")
                               .arg(QFileInfo(filePath).fileName(), *why));
        ImportOutcome none;
        none.unreadable = true;
        return none;
    }
    std::unique_ptr<db::Database> db;
    std::unique_ptr<db::Recordset> data;
    try {
        db = db::Database::open(databasePath);
        // Room for the indexes of a large table: a batch then finds the
        // pages it changes in memory instead of reading them again.
        db->connection().exec(QStringLiteral("PRAGMA cache_size = -65536"));
        // Adds only: a set that kept every added person's key would grow
        // with the file.
        data = db->openRecordset(QStringLiteral("Data"), db::RecordsetType::Dynaset, db::kAppendOnly);
    } catch (const Error& e) {
        // The question still comes, so the user meets every failure the
        // same way; there is nothing to go on with.
        qCWarning(lcImport) << "the people file cannot be opened:" << e.message();
        ImportOutcome failed;
        failed.abandoned = askAbortImport(QStringLiteral("Import file header"));
        return failed;
    }
    ImportOutcome outcome;
    {
        // Ended before the file is closed: it may build the keyword index again.
        ImportSession session(*db, *data, hooks);
        outcome.abandoned = isVCardName(filePath) ? importVCards(filePath, session).abandoned
                                                  : importCsv(filePath, session).abandoned;
        outcome.stored = session.stored();
        outcome.goneOn = session.goneOn();
        outcome.logPath = writeLog(databasePath, filePath, session.reasons());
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
