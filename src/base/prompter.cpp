/*
 * Keeps a pointer to the prompter in force, never null, so prompter() dereferences it unchecked.
 */
#include "base/prompter.h"

namespace tolva {
namespace {

class SilentPrompter final : public Prompter {
public:
    void message(const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    std::optional<QString> inputBox(const QString&, const QString&) override { return std::nullopt; }
    void setWaitCursor(bool) override {}
    void beep() override {}
};

SilentPrompter g_silent;
Prompter* g_current = &g_silent;

} // namespace

Prompter& prompter() { return *g_current; }

// Only the address is kept, so p must stay alive until replaced.
void setPrompter(Prompter* p) { g_current = p ? p : &g_silent; }

} // namespace tolva
