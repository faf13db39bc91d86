#pragma once
#include "app/AppContext.hpp"
#include "common/LanguageRegistry.hpp"
#include "common/PendingWindow.hpp"

namespace tessivor::ui {

class TFImportEDEFile : public TFPendingWindow {
    Q_OBJECT
public:
    explicit TFImportEDEFile(AppContext& ctx, QWidget* parent = nullptr)
        : TFPendingWindow(4800, 4801, 4803, parent), ctx_(ctx) {}

private:
    [[maybe_unused]] AppContext& ctx_;
    LanguageRegistration langReg_{LanguageOrder::ImportEDEFile, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
