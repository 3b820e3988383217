#pragma once

#include "base/prompter.h"

#include <QStringList>
#include <deque>

namespace tolva {

// A prompter for tests and the benchmark: answers come from queues filled in
// advance, and every message and question is recorded. A question with no
// answer queued is answered No (input boxes: Cancel) and recorded as such, so
// a test that forgot an answer fails on its checks instead of hanging.
class ScriptedPrompter final : public Prompter {
public:
    ScriptedPrompter() { setPrompter(this); }
    ~ScriptedPrompter() override { setPrompter(nullptr); }

    void setNextAnswer(bool yes) { m_yesNo.push_back(yes); }
    void setNextInput(const std::optional<QString>& text) { m_inputs.push_back(text); }

    void message(const QString& text) override { messages << text; }
    bool askYesNo(const QString& prompt, const QString& title) override {
        questions << prompt;
        questionTitles << title;
        if (m_yesNo.empty())
            return false;
        bool a = m_yesNo.front();
        m_yesNo.pop_front();
        return a;
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title) override {
        inputPrompts << prompt;
        inputTitles << title;
        if (m_inputs.empty())
            return std::nullopt;
        auto a = m_inputs.front();
        m_inputs.pop_front();
        return a;
    }
    void setWaitCursor(bool on) override {
        waitDepth += on ? 1 : -1;
        if (on)
            ++waitCount;
    }
    void beep() override { ++beeps; }

    int pendingAnswers() const { return int(m_yesNo.size() + m_inputs.size()); }

    QStringList messages;
    QStringList questions;
    QStringList questionTitles;
    QStringList inputPrompts;
    QStringList inputTitles;
    int waitDepth = 0;
    int waitCount = 0;
    int beeps = 0;

private:
    std::deque<bool> m_yesNo;
    std::deque<std::optional<QString>> m_inputs;
};

} // namespace tolva
