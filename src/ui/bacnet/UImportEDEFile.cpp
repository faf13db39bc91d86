/*
 * Shows the EDE import list in a grid whose check cells are decided by list_.click, with a device
 * address box and Select All, Unselect All, OK and Cancel. Whenever the window goes from hidden to
 * visible, FormShow rebuilds the list: from entries handed over by useEntries if there are any,
 * used once, otherwise from EDE_File. OK accepts only when bacnet::importWindowOk approves the
 * address and App_BACnet_Type; Cancel leaves through closeDiscarding.
 */
#include "bacnet/UImportEDEFile.hpp"

#include "common/MessageService.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessivor::ui {

namespace edecol = bacnet::edecol;

namespace {

// resizeEvent keeps OK and Cancel at 236 and 120 pixels from the right edge, the same offsets they
// get here.
constexpr int kClientWidth = 863;
constexpr int kClientHeight = 337;
constexpr int kMargin = 6;
// Height of the strip below the grid that holds the device address.
constexpr int kAddressStrip = 34;

// String-table rows of the window's texts.
constexpr int kCaption = 4800;
constexpr int kTitle = 4801;
constexpr int kDeviceLabel = 4815;
constexpr int kDeviceHint = 4839;

// A caption row and a hint row of the string table; applyTexts leaves the caption alone when its
// row is negative.
struct ButtonTexts {
    int caption;
    int hint;
};
constexpr ButtonTexts kOk{4802, 4835};
constexpr ButtonTexts kCancel{4803, 4836};
constexpr ButtonTexts kSelectAll{bacnet::kSelectAllCaption, 4837};
constexpr ButtonTexts kUnselectAll{bacnet::kUnselectAllCaption, 4838};

void applyTexts(QPushButton* button, ButtonTexts texts) {
    if (texts.caption >= 0) button->setText(msg(texts.caption));
    button->setToolTip(msg(texts.hint));
}

} // namespace

TFImportEDEFile::TFImportEDEFile(QWidget* parent) : TFFrameDialog(parent) {
    setObjectName(QStringLiteral("TFImportEDEFile"));
    setSizeGripEnabled(true);

    model_ = new GridTableModel(this);
    model_->setGrid(&list_.grid());
    // Each check-cell toggle is handed to list_.click with dialogs owned by this window, and the
    // hook returns what list_.click returns.
    model_->setCheckHook([this](int row, int col, bool checked) {
        UiDialogs dialogs(this);
        return list_.click(row, col, checked, dialogs);
    });
    ACG = new GridTableView(this);
    ACG->setObjectName(QStringLiteral("ACG"));
    ACG->setGridModel(model_);
    // Import, Read and Write are the narrow check columns.
    for (int col : {edecol::Import, edecol::Read, edecol::Write}) ACG->setColumnWidth(col, 52);
    ACG->setColumnWidth(edecol::Name, 170);
    ACG->setColumnWidth(edecol::ObjectType, 86);
    ACG->setColumnWidth(edecol::Instance, 76);
    ACG->setColumnWidth(edecol::Description, 190);
    // Commandable, the last column, takes the rest of the width.
    // The read-only texts are read, never typed into: no editor opens.
    ACG->setEditTriggers(QAbstractItemView::NoEditTriggers);

    L_ID_IP = new QLabel(this);
    L_ID_IP->setObjectName(QStringLiteral("L_ID_IP"));
    E_ID_IP = new QLineEdit(this);
    E_ID_IP->setObjectName(QStringLiteral("E_ID_IP"));
    L_ID_IP->setBuddy(E_ID_IP);

    Btn_Select_All = addPanelButton("Btn_Select_All", 10);
    Btn_Unselect_All = addPanelButton("Btn_Unselect_All", 126);
    Btn_OK = addPanelButton("Btn_OK", kClientWidth - 236);
    Btn_Cancel = addPanelButton("Btn_Cancel", kClientWidth - 120);
    const auto on = [this](QPushButton* button, void (TFImportEDEFile::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); });
    };
    on(Btn_OK, &TFImportEDEFile::Btn_OKClick);
    on(Btn_Select_All, &TFImportEDEFile::Btn_Select_AllClick);
    on(Btn_Unselect_All, &TFImportEDEFile::Btn_Unselect_AllClick);
    // Cancel is connected straight to closeDiscarding, without guarded.
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFFrameDialog::closeDiscarding);
    // Enter in the address box means OK.
    connect(E_ID_IP, &QLineEdit::returnPressed, this, [this] { guarded(this, [this] { Btn_OKClick(); }); });

    setTabOrder(ACG, E_ID_IP);
    setTabOrder(E_ID_IP, Btn_Select_All);
    setTabOrder(Btn_Select_All, Btn_Unselect_All);
    setTabOrder(Btn_Unselect_All, Btn_OK);
    setTabOrder(Btn_OK, Btn_Cancel);

    setMinimumSize(600, 260);
    setClientSize(kClientWidth, kClientHeight);
    Set_Lang();
}

