#pragma once
#include "app/AppContext.hpp"
#include "common/PendingWindow.hpp"
#include "common/LanguageRegistry.hpp"

namespace tessivor::ui {

class TFParGen : public TFPendingWindow {
    Q_OBJECT
public:
    explicit TFParGen(AppContext& ctx, QWidget* parent = nullptr) : TFPendingWindow(400, 401, 403, parent), ctx_(ctx) {}

private:
    [[maybe_unused]] AppContext& ctx_;
    LanguageRegistration langReg_{LanguageOrder::ParGen, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
