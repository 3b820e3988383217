#pragma once

#include "base/error.h"

#include <QByteArray>
#include <QIODevice>

namespace tolva::exchange {

// Writes every byte to out or raises tolva::Error with the device's reason.
// A write that is cut short (a disk that fills up) is tried again for the
// rest, so the failure that follows carries the system's words ("No space
// left on device") instead of none.
inline void writeAll(QIODevice& out, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            throw Error(Error::Code::Io, out.errorString());
        done += n;
    }
}

} // namespace tolva::exchange
