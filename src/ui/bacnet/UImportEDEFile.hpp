#pragma once
#include "bacnet/EdeImport.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"
#include "grid/GridTableModel.hpp"
#include "grid/GridTableView.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessivor::ui {

// The EDE import window: the objects of one EDE file with their Import,
// Read and Write marks, and the address of the device that every imported
// rule gets. Every decision is the core's (bacnet::EdeImportList for the
// list and its marks, importWindowOk for the address); the access editor
// sets EDE_File and the master type, shows the window modally and, on OK,
// imports list().entries() with deviceAddress().
//
// Each showing reads EDE_File again (FormShow); the address keeps what the
// previous import left in it.
class TFImportEDEFile : public TFFrameDialog {
    Q_OBJECT
public:
    explicit TFImportEDEFile(QWidget* parent = nullptr);

    void Set_Lang() override;

    std::filesystem::path EDE_File;
    int App_BACnet_Type = 0;
    // The next showing lists `entries` (objects read from a device) in
    // place of EDE_File's, with `deviceAddress` in E_ID_IP when not empty.
    void useEntries(std::vector<bacnet::TBACnet_Var> entries, const std::string& deviceAddress);

    const bacnet::EdeImportList& list() const { return list_; }
    GridTableModel* model() const { return model_; }
    // The address typed in E_ID_IP.
    std::string deviceAddress() const;

    void Btn_OKClick();
    void Btn_Select_AllClick();
    void Btn_Unselect_AllClick();
    // A mark was changed since the file was read.
    bool isModified() const override { return list_.marksChanged(); }

    GridTableView* ACG;
    QLabel* L_ID_IP;
    QLineEdit* E_ID_IP;
    QPushButton* Btn_Select_All;
    QPushButton* Btn_Unselect_All;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();

    bacnet::EdeImportList list_;
    std::optional<std::vector<bacnet::TBACnet_Var>> pendingEntries_;
    GridTableModel* model_;
    LanguageRegistration langReg_{LanguageOrder::ImportEDEFile, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
