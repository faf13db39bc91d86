#pragma once
#include "app/AppContext.hpp"
#include "common/PendingWindow.hpp"
#include "common/LanguageRegistry.hpp"

namespace tessivor::ui {

class TFMQTT_Set_Topic : public TFPendingWindow {
    Q_OBJECT
public:
    explicit TFMQTT_Set_Topic(AppContext& ctx, QWidget* parent = nullptr) : TFPendingWindow(700, 701, 703, parent), ctx_(ctx) {}

private:
    [[maybe_unused]] AppContext& ctx_;
    LanguageRegistration langReg_{LanguageOrder::MqttSetTopic, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
