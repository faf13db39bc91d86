#pragma once
#include "app/AppContext.hpp"
#include "common/PendingWindow.hpp"

namespace tessivor::ui {

class TFTopicTemplate : public TFPendingWindow {
    Q_OBJECT
public:
    explicit TFTopicTemplate(AppContext& ctx, QWidget* parent = nullptr) : TFPendingWindow(1701, 1701, 703, parent), ctx_(ctx) {}

private:
    [[maybe_unused]] AppContext& ctx_;
};

} // namespace tessivor::ui
