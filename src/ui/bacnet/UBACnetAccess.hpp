#pragma once
#include "app/AppContext.hpp"
#include "common/LanguageRegistry.hpp"
#include "common/PendingWindow.hpp"

namespace tessivor::ui {

class TFBACnetAccess : public TFPendingWindow {
    Q_OBJECT
public:
    explicit TFBACnetAccess(AppContext& ctx, QWidget* parent = nullptr)
        : TFPendingWindow(4700, 4701, 4703, parent), ctx_(ctx) {}

private:
    [[maybe_unused]] AppContext& ctx_;
    LanguageRegistration langReg_{LanguageOrder::BACnetAccess, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
