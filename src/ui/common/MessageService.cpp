/*
 * Routes every message box through MessageService::show, which hands the request to an installed
 * handler when there is one and otherwise builds a modal QMessageBox titled with the software
 * code, with string-table captions on its buttons. The error, warning, information, confirm and
 * askYesNoCancel helpers only fill a BoxRequest; UiDialogs maps the core's Dialogs calls onto
 * them, and guarded turns an exception escaping an event handler into an error box.
 */
#include "common/MessageService.hpp"

#include "common/Identity.hpp"
#include "lang/StringTable.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <exception>

namespace tessivor::ui {

namespace {
// An empty handler, the starting state and the state after clearHandler, means real boxes are
// shown.
MessageService::Handler& handlerSlot() {
    static MessageService::Handler handler;
    return handler;
}
} // namespace

void MessageService::setHandler(Handler handler) { handlerSlot() = std::move(handler); }
void MessageService::clearHandler() { handlerSlot() = nullptr; }

BoxAnswer MessageService::show(QWidget* parent, const BoxRequest& request) {
    // With a handler installed no window is created and parent is not used.
    if (handlerSlot()) return handlerSlot()(request);

    // Critical is the fallback icon for a kind the switch does not name.
    QMessageBox::Icon icon = QMessageBox::Critical;
    switch (request.kind) {
    case BoxKind::Error: icon = QMessageBox::Critical; break;
    case BoxKind::Warning: icon = QMessageBox::Warning; break;
    case BoxKind::Information: icon = QMessageBox::Information; break;
    case BoxKind::Confirmation: icon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Any buttons value other than YesNo or YesNoCancel leaves the box with Ok alone.
    if (request.buttons == BoxButtons::YesNo) buttons = QMessageBox::Yes | QMessageBox::No;
    if (request.buttons == BoxButtons::YesNoCancel) buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(icon, QString::fromUtf8(SW_Code.data(), static_cast<int>(SW_Code.size())), request.text, buttons,
                    parent);
    // The buttons in the program's language, not the toolkit's.
    for (auto [button, row] : {std::pair{QMessageBox::Ok, kButtonOk}, std::pair{QMessageBox::Cancel, kButtonCancel},
                               std::pair{QMessageBox::Yes, kButtonYes}, std::pair{QMessageBox::No, kButtonNo}})
        if (QAbstractButton* b = box.button(button)) b->setText(msg(row));
    // Yes, No and Cancel map straight through; any other result gives Ok for an Ok-only box and
    // Cancel for the others.
    switch (box.exec()) {
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    default: return request.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
    }
}

void MessageService::error(QWidget* parent, const QString& text) {
    show(parent, {BoxKind::Error, BoxButtons::Ok, text});
}

void MessageService::warning(QWidget* parent, const QString& text) {
    show(parent, {BoxKind::Warning, BoxButtons::Ok, text});
}

void MessageService::information(QWidget* parent, const QString& text) {
    show(parent, {BoxKind::Information, BoxButtons::Ok, text});
}

// Every answer other than Yes, including a handler's Cancel, counts as false.
bool MessageService::confirm(QWidget* parent, const QString& text) {
    return show(parent, {BoxKind::Confirmation, BoxButtons::YesNo, text}) == BoxAnswer::Yes;
}

BoxAnswer MessageService::askYesNoCancel(QWidget* parent, const QString& text) {
    return show(parent, {BoxKind::Confirmation, BoxButtons::YesNoCancel, text});
}

void UiDialogs::error(const std::string& text) { MessageService::error(parent_, qs(text)); }
void UiDialogs::warning(const std::string& text) { MessageService::warning(parent_, qs(text)); }
bool UiDialogs::askYesNo(const std::string& text) { return MessageService::confirm(parent_, qs(text)); }
Answer UiDialogs::askYesNoCancel(const std::string& text) {
    // Yes and No map straight through; Ok and Cancel both become Answer::Cancel.
    switch (MessageService::askYesNoCancel(parent_, qs(text))) {
    case BoxAnswer::Yes: return Answer::Yes;
    case BoxAnswer::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

void guarded(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        MessageService::error(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        MessageService::error(parent, msg(kUnexpectedError));
    }
}

QString msg(int row) { return qs(lang::Msg(row)); }
// Passing the size keeps embedded NUL bytes instead of ending the text at the first one.
QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

} // namespace tessivor::ui
