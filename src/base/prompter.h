#pragma once

#include <QString>
#include <optional>

namespace tolva {

// The seam through which the program talks to its user: message boxes,
// yes/no questions, input boxes, the wait cursor and the beep. The program
// installs a Qt implementation; tests install a ScriptedPrompter and answer
// the questions in advance. Lines of a message are joined by "\r".
class Prompter {
public:
    virtual ~Prompter() = default;

    // A plain message box: OK button, the program's title.
    virtual void message(const QString& text) = 0;
    // Yes/No with the question icon and No as the default button; true on Yes.
    virtual bool askYesNo(const QString& prompt, const QString& title) = 0;
    // An input box with an empty entry field; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title) = 0;
    // The same for a secret: what is typed is not shown. Answered as an
    // input box where the prompter draws no box of its own.
    virtual std::optional<QString> passwordBox(const QString& prompt, const QString& title) {
        return inputBox(prompt, title);
    }
    // Wait cursor on or off; calls nest (see WaitCursor).
    virtual void setWaitCursor(bool on) = 0;
    virtual void beep() = 0;
};

// The prompter in force. Without one installed, a silent one that answers
// No and Cancel is used, so code without a user never blocks.
Prompter& prompter();
// Installs p (not owned); nullptr goes back to the silent one.
void setPrompter(Prompter* p);

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor() { prompter().setWaitCursor(true); }
    ~WaitCursor() { prompter().setWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace tolva
