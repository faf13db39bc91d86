#pragma once
#include <functional>

namespace tessivor::ui {

// Where a window stands when a language change re-labels the windows: the
// main window first, then the dialogs and editors in this order. A window
// not listed here goes last.
enum class LanguageOrder {
    Main,
    NewProject,
    OpenConf,
    SoftOptions,
    Boot,
    ParGen,
    BrokerCheck,
    MqttSetTopic,
    BACnetAccess,
    ImportEDEFile,
    Other,
};

// Keeps a window in the language change while it lives: a window that
// follows the language holds one as a member,
//
//     LanguageRegistration langReg_{LanguageOrder::Boot, [this] { Set_Lang(); }};
//
// and is re-labelled by every Change_Language until it is destroyed. A
// window that must keep the texts of its creation (the topic template
// window) simply holds none.
class LanguageRegistration {
public:
    LanguageRegistration(LanguageOrder order, std::function<void()> setLang);
    ~LanguageRegistration();
    LanguageRegistration(const LanguageRegistration&) = delete;
    LanguageRegistration& operator=(const LanguageRegistration&) = delete;
};

// Runs Set_Lang of every registered window: by LanguageOrder, windows of
// the same place in the order they were created.
void Change_Language();

// How many windows are registered (for tests).
int registeredLanguageWindows();

} // namespace tessivor::ui
