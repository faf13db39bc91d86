#pragma once
#include "app/AppContext.hpp"
#include "common/PendingWindow.hpp"

namespace tessivor::ui {

class TFSoftOptions : public TFPendingWindow {
    Q_OBJECT
public:
    explicit TFSoftOptions(AppContext& ctx, QWidget* parent = nullptr) : TFPendingWindow(300, 301, 313, parent), ctx_(ctx) {}

private:
    [[maybe_unused]] AppContext& ctx_;
};

} // namespace tessivor::ui