void TFImportEDEFile::Set_Lang() {
    setWindowTitle(msg(kCaption));
    L_SW_Desc->setText(msg(kTitle));
    L_SW_Desc->adjustSize();
    ACG->setAccessibleName(msg(kTitle));
    model_->refreshTexts();
    L_ID_IP->setText(msg(kDeviceLabel));
    L_ID_IP->adjustSize();
    E_ID_IP->setToolTip(msg(kDeviceHint));
    applyTexts(Btn_OK, kOk);
    applyTexts(Btn_Cancel, kCancel);
    applyTexts(Btn_Select_All, kSelectAll);
    applyTexts(Btn_Unselect_All, kUnselectAll);
    resizeEvent(nullptr);
}

// The address box text as UTF-8, read when OK checks it.
std::string TFImportEDEFile::deviceAddress() const { return utf8(E_ID_IP->text()); }

void TFImportEDEFile::setVisible(bool visible) {
    // FormShow runs only when the window goes from hidden to visible, and before the base shows
    // it, so the grid is full when it appears; showing an already visible window reloads nothing.
    if (visible && !isVisible()) guarded(this, [this] { FormShow(); });
    TFFrameDialog::setVisible(visible);
}

// The entries wait for the next showing. An empty address keeps whatever the box already holds.
void TFImportEDEFile::useEntries(std::vector<bacnet::TBACnet_Var> entries, const std::string& deviceAddress) {
    pendingEntries_ = std::move(entries);
    if (!deviceAddress.empty()) E_ID_IP->setText(qs(deviceAddress));
}

void TFImportEDEFile::FormShow() {
    list_.clear();
    // Reloading right after the clear keeps the view off rows of the old list while the new one is
    // built.
    model_->reload();
    bacnet::EdeLoad load;
    // Handed-over entries count as loaded, and are taken once, so the next showing reads EDE_File
    // again.
    if (pendingEntries_) {
        load.status = LoadStatus::Loaded;
        list_.setEntries(std::move(*pendingEntries_));
        pendingEntries_.reset();
    } else {
        load = list_.load(EDE_File);
    }
    model_->reload();
    ACG->scrollToTop();
    // The current cell starts at row 1, the same first row that Select All and Unselect All
    // refresh from.
    ACG->setCurrentIndex(model_->gridIndex(1, edecol::Import));
    E_ID_IP->setFocus(Qt::OtherFocusReason);
    // A failed load is reported only after the grid has been reloaded and the window set up.
    if (!load) MessageService::error(this, qs(bacnet::edeLoadMessage(load)));
}

void TFImportEDEFile::Btn_OKClick() {
    UiDialogs dialogs(this);
    if (bacnet::importWindowOk(deviceAddress(), App_BACnet_Type, dialogs)) {
        accept();
        return;
    }
    // On a refusal the window stays open, with the address selected for retyping.
    E_ID_IP->setFocus(Qt::OtherFocusReason);
    E_ID_IP->selectAll();
}

void TFImportEDEFile::Btn_Select_AllClick() {
    list_.setAllImport(true);
    // Every row's Import mark changed, so the model is refreshed from row 1 down.
    model_->rowsChanged(1);
}

void TFImportEDEFile::Btn_Unselect_AllClick() {
    list_.setAllImport(false);
    model_->rowsChanged(1);
}

void TFImportEDEFile::resizeEvent(QResizeEvent* event) {
    if (event) TFFrameDialog::resizeEvent(event);
    // The grid runs from the title bar down to a 34-pixel strip above the button panel; the
    // address box, 200 wide, is centred in that strip, 8 pixels after its label.
    const int gridBottom = height() - kButtonPanelHeight - kAddressStrip;
    ACG->setGeometry(kMargin, kTitleHeight, width() - 2 * kMargin, gridBottom - kTitleHeight);
    const int y = gridBottom + (kAddressStrip - E_ID_IP->sizeHint().height()) / 2;
    L_ID_IP->move(kMargin + 4, y + (E_ID_IP->sizeHint().height() - L_ID_IP->height()) / 2);
    E_ID_IP->setGeometry(L_ID_IP->x() + L_ID_IP->width() + 8, y, 200, E_ID_IP->sizeHint().height());
    Btn_OK->move(width() - 236, Btn_OK->y());
    Btn_Cancel->move(width() - 120, Btn_Cancel->y());
}

} // namespace tessivor::ui
