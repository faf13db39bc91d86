/*
 * Shows a 460 by 200 frame dialog whose caption, subtitle and single button text come from three
 * string-table rows given at construction; Set_Lang reads those rows again.
 */
#include "common/PendingWindow.hpp"

#include "common/MessageService.hpp"

#include <QLabel>
#include <QPushButton>

namespace tessivor::ui {

TFPendingWindow::TFPendingWindow(int captionRow, int subtitleRow, int closeRow, QWidget* parent)
    : TFFrameDialog(parent), captionRow_(captionRow), subtitleRow_(subtitleRow), closeRow_(closeRow) {
    setClientSize(460, 200);
    Btn_Cancel = addPanelButton("Btn_Cancel", 334);
    // The button goes to reject, and with isModified false it closes without asking.
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Set_Lang();
}

void TFPendingWindow::Set_Lang() {
    setWindowTitle(msg(captionRow_));
    L_SW_Desc->setText(msg(subtitleRow_));
    Btn_Cancel->setText(msg(closeRow_));
}

} // namespace tessivor::ui
