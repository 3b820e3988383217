#include "config/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // "a/link/.." is where the kernel takes it, not what a textual clean-up
    // of the path would give.
    const QFileInfo info(trimmed);
    if (info.isDir()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    return QDir::cleanPath(info.absoluteFilePath());
}

QString typedPath(const QString& text, const QString& base) {
    QString path = text.trimmed();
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

bool prepareFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return false;
    if (!info.exists() && !QDir().mkpath(folder))
        return false;
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace tolva
