#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tolva {

// One state of a database file on disk. With a rollback journal every commit
// rewrites the change counter in the file's header, and a file put in place
// of another (a restore, a compaction, a move) is another inode: equal states
// mean equal contents, so what was read from the file may be used again.
struct FileState {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint32 changeCounter = 0;
    bool operator==(const FileState&) const = default;
};

// nullopt when the state cannot be trusted: not a plain file, unreadable, or
// a journal or write-ahead log beside it (a commit under way, or one a
// crash left to play back).
std::optional<FileState> fileStateOf(const QString& path);

} // namespace tolva
