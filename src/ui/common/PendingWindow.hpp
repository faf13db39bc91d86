#pragma once
#include "common/Frame.hpp"

namespace tessivor::ui {

// A window whose editor is not built yet: the shared frame with its caption
// and subtitle rows and a button that closes it. Nothing is read or written.
class TFPendingWindow : public TFFrameDialog {
    Q_OBJECT
public:
    TFPendingWindow(int captionRow, int subtitleRow, int closeRow, QWidget* parent = nullptr);
    void Set_Lang() override;

private:
    int captionRow_, subtitleRow_, closeRow_;
    QPushButton* Btn_Cancel;
};

} // namespace tessivor::ui
