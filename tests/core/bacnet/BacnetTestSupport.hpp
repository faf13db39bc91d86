#pragma once
#include "common/Dialogs.hpp"

#include <string>
#include <vector>

namespace tessivor::test {

// Records every message and answers questions with a fixed answer.
class RecordingDialogs : public Dialogs {
public:
    explicit RecordingDialogs(bool answer = true) : answer_(answer) {}
    void error(const std::string& text) override { errors.push_back(text); }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer_;
    }
    std::vector<std::string> errors;
    std::vector<std::string> questions;

private:
    bool answer_;
};

} // namespace tessivor::test
