#pragma once

#include <QByteArray>
#include <QIODevice>

namespace tolva {

// Writes every byte to out; false when the device refuses, with its
// errorString() then giving the reason. A write that is cut short (a disk
// that fills up) is tried again for the rest, so the failure that follows
// carries the system's words ("No space left on device") instead of none.
inline bool writeAll(QIODevice& out, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace tolva
