#pragma once

#include <QHash>
#include <QString>
#include <functional>

namespace tolva {

// The one place menu commands meet the code that carries them out. A window
// runs a command by its menu name ("mlabs", "mexport", ...); the composition
// root defines what each name does, so a window never needs to know the
// subsystem behind a command and a subsystem never adds members to a window.
class CommandSeam {
public:
    // What menuName runs from now on; replaces an earlier definition. An
    // empty command removes the definition.
    void define(const QString& menuName, std::function<void()> command) {
        if (command)
            m_commands.insert(menuName, std::move(command));
        else
            m_commands.remove(menuName);
    }

    // Runs the command defined for menuName; false when none is defined.
    // The command may throw tolva::Error; the caller reports it.
    bool run(const QString& menuName) const {
        const auto it = m_commands.constFind(menuName);
        if (it == m_commands.constEnd())
            return false;
        // A copy: the command may redefine itself while it runs.
        const std::function<void()> command = it.value();
        command();
        return true;
    }

    bool isDefined(const QString& menuName) const { return m_commands.contains(menuName); }

private:
    QHash<QString, std::function<void()>> m_commands;
};

} // namespace tolva
