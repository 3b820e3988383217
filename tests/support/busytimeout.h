#pragma once

#include "store/engine/connection.h"

namespace tolva::test {

// While it lives, connections opened give up on a file another process
// holds locked after `ms` instead of the program's three seconds: a test
// that holds the lock on purpose sees the same refusal without waiting it
// out. Kept short-lived, around the locked moment only, so the program's
// own connections still wait for one another as they do in use.
class ShortBusyTimeout {
public:
    explicit ShortBusyTimeout(int ms = 250) : m_before(db::busyTimeoutMs()) { db::setBusyTimeoutMs(ms); }
    ~ShortBusyTimeout() { db::setBusyTimeoutMs(m_before); }
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;

private:
    int m_before;
};

} // namespace tolva::test
