#include "store/salvage.h"

#include "base/error.h"
#include "store/engine/database.h"
#include "store/peopledb.h"
#include "store/storelog.h"

#include <QFile>

namespace tolva {
namespace {

// A header that names more than this is itself damaged; no padding then.
constexpr qint64 kLargestPlausibleFile = qint64(64) << 30;

quint32 bigEndian(const QByteArray& bytes, int at, int width) {
    quint32 v = 0;
    for (int i = 0; i < width; ++i)
        v = v << 8 | quint8(bytes[at + i]);
    return v;
}

// Pads a copy cut short to the length its header names (or at least to
// whole pages) with zeros: SQLite refuses to read any of a file shorter than
// its header says, though every page it still has may be sound.
void padToFullLength(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return;
    quint32 pageSize = bigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return;
    const qint64 size = file.size();
    const qint64 named = qint64(bigEndian(header, 28, 4)) * pageSize;
    const qint64 wholePages = (size + pageSize - 1) / pageSize * pageSize;
    const qint64 target = qMax(wholePages, named <= kLargestPlausibleFile ? named : 0);
    if (target > size) {
        qCInfo(lcStore) << path << "is cut short:" << size << "of" << target << "bytes; read as padded";
        file.resize(target);
    }
}

} // namespace

SalvagedCopy salvageCopy(const QString& damaged, const QString& copyPath, StartupFileOps& ops) {
    if (!clearFile(copyPath, ops) || !copyWithCompanions(damaged, copyPath, ops)) {
        qCWarning(lcStore) << "no room for a copy of" << damaged << "at" << copyPath << "- not repaired";
        return {};
    }
    padToFullLength(copyPath);
    SalvagedCopy copy;
    try {
        const db::RepairReport report = db::Database::repair(copyPath);
        DatabaseCheck check;
        if (!check.FileOK(copyPath)) {
            qCWarning(lcStore) << "the repaired copy of" << damaged << "fails the check:" << check.problem();
        } else {
            copy.path = copyPath;
            copy.people = CountPeople(copyPath);
            const db::RepairReport::Table* data = report.table(QStringLiteral("Data"));
            copy.complete = data && data->complete;
            qCInfo(lcStore) << "repaired copy of" << damaged << "holds" << copy.people << "people"
                            << (copy.complete ? "(all of them)" : "(some could not be read)");
        }
    } catch (const Error& e) {
        qCWarning(lcStore) << "cannot repair" << damaged << ":" << e.message();
    }
    if (!copy.built())
        clearFile(copyPath, ops);
    return copy;
}

} // namespace tolva
