/*
 * Moves, copies and removes database files together with the journal files beside them, so that no
 * journal is left to meet a different file. StartupFileOps holds the single steps on the disk, and
 * the functions after it combine those steps through the ops they are given. Most steps answer
 * false on failure, while compacting, copying pages and flushing raise Error.
 */
#include "store/dbfiles.h"

#include "store/engine/database.h"
#include "store/engine/dbfile.h"
#include "store/settings.h"
#include "store/storelog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tolva {

QStringList companionSuffixes() {
    return {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
}

// A companion that cannot be removed does not end the loop: the others are still tried, unlike in
// clearCompanions, which stops at the first failure.
bool removeCompanionFiles(const QString& path) {
    bool allGone = true;
    for (const QString& suffix : companionSuffixes()) {
        const QString companion = path + suffix;
        if (QFile::exists(companion) && !QFile::remove(companion))
            allGone = false;
    }
    return allGone;
}

QString setAsideName(const QString& path, const QString& tag,
                     const std::function<bool(const QString&)>& taken) {
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') +
                         tag + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A path without a suffix gets no trailing dot. Only the last suffix is split off, so a.b.mdb
    // gives a stem that begins with a.b.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = stem + suffix;
    for (int n = 2; taken(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return candidate;
}

bool StartupFileOps::exists(const QString& path) {
    return FileExists(path);
}

bool StartupFileOps::remove(const QString& path) {
    return QFile::remove(path);
}

namespace {
// A rename is only safe from a power cut once the folder's entry is on the
// disk. The file has moved either way, so a failed flush is logged, not
// reported as a failed move.
bool kept(bool renamed, const QString& to) {
    if (renamed) {
        try {
            db::syncFolderOf(to);
        } catch (const Error& e) {
            qCWarning(lcStore) << e.message();
        }
    }
    return renamed;
}
} // namespace

bool StartupFileOps::rename(const QString& from, const QString& to) {
    // QFile::rename never replaces an existing file, which is what every
    // caller here relies on.
    return kept(QFile::rename(from, to), to);
}

bool StartupFileOps::replace(const QString& from, const QString& to) {
    // Under POSIX, std::rename swaps the new file in for an existing one in a single step, which
    // QFile::rename refuses to do.
    return kept(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0, to);
}

bool StartupFileOps::copy(const QString& from, const QString& to) {
    // Refusing a target that exists also means the removal after a failure below deletes only what
    // this call wrote.
    if (!QFileInfo(from).isFile() || QFileInfo::exists(to))
        return false;
    try {
        // Through SQLite: from may be roster.mdb with a connection on it.
        db::copyFileBytes(from, to);
        db::syncFile(to);
        return true;
    } catch (const Error& e) {
        qCWarning(lcStore) << "copy" << to << "not kept:" << e.message();
        QFile::remove(to);
        return false;
    }
}

void StartupFileOps::compact(const QString& from, const QString& to) {
    db::Database::compact(from, to, db::Flush::ByCaller);
}

void StartupFileOps::copyPages(const QString& from, const QString& to) {
    db::Database::copyPages(from, to, db::Flush::ByCaller);
}

void StartupFileOps::flush(const QString& path) {
    db::syncFile(path);
}

StartupFileOps& plainFileOps() {
    static StartupFileOps ops;
    return ops;
}

QString freeAsideName(const QString& path, const QString& tag, StartupFileOps& ops) {
    // A leftover journal makes a name unusable even without its database, since SQLite could play
    // it into the file put there.
    return setAsideName(path, tag, [&ops](const QString& p) {
        return ops.exists(p) || ops.exists(p + QStringLiteral("-journal"));
    });
}

// The journals move first and the database last, so a failure on the way leaves the database at
// its old path. If -journal has moved and -wal cannot, -journal is renamed back.
bool moveWithCompanions(const QString& path, const QString& to, StartupFileOps& ops) {
    QStringList moved;
    bool ok = true;
    for (const QString& suffix : companionSuffixes()) {
        if (!ops.exists(path + suffix))
            continue;
        if (!ops.rename(path + suffix, to + suffix)) {
            ok = false;
            break;
        }
        moved << suffix;
    }
    if (ok && ops.rename(path, to))
        return true;
    for (const QString& suffix : moved)
        ops.rename(to + suffix, path + suffix);
    return false;
}

// The name in to must be free, as freeAsideName gives it, because a failure clears whatever stands
// there. After the first failed copy the remaining suffixes are skipped.
bool copyWithCompanions(const QString& path, const QString& to, StartupFileOps& ops) {
    bool ok = ops.copy(path, to);
    for (const QString& suffix : companionSuffixes())
        if (ok && ops.exists(path + suffix))
            ok = ops.copy(path + suffix, to + suffix);
    if (!ok)
        clearFile(to, ops);
    return ok;
}

// A companion that does not exist counts as cleared, so a path without journals gives true.
bool clearCompanions(const QString& path, StartupFileOps& ops) {
    for (const QString& suffix : companionSuffixes())
        if (ops.exists(path + suffix) && !ops.remove(path + suffix))
            return false;
    return true;
}

bool clearFile(const QString& path, StartupFileOps& ops) {
    // When the database itself cannot be removed, its journals are left alone, since SQLite may
    // need them to bring that file back to a sound state.
    if (ops.exists(path) && !ops.remove(path))
        return false;
    return clearCompanions(path, ops);
}

} // namespace tolva
