#include "store/filestate.h"

#include "base/error.h"
#include "store/engine/dbfile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tolva {

std::optional<FileState> fileStateOf(const QString& path) {
    // With a write-ahead log a commit lands in the log, not the file's header.
    if (QFileInfo::exists(path + QStringLiteral("-journal")) ||
        QFileInfo::exists(path + QStringLiteral("-wal")))
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    const auto statOf = [&name]() -> std::optional<struct stat> {
        struct stat st {};
        if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return st;
    };
    const std::optional<struct stat> st = statOf();
    if (!st)
        return std::nullopt;
    // The change counter: four big-endian bytes at offset 24 of the header,
    // read through SQLite so that no lock of this process's connections on
    // the file is dropped by a close.
    QByteArray counter;
    try {
        counter = db::readFileBytes(path, 24, 4);
    } catch (const Error&) {
        return std::nullopt;
    }
    // The counter must come from the file that was looked at.
    const std::optional<struct stat> again = statOf();
    const auto sameFile = [](const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    };
    if (counter.size() != 4 || !again || !sameFile(*st, *again))
        return std::nullopt;
    const auto byte = [&counter](int i) { return quint32(quint8(counter[i])); };
    return FileState{quint64(st->st_dev), quint64(st->st_ino), qint64(st->st_size),
                     qint64(st->st_mtim.tv_sec) * 1000000000 + st->st_mtim.tv_nsec,
                     byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)};
}

} // namespace tolva
