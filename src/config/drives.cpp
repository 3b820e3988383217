#include "config/drives.h"

#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace tolva {
namespace {

// File systems that live in memory or describe the kernel: nothing kept
// there survives a restart, and none is where a user keeps data.
bool isPseudoFileSystem(const QByteArray& type) {
    static const QSet<QByteArray> pseudo{
        "proc",       "sysfs",      "devtmpfs",     "devpts",    "tmpfs",       "ramfs",    "cgroup",
        "cgroup2",    "securityfs", "pstore",       "debugfs",   "tracefs",     "mqueue",   "hugetlbfs",
        "fusectl",    "configfs",   "bpf",          "autofs",    "binfmt_misc", "efivarfs", "nsfs",
        "rpc_pipefs", "squashfs",   "overlayfs-ro", "selinuxfs", "nfsd"};
    return pseudo.contains(type);
}

} // namespace

QStringList dataDrives() {
    QStringList drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // A file bind-mounted over another (as containers do for
        // /etc/hosts) is no drive.
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly() ||
            isPseudoFileSystem(volume.fileSystemType()) || !QFileInfo(root).isDir() || drives.contains(root))
            continue;
        drives << root;
    }
    std::sort(drives.begin(), drives.end(), [](const QString& a, const QString& b) {
        if (a == QLatin1String("/") || b == QLatin1String("/"))
            return a == QLatin1String("/") && b != a;
        return a < b;
    });
    return drives;
}

QString driveOf(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    const QStorageInfo volume(folder);
    return volume.isValid() ? volume.rootPath() : QString();
}

} // namespace tolva
