#include "store/peopledb.h"

#include "base/error.h"
#include "base/prompter.h"
#include "store/dbfiles.h"
#include "store/engine/connection.h"
#include "store/filestate.h"
#include "store/keywordindex.h"
#include "store/nameorderindex.h"
#include "store/referredindex.h"
#include "store/settings.h"
#include "store/storelog.h"
#include "store/usermessages.h"

#include <QFile>
#include <QFileInfo>

#include <thread>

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

} // namespace

int countPeopleAnew(const QString& databasePath) {
    auto database = db::Database::open(databasePath, false, true);
    auto rs = database->openRecordset(people::kCountSql, db::RecordsetType::Snapshot, db::kForwardOnly);
    const qlonglong count = rs->eof() ? 0 : rs->value(0).toLongLong();
    rs->close();
    database->close();
    return int(count);
}

int CountPeople(const QString& databasePath) {
    const std::optional<FileState> before = fileStateOf(databasePath);
    if (before && g_lastCount && g_lastCount->path == databasePath && g_lastCount->state == *before)
        return g_lastCount->count;
    const int count = countPeopleAnew(databasePath);
    // Kept only when no commit came between the two looks at the file.
    const std::optional<FileState> after = fileStateOf(databasePath);
    if (before && after && *before == *after)
        g_lastCount = LastCount{databasePath, *after, count};
    else
        g_lastCount.reset();
    return count;
}

std::optional<AsidePeople> peopleAside(const QString& path, const QString& inUse) {
    try {
        auto database = db::Database::open(path, false, true);
        db::Connection& conn = database->connection();
        AsidePeople found;
        found.held = int(conn.scalar(QStringLiteral("SELECT count(*) FROM Data")).toLongLong());
        found.notInUse = found.held;
        if (!inUse.isEmpty() && FileExists(inUse)) {
            db::Statement attach = conn.prepare(QStringLiteral("ATTACH DATABASE ?1 AS in_use"));
            attach.bindText(1, inUse);
            attach.run();
            try {
                found.notInUse =
                    int(conn.scalar(QStringLiteral("SELECT count(*) FROM main.Data WHERE ID NOT IN "
                                                   "(SELECT ID FROM in_use.Data)"))
                            .toLongLong());
            } catch (const Error& e) {
                // The file in use is no people file (a new one not yet built).
                qCInfo(lcStore) << "cannot compare" << path << "with" << inUse << ":" << e.message();
            }
        }
        return found;
    } catch (const Error& e) {
        qCWarning(lcStore) << "cannot count the people of" << path << ":" << e.message();
        return std::nullopt;
    }
}

QString asidePeopleLine(const QString& path, const QString& inUse) {
    const std::optional<AsidePeople> found = peopleAside(path, inUse);
    if (!found)
        return QStringLiteral("None of its people can be read");
    const QString inUseName =
        inUse.isEmpty() ? QStringLiteral("the new data file") : QFileInfo(inUse).fileName();
    QString line = QStringLiteral("It holds %1 people, %2 of them not in %3")
                       .arg(found->held)
                       .arg(found->notInUse)
                       .arg(inUseName);
    if (found->notInUse > 0)
        line += QLatin1Char('\r') +
                QStringLiteral("Keep %1: those people are in no other file").arg(QFileInfo(path).fileName());
    return line;
}

bool restoreStoredQueries(const QString& databasePath) {
    const std::pair<QString, QString> stored[] = {{QStringLiteral("REFER"), people::kReferSql},
                                                  {QStringLiteral("TolvaIT"), people::kTolvaItSql}};
    std::unique_ptr<db::Database> database;
    bool written = false;
    for (const auto& [name, sql] : stored) {
        if (!database)
            database = db::Database::open(databasePath, false, true);
        if (database->queryDefNames().contains(name, Qt::CaseInsensitive)) {
            try {
                if (database->queryDef(name).sql() == sql)
                    continue;
            } catch (const Error&) {
                // A text that no longer reads as a query: written again below.
            }
        }
        if (database->isReadOnly())
            database = db::Database::open(databasePath);
        database->setQueryDefSql(name, sql);
        written = true;
    }
    return written;
}

