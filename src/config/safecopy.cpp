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

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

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
    // Made open to this user alone, so the people are never readable by
    // others while the bytes go in; the source's own mode follows.
    if (!in.open(QIODevice::ReadOnly)) {
        setLastError(in.errorString());
        qCWarning(lcConfig) << "cannot open for the copy:" << source << in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        setLastError(out.errorString());
        qCWarning(lcConfig) << "cannot open for the copy:" << destination << out.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = in.read(kChunk)).isEmpty()) {
        if (!writeAll(out, chunk)) {
            setLastError(out.errorString());
            qCWarning(lcConfig) << "copy cut short:" << destination << out.errorString();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        setLastError(in.error() != QFileDevice::NoError ? in.errorString() : out.errorString());
        qCWarning(lcConfig) << "copy failed:" << in.errorString() << out.errorString();
        return false;
    }
    struct stat st {};
    if (::fstat(in.handle(), &st) != 0 || ::fchmod(out.handle(), st.st_mode & 07777) != 0) {
        setLastError(QString::fromLocal8Bit(std::strerror(errno)));
        qCWarning(lcConfig) << "cannot give the copy the source's mode:" << destination << lastError();
        return false;
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        setLastError(out.errorString());
        return false;
    }
    return true;
}

bool CopyFileOps::flush(const QString& path) {
    try {
        db::syncFile(path);
        return true;
    } catch (const Error& e) {
        setLastError(e.message());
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
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        setLastError(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The new name is only safe once the folder's entry is on the disk too.
    try {
        db::syncFolderOf(to);
        return true;
    } catch (const Error& e) {
        setLastError(e.message());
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

bool copyDatabaseChecked(const QString& source, const QString& target, CopyFileOps& ops, QString* reason) {
    ops.setLastError({});
    const auto fail = [&](const QString& what) {
        if (reason) {
            const QString detail = ops.lastError();
            *reason = detail.isEmpty() ? what : what + QStringLiteral(" (") + detail + QLatin1Char(')');
        }
    };
    // The source was checked when the program started; what matters now is
    // that the copy holds what it holds.
    const int people = peopleIn(source, false);
    if (people < 0) {
        qCWarning(lcConfig) << "the file to copy cannot be read:" << source;
        if (reason)
            *reason = QStringLiteral("the data file cannot be read");
        return false;
    }
    const QString partial = setAsideName(target, QStringLiteral("copy"), [](const QString& p) {
        return QFileInfo::exists(p) || QFileInfo(p).isSymLink();
    });
    bool done = false;
    if (!ops.copy(source, partial))
        fail(QStringLiteral("the copy could not be written"));
    else if (!ops.flush(partial))
        fail(QStringLiteral("the copy could not be put on the disk"));
    else if (!ops.check(partial, source, people))
        fail(QStringLiteral("the copy does not hold what the data file holds"));
    // A journal beside the target belongs to the file being replaced: left
    // there, it would be played back into the copy.
    else if (!removeCompanionFiles(target))
        fail(QStringLiteral("an old journal file beside ") + target + QStringLiteral(" cannot be removed"));
    else if (!ops.rename(partial, target))
        fail(QStringLiteral("the copy could not be given its name"));
    else
        done = true;
    if (done)
        return true;
    qCWarning(lcConfig) << "checked copy failed:" << source << "->" << target;
    if (QFileInfo::exists(partial) && !ops.remove(partial))
        qCWarning(lcConfig) << "cannot remove the unfinished copy" << partial;
    return false;
}

} // namespace tolva
