#pragma once
#include <string>

namespace tessivor {

struct Refusal;

enum class Answer { Yes, No, Cancel };

// The questions and reports a core operation may put to the user. The
// windows answer them through message boxes, the command line and the tests
// through their own implementations.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal error box with an OK button.
    virtual void error(const std::string& text) = 0;
    // A modal warning or information box with an OK button.
    virtual void warning(const std::string& text) { error(text); }
    // A confirmation box with Yes and No.
    virtual bool askYesNo(const std::string& text) = 0;
    // A confirmation box with Yes, No and Cancel.
    virtual Answer askYesNoCancel(const std::string& text) { return askYesNo(text) ? Answer::Yes : Answer::No; }
    // Before the error or question about a refused value: a window brings
    // the value into view (selects the row or the cell, opens its panel),
    // so that the user sees what the box speaks of. Nothing elsewhere.
    virtual void bringIntoView(const Refusal&) {}
};

} // namespace tessivor
