#include "store/filestate.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolva {

std::optional<FileState> fileStateOf(const QString& path) {
    // With a write-ahead log a commit lands in the log, not the file's header.
    if (QFileInfo::exists(path + QStringLiteral("-journal")) ||
        QFileInfo::exists(path + QStringLiteral("-wal")))
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<FileState> state;
    struct stat st {};
    unsigned char counter[4] = {};
    // The change counter: four big-endian bytes at offset 24 of the header.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, counter, 4, 24) == 4) {
        state = FileState{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                          quint32(counter[0]) << 24 | quint32(counter[1]) << 16 | quint32(counter[2]) << 8 |
                              quint32(counter[3])};
    }
    ::close(fd);
    return state;
}

} // namespace tolva
