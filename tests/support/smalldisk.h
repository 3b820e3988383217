#pragma once

// A small file system of its own (tmpfs) for tests of a full disk: mounted
// in a scratch folder, which needs root; fill() takes all the room but a
// given amount. Tests skip with a clear message where it cannot be mounted.

#include "support/tempfolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tolva::test {

class SmallDisk {
public:
    explicit SmallDisk(int kilobytes) {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = geteuid() == 0 && ::mount("tmpfs", m_folder.path().toUtf8().constData(), "tmpfs", 0,
                                              options.constData()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_folder.path().toUtf8().constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    static const char* whyNot() { return "a small tmpfs cannot be mounted here (the test must run as root)"; }

    QString path() const { return m_folder.path(); }
    QString file(const QString& name) const { return m_folder.file(name); }

    qint64 freeBytes() const {
        struct statvfs s {};
        statvfs(m_folder.path().toUtf8().constData(), &s);
        return qint64(s.f_bavail) * qint64(s.f_frsize);
    }
    // Writes a filler file until only `leave` bytes (rounded to pages) are free.
    void fill(qint64 leave) {
        QFile filler(file(QStringLiteral("filler")));
        filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        const QByteArray page(4096, 'f');
        while (freeBytes() > leave && filler.write(page) == page.size()) {
        }
    }
    void unfill() { QFile::remove(file(QStringLiteral("filler"))); }

private:
    TempFolder m_folder;
    bool m_mounted = false;
};

} // namespace tolva::test
