#pragma once
#include "common/Dialogs.hpp"

#include <iostream>
#include <string>

namespace tessivor::cli {

// The editors' message boxes on the command line: each text goes to stderr
// after `prefix`; an empty prefix keeps them quiet. Nobody is there to
// answer a question, so every question is answered No.
class CliDialogs : public Dialogs {
public:
    explicit CliDialogs(std::string prefix = {}) : prefix_(std::move(prefix)) {}
    void error(const std::string& text) override {
        if (!prefix_.empty()) std::cerr << prefix_ << text << "\n";
    }
    bool askYesNo(const std::string&) override { return false; }
    Answer askYesNoCancel(const std::string&) override { return Answer::Cancel; }

private:
    std::string prefix_;
};

} // namespace tessivor::cli
