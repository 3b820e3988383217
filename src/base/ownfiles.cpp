#include "base/ownfiles.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace tolva {

namespace {

bool isOwnName(const QString& name) {
    static const QStringList fixed = {"roster.mdb", "rostback.mdb",  "rosttemp.mdb",
                                      "roster.ldb", "rostback.keep", "tolva.ini"};
    const QString n = name.toLower();
    if (fixed.contains(n))
        return true;
    if (n.startsWith(QLatin1String("roster-damaged-")) || n.startsWith(QLatin1String("roster-replaced-")))
        return true;
    // A journal beside a database: roster.mdb-journal, -wal, -shm.
    for (const char* db : {"roster.mdb-", "rostback.mdb-", "rosttemp.mdb-"})
        if (n.startsWith(QLatin1String(db)))
            return true;
    return false;
}

// The folder's path with every link resolved; the path cleaned when it
// does not exist.
QString realFolder(const QString& folder) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : real;
}

// Where path leads: the target of a link (also of a link that leads
// nowhere yet), in its folder with every link resolved.
QString realTarget(const QString& path) {
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info = QFileInfo(info.symLinkTarget());
    return realFolder(info.absolutePath()) + QLatin1Char('/') + info.fileName();
}

} // namespace

bool isProgramFile(const QString& path, const QString& dataFolder) {
    const QString absolute = QDir(dataFolder).absoluteFilePath(path);
    const QString target = realTarget(absolute);
    const QString folder = realFolder(dataFolder);
    const QFileInfo t(target);
    if (QDir::cleanPath(t.absolutePath()).compare(folder, Qt::CaseSensitive) == 0 && isOwnName(t.fileName()))
        return true;
    // Another name of the same file (a hard link, a second mount): compared
    // with the program's files that are there.
    struct stat given {};
    if (::stat(QFile::encodeName(absolute).constData(), &given) != 0)
        return false;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isOwnName(name))
            continue;
        struct stat own {};
        if (::stat(QFile::encodeName(dir.filePath(name)).constData(), &own) == 0 &&
            own.st_dev == given.st_dev && own.st_ino == given.st_ino)
            return true;
    }
    return false;
}

} // namespace tolva
