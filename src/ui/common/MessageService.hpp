#pragma once
#include "common/Dialogs.hpp"

#include <QString>
#include <functional>

class QWidget;

namespace tessivor::ui {

enum class BoxKind { Error, Warning, Information, Confirmation };

// Rows of the standard buttons' captions and of the report of an error
// without a message.
inline constexpr int kButtonOk = 6200;
inline constexpr int kButtonCancel = 6201;
inline constexpr int kButtonYes = 6202;
inline constexpr int kButtonNo = 6203;
inline constexpr int kUnexpectedError = 6204;
enum class BoxButtons { Ok, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };

struct BoxRequest {
    BoxKind kind;
    BoxButtons buttons;
    QString text;
};

// Every message box of the program goes through here, so that tests can see
// and answer them: with a handler installed, the handler answers instead of
// a real modal box.
class MessageService {
public:
    using Handler = std::function<BoxAnswer(const BoxRequest&)>;
    static void setHandler(Handler handler);
    static void clearHandler();

    static BoxAnswer show(QWidget* parent, const BoxRequest& request);
    static void error(QWidget* parent, const QString& text);
    static void warning(QWidget* parent, const QString& text);
    static void information(QWidget* parent, const QString& text);
    // Yes / No question; true for Yes.
    static bool confirm(QWidget* parent, const QString& text);
    static BoxAnswer askYesNoCancel(QWidget* parent, const QString& text);
};

// The core's questions answered through message boxes. A window that
// shows the values a refusal names passes how it brings one into view.
class UiDialogs : public Dialogs {
public:
    using ShowRefused = std::function<void(const Refusal&)>;
    explicit UiDialogs(QWidget* parent, ShowRefused showRefused = {})
        : parent_(parent), showRefused_(std::move(showRefused)) {}
    void error(const std::string& text) override;
    void warning(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    Answer askYesNoCancel(const std::string& text) override;
    void bringIntoView(const Refusal& refusal) override {
        if (showRefused_) showRefused_(refusal);
    }

private:
    QWidget* parent_;
    ShowRefused showRefused_;
};

// Runs an event handler; an exception escaping it is shown in an error box
// with its message, and control returns to the event loop.
void guarded(QWidget* parent, const std::function<void()>& handler);

// Text of a string-table row as a QString.
QString msg(int row);
QString qs(const std::string& utf8);
std::string utf8(const QString& text);

} // namespace tessivor::ui
