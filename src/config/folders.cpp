#include "config/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolva {
namespace {

bool statFolder(const QString& path, struct stat& st) {
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

QString folderAsGiven(const QString& text) {
    // A blank is a character of a file name like any other: "data " is not
    // "data". Only the one separator that may end a folder's path goes.
    QString given = text;
    if (given.size() > 1 && given.endsWith(QLatin1Char('/')))
        given.chop(1);
    if (given.isEmpty())
        return {};
    // "a/link/.." is where the kernel takes it, not what a textual clean-up
    // of the path would give.
    const QFileInfo info(given);
    if (info.isDir()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    return QDir::cleanPath(info.absoluteFilePath());
}

QString typedPath(const QString& text, const QString& base) {
    QString path = text;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, QDir::homePath());
    if (!path.isEmpty() && QDir::isRelativePath(path) && !base.isEmpty())
        path = base + QLatin1Char('/') + path;
    return path;
}

bool sameFolder(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (statFolder(a, sa) && statFolder(b, sb))
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return folderAsGiven(a) == folderAsGiven(b);
}

bool makePrivateFolders(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder && !makePrivateFolders(parent))
        return false;
    // Another program may make it in between; a folder is all that counts.
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) == 0)
        return true;
    const int why = errno;
    if (QFileInfo(folder).isDir())
        return true;
    errno = why; // for the caller's message
    return false;
}

QString prepareFolderWhy(const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    if (folder.isEmpty())
        return QStringLiteral("No folder was given.");
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return shown + QStringLiteral(" is a file, not a folder.");
    if (!info.exists() && !makePrivateFolders(QDir::cleanPath(info.absoluteFilePath()))) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        return QStringLiteral("The folder ") + shown + QStringLiteral(" cannot be made (") + why +
               QStringLiteral(").");
    }
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("The folder ") + shown + QStringLiteral(" is read-only.");
    return {};
}

bool prepareFolder(const QString& folder) {
    return prepareFolderWhy(folder).isEmpty();
}

QString writeProblemIn(const QString& folder) {
    // A disk with less room than a new, empty data file needs is full.
    constexpr qint64 kRoomForANewFile = 256 * 1024;
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < kRoomForANewFile)
        return QStringLiteral("The disk is full.");
    if (QFileInfo(folder).isDir() &&
        ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("The folder ") + QDir::toNativeSeparators(folder) +
               QStringLiteral(" is read-only.");
    return {};
}

} // namespace tolva
