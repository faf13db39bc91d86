#pragma once
#include "common/Dialogs.hpp"

#include <deque>
#include <string>
#include <vector>

namespace tessivor::test {

// Dialogs for tests: records every box shown and answers questions from a
// script (Yes when the script has run out).
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Error, Warning, Question };
    struct Shown {
        Kind kind;
        std::string text;
    };

    std::vector<Shown> shown;
    std::deque<bool> answers;

    void error(const std::string& text) override { shown.push_back({Kind::Error, text}); }
    void warning(const std::string& text) override { shown.push_back({Kind::Warning, text}); }
    bool askYesNo(const std::string& text) override {
        shown.push_back({Kind::Question, text});
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Shown& s : shown) out.push_back(s.text);
        return out;
    }
};

} // namespace tessivor::test
