#include "config/safecopy.h"

#include "base/error.h"
#include "base/writeall.h"
#include "config/configlog.h"
#include "store/dbfiles.h"
#include "store/engine/database.h"
#include "store/engine/dbfile.h"
#include "store/peopledb.h"
#include "store/settings.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tolva {
namespace {

constexpr qint64 kChunk = 1 << 20;

bool hasCompanion(const QString& path) {
    for (const QString& suffix : companionSuffixes())
        if (QFileInfo::exists(path + suffix))
            return true;
    return false;
}

} // namespace

bool CopyFileOps::copy(const QString& source, const QString& destination) {
    QFile in(source);
    QFile out(destination);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcConfig) << "cannot open for the copy:" << source << destination << out.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = in.read(kChunk)).isEmpty()) {
        if (!writeAll(out, chunk)) {
            qCWarning(lcConfig) << "copy cut short:" << destination << out.errorString();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        qCWarning(lcConfig) << "copy failed:" << in.errorString() << out.errorString();
        return false;
    }
    out.close();
    return out.error() == QFileDevice::NoError;
}

bool CopyFileOps::flush(const QString& path) {
    try {
        db::syncFile(path);
        return true;
    } catch (const Error& e) {
        qCWarning(lcConfig) << e.message();
        return false;
    }
}

bool CopyFileOps::check(const QString& copy, const QString& source, int people) {
    if (QFileInfo(copy).size() != QFileInfo(source).size())
        return false;
    return peopleInSoundFile(copy) == people;
}

bool CopyFileOps::rename(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // The new name is only safe once the folder's entry is on the disk too.
    try {
        db::syncFolderOf(to);
        return true;
    } catch (const Error& e) {
        qCWarning(lcConfig) << e.message();
        return false;
    }
}

bool CopyFileOps::remove(const QString& path) {
    return QFile::remove(path);
}

CopyFileOps& realCopyFileOps() {
    static CopyFileOps ops;
    return ops;
}

namespace {

// The people in the file at path, read once nothing half-written stands
// beside it; -1 when it cannot be read. With quickCheck, -1 as well when
// SQLite's quick check finds a fault.
int peopleIn(const QString& path, bool quickCheck) {
    if (!FileExists(path))
        return -1;
    try {
        std::unique_ptr<db::Database> database = db::Database::open(path);
        if (quickCheck && database->quickCheck() != QLatin1String("ok"))
            return -1;
        database->close();
        if (hasCompanion(path))
            return -1;
        return CountPeople(path);
    } catch (const Error& e) {
        qCInfo(lcConfig) << "not a sound people file:" << path << e.message();
        return -1;
    }
}

} // namespace

int peopleInSoundFile(const QString& path) {
    return peopleIn(path, true);
}

bool copyDatabaseChecked(const QString& source, const QString& target, CopyFileOps& ops) {
    // The source was checked when the program started; what matters now is
    // that the copy holds what it holds.
    const int people = peopleIn(source, false);
    if (people < 0) {
        qCWarning(lcConfig) << "the file to copy cannot be read:" << source;
        return false;
    }
    const QString partial = setAsideName(target, QStringLiteral("copy"), [](const QString& p) {
        return QFileInfo::exists(p) || QFileInfo(p).isSymLink();
    });
    const bool copied = ops.copy(source, partial) && ops.flush(partial) && ops.check(partial, source, people);
    // A journal beside the target belongs to the file being replaced: left
    // there, it would be played back into the copy.
    if (copied && removeCompanionFiles(target) && ops.rename(partial, target))
        return true;
    qCWarning(lcConfig) << "checked copy failed:" << source << "->" << target;
    if (QFileInfo::exists(partial) && !ops.remove(partial))
        qCWarning(lcConfig) << "cannot remove the unfinished copy" << partial;
    return false;
}

} // namespace tolva
