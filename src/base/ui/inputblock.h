#pragma once

#include <QObject>

namespace tolva {

// While a long piece of work runs on the window thread (a printout, an
// export, an import, a move of the data files), the program's windows take
// no keyboard or mouse input: what the user types or clicks then is dropped,
// not kept for later, so it cannot land in a person's box once the work
// ends. Painting goes on. Dialogs the work itself opens (a question, a
// message, an input box) are modal and still take input. Blocks nest.
class InputBlock final : public QObject {
public:
    InputBlock();
    // Input that arrived during the work and still waits in the queue is
    // delivered now, and dropped, before the block ends.
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

    // How many input events were dropped so far.
    int dropped() const { return m_dropped; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_dropped = 0;
};

} // namespace tolva
