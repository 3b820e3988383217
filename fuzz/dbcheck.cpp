// A people database file with any content (the seeds are small sound files
// the fuzzer damages): the start-up's check, the repair and the reads after
// them. None may crash or leak, and a file the check passes must then be
// readable: its people counted and the keyword query walked to the end.
//
// Input: the bytes of roster.mdb.

#include "base/error.h"
#include "fuzzinput.h"
#include "store/engine/database.h"
#include "store/peopledb.h"

#include <QDir>
#include <QFile>

using namespace tolva;

namespace {

void writeInput(const QString& path, const std::uint8_t* data, std::size_t size) {
    QDir folder(fuzz::scratchFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fuzz::fail("cannot write the input");
}

// A file FileOK passed: once the start-up has written its stored queries
// again, every person can be read.
void readEveryone(const QString& path, const char* after) {
    try {
        restoreStoredQueries(path);
        (void)CountPeople(path);
        auto db = db::Database::open(path, false, true);
        db::QueryDef query = db->queryDef(QStringLiteral("TolvaIT"));
        query.setParameter(0, QStringLiteral("*"));
        auto rows = query.openRecordset(db::RecordsetType::Snapshot, db::kForwardOnly);
        while (!rows->eof()) {
            for (int f = 0; f < rows->fieldCount(); ++f)
                (void)rows->value(f);
            rows->moveNext();
        }
    } catch (const Error& e) {
        fuzz::fail(after, e.message());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::scratchFolder() + QStringLiteral("/roster.mdb");

    writeInput(path, data, size);
    if (DatabaseCheck().FileOK(path))
        readEveryone(path, "a file that passed the check cannot be read");
    if (!QFile::exists(path))
        fuzz::fail("the check removed the file");

    writeInput(path, data, size);
    try {
        db::Database::repair(path);
    } catch (const Error&) {
        return 0; // nothing could be read: the file is left as it was
    }
    if (DatabaseCheck().FileOK(path))
        readEveryone(path, "a repaired file that passed the check cannot be read");
    return 0;
}
