#include "store/peopledb.h"

#include "base/error.h"
#include "base/prompter.h"
#include "store/dbfiles.h"
#include "store/filestate.h"
#include "store/settings.h"

#include <QFile>
#include <QFileInfo>

namespace tolva {
namespace people {

db::TableDef dataTableDef() {
    db::TableDef def;
    def.name = QStringLiteral("Data");
    for (const PersonField& f : personFieldTable()) {
        const bool autoNumbered = f.position == ID;
        def.fields.push_back(db::FieldDef{QString::fromLatin1(f.name), f.type, f.width,
                                          autoNumbered ? db::kAutoIncrField : 0,
                                          f.type != db::FieldType::Long});
    }
    const auto index = [](const char* name, const char* field) {
        return db::IndexDef{QString::fromLatin1(name), {QString::fromLatin1(field)}, false, false};
    };
    def.indexes = {
        db::IndexDef{
            QStringLiteral("PrimaryKey"), {QStringLiteral("Last_Name"), QStringLiteral("ID")}, true, true},
        index("Company", "COMPANY"),
        index("First_Name", "First_Name"),
        index("ID", "ID"),
        index("LAST_NAME", "LAST_NAME"),
        index("PHONE", "PHONE"),
        index("CITY", "CITY"),
        index("STATE", "STATE"),
        index("ZIP", "ZIP"),
    };
    return def;
}

QString databasePath(const QString& dataFolder) {
    return dataFolder + QLatin1Char('/') + kDatabaseFile;
}

} // namespace people

namespace {

// The last count and the state of the file it was read from. The main window
// counts after every name edit and filter, and at a million people a count
// takes tens of milliseconds; while the file has not changed the answer is
// the same.
struct LastCount {
    QString path;
    FileState state;
    int count = 0;
};
std::optional<LastCount> g_lastCount;

int countStoredRows(const QString& databasePath) {
    auto database = db::Database::open(databasePath, false, true);
    auto rs = database->openRecordset(people::kCountSql, db::RecordsetType::Snapshot, db::kForwardOnly);
    const qlonglong count = rs->eof() ? 0 : rs->value(0).toLongLong();
    rs->close();
    database->close();
    return int(count);
}

} // namespace

int CountPeople(const QString& databasePath) {
    const std::optional<FileState> before = fileStateOf(databasePath);
    if (before && g_lastCount && g_lastCount->path == databasePath && g_lastCount->state == *before)
        return g_lastCount->count;
    const int count = countStoredRows(databasePath);
    // Kept only when no commit came between the two looks at the file.
    const std::optional<FileState> after = fileStateOf(databasePath);
    if (before && after && *before == *after)
        g_lastCount = LastCount{databasePath, *after, count};
    else
        g_lastCount.reset();
    return count;
}

bool CreateFile(const QString& fn, const std::function<void(int)>& refBar) {
    const auto progress = [&refBar](int per) {
        if (refBar)
            refBar(per);
    };
    if (FileExists(fn)) {
        const QString question =
            QStringLiteral("Replace the corrupt data file") + QLatin1Char('\r') + fn + QStringLiteral(" ?");
        if (!prompter().askYesNo(question, QStringLiteral("Overwrite file"))) {
            prompter().message(QStringLiteral("File needs to be recreated, exiting..."));
            return false;
        }
        if (!QFile::remove(fn))
            throw Error(Error::Code::Io,
                        QStringLiteral("Data file cannot be replaced") + QLatin1Char('\r') + fn);
    }
    // A journal left by the file just removed would otherwise be played
    // back into the new one the first time it is opened.
    removeCompanionFiles(fn);

    // Raises before it makes anything when something stands at fn (a
    // folder, a link to nowhere): that is not ours to remove below.
    auto database = db::Database::create(fn, db::kDefaultLocale, db::kVersion20);
    try {
        progress(25);
        const db::TableDef def = people::dataTableDef();
        progress(30);
        database->appendTableDef(def);
        progress(35);
        database->createQueryDef(QStringLiteral("REFER"), people::kReferSql);
        database->createQueryDef(QStringLiteral("TolvaIT"), people::kTolvaItSql);
        database->close();
    } catch (...) {
        // A half-built file would pass the check at the next start and then
        // lack its stored queries; better no file, so it is built again.
        database.reset();
        QFile::remove(fn);
        removeCompanionFiles(fn);
        throw;
    }
    return true;
}

bool DatabaseCheck::FileOK(const QString& F) {
    m_repaired = false;
    m_keptCopy.clear();
    bool ok = false;
    int repairsLeft = kMaxRepairs;
    while (FileExists(F)) {
        try {
            m_db = db::Database::open(F, false, true);
        } catch (...) {
            m_db.reset();
        }
        if (m_db && testF(QStringLiteral("Data"))) {
            ok = true;
            break;
        }
        closeConnection();
        if (repairsLeft-- == 0 || !repair(F))
            break;
    }
    closeConnection();
    if (!m_repaired && !m_keptCopy.isEmpty()) {
        // Every repair failed and left the file as it was: the copy adds nothing.
        QFile::remove(m_keptCopy);
        removeCompanionFiles(m_keptCopy);
        m_keptCopy.clear();
    }
    return ok;
}

bool DatabaseCheck::repair(const QString& F) {
    // Only a plain file can hold a database; copying a pipe would wait for
    // ever for a writer.
    if (!QFileInfo(F).isFile())
        return false;
    // A repair keeps what it can read and drops the rest, so the file as it
    // was is copied first; without a copy it is not touched at all.
    if (m_keptCopy.isEmpty()) {
        const QString copy = setAsideName(F, QStringLiteral("damaged"), [](const QString& p) {
            return QFileInfo::exists(p) || QFileInfo::exists(p + QStringLiteral("-journal"));
        });
        bool copied = QFile::copy(F, copy);
        for (const QString& suffix : companionSuffixes())
            if (copied && QFile::exists(F + suffix))
                copied = QFile::copy(F + suffix, copy + suffix);
        if (!copied) {
            QFile::remove(copy);
            removeCompanionFiles(copy);
            return false;
        }
        m_keptCopy = copy;
    }
    try {
        db::Database::repair(F);
        m_repaired = true;
    } catch (...) {
    }
    return true;
}

bool DatabaseCheck::testF(const QString& tbl) {
    if (!m_db)
        return false;
    try {
        auto rs = m_db->openRecordset(tbl, db::RecordsetType::Snapshot);
        rs->close();
        return m_db->quickCheck() == QLatin1String("ok");
    } catch (...) {
        return false;
    }
}

void DatabaseCheck::closeConnection() {
    if (!m_db)
        return;
    try {
        m_db->close();
    } catch (...) {
    }
    m_db.reset();
}

} // namespace tolva
