#pragma once

#include "base/prompter.h"

namespace tolva {

// The prompter of the running program: Qt message and input boxes titled
// "Tolva", the application's override cursor for the wait cursor, and the
// desktop's beep. Installs itself for its lifetime.
class QtPrompter final : public Prompter {
public:
    QtPrompter();
    ~QtPrompter() override;
    QtPrompter(const QtPrompter&) = delete;
    QtPrompter& operator=(const QtPrompter&) = delete;

    void message(const QString& text) override;
    bool askYesNo(const QString& prompt, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title) override;
    std::optional<QString> passwordBox(const QString& prompt, const QString& title) override;
    void setWaitCursor(bool on) override;
    void beep() override;

    // "\r" joins the lines of a message; Qt shows "\n" as a line break.
    static QString shownText(const QString& text);

private:
    std::optional<QString> askForText(const QString& prompt, const QString& title, bool secret);

    int m_waitDepth = 0;
};

inline const QString kProgramTitle = QStringLiteral("Tolva");

} // namespace tolva
