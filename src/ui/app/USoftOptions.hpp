#pragma once
#include "app/AppContext.hpp"
#include "app/SoftOptions.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tessivor::ui {

class VersionCheck;

// The options dialog: the language from the language files present, the
// Internet and update-check options with a check by hand, and the two grid
// conveniences. OK stores into the settings; the main window then writes
// Tessivor.xml. The decisions live in app::SoftOptionsEditor.
class TFSoftOptions : public TFFrameDialog {
    Q_OBJECT
public:
    explicit TFSoftOptions(AppContext& ctx, QWidget* parent = nullptr);
    ~TFSoftOptions() override;

    void Set_Lang() override;
    // Opening: language list, first page, boxes from the settings.
    void prepare();
    // Shows the page editor.Show_Page of language slots.
    void Update_Lang_Page();
    // Slot `slot` (0 to 5) of the shown page clicked: asks, then switches.
    void LangClick(int slot);
    void Update_CheckBox();
    // Starts the check by hand; its answer shows in LL_Check_Update.
    void Btn_Check_UpdateClick();
    void Btn_OKClick();

    app::SoftOptionsEditor editor;
    VersionCheck* check = nullptr;

    QTabWidget* PC_Options;
    QWidget* TS_Language;
    QWidget* TS_Con_Options;
    QWidget* TS_Soft_Settings;
    QLabel* L_Sel_Lang;
    std::array<QToolButton*, app::kLanguageSlots> I_L{};
    std::array<QToolButton*, app::kLanguageSlots> L_L{};
    QPushButton* Btn_Prev;
    QLabel* L_Page_Lang;
    QPushButton* Btn_Next;
    QCheckBox* CB_En_Con;
    QCheckBox* CB_Update;
    QPushButton* Btn_Check_Update;
    QLabel* LL_Check_Update;
    QCheckBox* CB_Soft_Set_Jump_Table;
    QCheckBox* CB_DoubleClick_Auto_Size;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void showCheckResult(bool newer);

    AppContext& ctx_;
    LanguageRegistration langReg_{LanguageOrder::SoftOptions, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
