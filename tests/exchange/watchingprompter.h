#pragma once

#include "base/prompter.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace tolva::test {

// A prompter that lets a test look at the program at the moment a question
// is asked (what the windows show, what another connection sees stored),
// then answers from a queue: No when nothing is queued. Input boxes answer
// from their own queue, Cancel when it is empty.
class WatchingPrompter final : public Prompter {
public:
    WatchingPrompter() { setPrompter(this); }
    ~WatchingPrompter() override { setPrompter(nullptr); }

    std::function<void(const QString& prompt)> onQuestion;
    std::deque<bool> answers;
    std::deque<QString> inputs;
    QStringList questions;
    QStringList inputPrompts;
    QStringList messages;
    int waitDepth = 0;

    void message(const QString& text) override { messages << text; }
    bool askYesNo(const QString& prompt, const QString&) override {
        questions << prompt;
        if (onQuestion)
            onQuestion(prompt);
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> inputBox(const QString& prompt, const QString&) override {
        inputPrompts << prompt;
        if (inputs.empty())
            return std::nullopt;
        QString a = inputs.front();
        inputs.pop_front();
        return a;
    }
    void setWaitCursor(bool on) override { waitDepth += on ? 1 : -1; }
    void beep() override {}
};

} // namespace tolva::test
