#pragma once
#include "app/AppContext.hpp"
#include "common/PendingWindow.hpp"
#include "common/LanguageRegistry.hpp"

namespace tessivor::ui {

class TFBoot : public TFPendingWindow {
    Q_OBJECT
public:
    explicit TFBoot(AppContext& ctx, QWidget* parent = nullptr) : TFPendingWindow(1002, 1003, 1019, parent), ctx_(ctx) {}

    // Set by the main window before each showing: the project's BACnet
    // master type and the kind of update (1: over Ethernet).
    int BACnetType = 0;
    int Form_Type = 1;

private:
    [[maybe_unused]] AppContext& ctx_;
    LanguageRegistration langReg_{LanguageOrder::Boot, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
