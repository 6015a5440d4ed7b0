/*
 * Installs itself as the program's dialog handler for its lifetime. It records every message and
 * text prompt, and answers them in order from queues the test fills beforehand. When a queue is
 * empty, a message gets its default button, or Ok when none is given, and a text prompt gets
 * nothing.
 */
#pragma once

#include "util/dialogs.h"

#include <deque>
#include <string>
#include <vector>

namespace mervo::test {

// Answers the program's questions from a script and records what was asked.
class ScriptedDialogs final : public Dialogs {
public:
    struct Asked {
        DialogKind kind;
        std::string title;
        std::string text;
        unsigned buttons;
    };

    ScriptedDialogs() { setDialogs(this); }
    ~ScriptedDialogs() override { setDialogs(nullptr); }

    DialogButton message(DialogKind kind, std::string_view title, std::string_view text,
                         unsigned buttons, DialogButton defaultButton) override {
        asked.push_back({kind, std::string(title), std::string(text), buttons});
        if (!answers.empty()) {
            auto a = answers.front();
            answers.pop_front();
            return a;
        }
        // For example, a question with default No and no scripted answer returns No.
        return defaultButton != ButtonNone ? defaultButton : ButtonOk;
    }
    std::optional<std::string> inputText(std::string_view, std::string_view prompt,
                                         std::string_view) override {
        prompts.emplace_back(prompt);
        if (textAnswers.empty())
            return std::nullopt;
        auto a = textAnswers.front();
        textAnswers.pop_front();
        return a;
    }

    std::deque<DialogButton> answers;
    std::deque<std::optional<std::string>> textAnswers;
    std::vector<Asked> asked;
    std::vector<std::string> prompts;
};

} // namespace mervo::test