bool CreateFile(const QString& fn, const std::function<void(int)>& refBar, StartupFileOps* ops) {
    StartupFileOps& files = ops ? *ops : plainFileOps();
    const auto progress = [&refBar](int per) {
        if (refBar)
            refBar(per);
    };
    QString setAside;
    if (FileExists(fn)) {
        const QString question =
            QStringLiteral("Replace the corrupt data file") + QLatin1Char('\r') + fn + QStringLiteral(" ?");
        if (!prompter().askYesNo(question, QStringLiteral("Overwrite file"))) {
            prompter().message(QStringLiteral("File needs to be recreated, exiting..."));
            return false;
        }
        // The file may be the only copy of the people: it is kept, never deleted.
        const QString aside = freeAsideName(fn, QStringLiteral("damaged"), files);
        if (!moveWithCompanions(fn, aside, files))
            throw Error(Error::Code::Io, QStringLiteral("The damaged data file cannot be set aside") +
                                             QLatin1Char('\r') + fn + QLatin1Char('\r') +
                                             QStringLiteral("Nothing was replaced. Make the data folder "
                                                            "writable, then start Tolva again"));
        qCInfo(lcStore) << "damaged data file kept as" << aside;
        setAside = aside;
    }
    // A journal left by a file that is gone would otherwise be played back
    // into the new one the first time it is opened.
    removeCompanionFiles(fn);
    // Where the people of the replaced file went, once the new one stands.
    const auto tellSetAside = [&setAside] {
        if (!setAside.isEmpty())
            prompter().message(
                QStringLiteral("The corrupt data file is kept as %1").arg(QFileInfo(setAside).fileName()) +
                QLatin1Char('\r') + asidePeopleLine(setAside, {}));
    };

    // Raises before it makes anything when something stands at fn (a
    // folder, a link to nowhere): that is not ours to remove below.
    std::unique_ptr<db::Database> database;
    try {
        database = db::Database::create(fn, db::kDefaultLocale, db::kVersion20);
    } catch (const Error& e) {
        qCWarning(lcStore) << "cannot create" << fn << ":" << e.message();
        throw Error(e.code(), cannotCreateMessage(e, fn));
    }
    try {
        progress(25);
        const db::TableDef def = people::dataTableDef();
        progress(30);
        database->appendTableDef(def);
        progress(35);
        database->createQueryDef(QStringLiteral("REFER"), people::kReferSql);
        database->createQueryDef(QStringLiteral("TolvaIT"), people::kTolvaItSql);
        people::addNameOrderIndex(*database);
        people::addReferredIndex(*database);
        addKeywordIndex(*database);
        database->close();
        tellSetAside();
    } catch (const Error&) {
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
    m_verdict = FileVerdict::Missing;
    m_problem.clear();
    if (!FileExists(F)) {
        m_problem = QStringLiteral("no file");
        return false;
    }
    m_verdict = FileVerdict::Damaged;
    try {
        m_db = db::Database::open(F, false, true);
    } catch (const Error& e) {
        m_db.reset();
        return failed(e);
    }
    // The quick check reads every page and the length scan every row; at a
    // million people each takes most of a second, and side by side on a
    // connection each they take one. The scan's connection opens after this
    // one, which has played back whatever journal a crash left.
    std::optional<qlonglong> tooLong;
    std::optional<Error> scanFailed;
    bool ok = false;
    {
        const std::jthread scan([&] {
            try {
                tooLong = rowsWithTooLongText(*db::Database::open(F, false, true));
            } catch (const Error& e) {
                scanFailed = e;
            }
        });
        ok = testF(QStringLiteral("Data")) && checkColumns();
    }
    ok = ok && textsFit(tooLong, scanFailed) && checkSchema();
    if (ok)
        m_verdict = FileVerdict::Usable;
    closeConnection();
    if (!ok)
        qCWarning(lcStore) << "file check of" << F << "failed:" << m_problem;
    return ok;
}

bool DatabaseCheck::failed(const Error& e) {
    m_problem = e.message();
    if (e.code() == Error::Code::Busy)
        m_verdict = FileVerdict::InUse;
    return false;
}

bool DatabaseCheck::testF(const QString& tbl) {
    if (!m_db)
        return false;
    try {
        auto rs = m_db->openRecordset(tbl, db::RecordsetType::Snapshot);
        rs->close();
        const QString check = m_db->quickCheck();
        if (check == QLatin1String("ok"))
            return true;
        m_problem = check;
        return false;
    } catch (const Error& e) {
        return failed(e);
    }
}

bool DatabaseCheck::checkSchema() {
    // A file whose definitions were damaged can read well now and fail at
    // the first write or stored query.
    try {
        m_problem = m_db->schemaProblem();
    } catch (const Error& e) {
        return failed(e);
    }
    return m_problem.isEmpty();
}

bool DatabaseCheck::checkColumns() {
    // A file changed by another tool may lack a column that a query would
    // then take for a text, or have one renamed or moved.
    const db::TableDef want = people::dataTableDef();
    try {
        const auto namesOf = [](const std::vector<db::FieldDef>& fields) {
            QStringList names;
            for (const db::FieldDef& f : fields)
                names << f.name.toUpper();
            return names;
        };
        QStringList inFile;
        db::Statement columns =
            m_db->connection().prepare(QStringLiteral("SELECT name FROM pragma_table_info('Data')"));
        while (columns.step())
            inFile << columns.columnText(0).toUpper();
        const QStringList inCatalog = namesOf(m_db->tableDef(QStringLiteral("Data")).fields);
        // Columns another tool added after the program's own are kept and
        // never read: the program reads the fields it knows by name.
        const QStringList known = namesOf(want.fields);
        if (inFile.mid(0, known.size()) != known || (inCatalog != known && inCatalog != inFile)) {
            m_problem = QStringLiteral("table Data has the columns %1 (catalog: %2)")
                            .arg(inFile.join(QLatin1Char(',')), inCatalog.join(QLatin1Char(',')));
            return false;
        }
        return true;
    } catch (const Error& e) {
        return failed(e);
    }
}

qlonglong DatabaseCheck::rowsWithTooLongText(db::Database& file) {
    // A read-only connection's quick check skips CHECK constraints, so the
    // field sizes are looked at here, on the rows read.
    QStringList tooLong;
    for (const db::FieldDef& f : people::dataTableDef().fields)
        if (f.type == db::FieldType::Text)
            tooLong << QStringLiteral("length(%1) > %2").arg(f.name).arg(f.size);
    const QString sql =
        QStringLiteral("SELECT count(*) FROM Data WHERE ") + tooLong.join(QStringLiteral(" OR "));
    return file.connection().scalar(sql).toLongLong();
}

bool DatabaseCheck::textsFit(const std::optional<qlonglong>& tooLong,
                             const std::optional<Error>& scanFailed) {
    if (scanFailed)
        return failed(*scanFailed);
    if (tooLong && *tooLong > 0) {
        m_problem = QStringLiteral("%1 rows of Data hold a text longer than its field").arg(*tooLong);
        return false;
    }
    return true;
}

void DatabaseCheck::closeConnection() {
    if (!m_db)
        return;
    try {
        m_db->close();
    } catch (const Error& e) {
        qCWarning(lcStore) << "closing the checked file:" << e.message();
    }
    m_db.reset();
}

} // namespace tolva
