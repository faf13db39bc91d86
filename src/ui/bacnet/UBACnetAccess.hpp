#pragma once
#include "app/AppContext.hpp"
#include "bacnet/AccessEditor.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"
#include "grid/GridTableModel.hpp"
#include "grid/GridTableView.hpp"

#include <QString>
#include <filesystem>
#include <functional>

class QPushButton;
class QStringListModel;
class QTabWidget;

namespace tessivor::ui {

class TFImportEDEFile;
class TFDiscoverBACnet;

// The BACnet access editor: the read and write rules of the active
// project's BACnet_Master_Access.xml in two pages, Delete Row, Insert Row,
// Import EDE, OK and Cancel. Every decision is the core AccessEditor's;
// this window shows its tables through one GridTableModel each and passes
// the selected row and the table of the page shown.
//
// Each showing reads the master type from ParGen.xml and reloads the file
// (FormShow); OK checks, saves atomically and closes; Cancel and the close
// box write nothing. Import EDE changes only the tables shown.
class TFBACnetAccess : public TFFrameDialog {
    Q_OBJECT
public:
    TFBACnetAccess(AppContext& ctx, TFImportEDEFile& importWindow, QWidget* parent = nullptr);

    void Set_Lang() override;

    // The table of the page shown.
    bacnet::Table shownTable() const;
    GridTableView* view(bacnet::Table table) const;
    GridTableModel* model(bacnet::Table table) const;
    bacnet::AccessEditor& editor() { return editor_; }

    void Btn_OKClick();
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_Import_CSVClick();
    // Discover: objects of a device on the network, through the same
    // import window as an EDE file. The discovery window is made on first use.
    void Btn_DiscoverClick();
    TFDiscoverBACnet* discoverWindow() const { return discover_; }

    // Asks for the EDE file, starting in `folder`; an empty text when the
    // user cancels. A file dialog unless replaced (tests answer it).
    std::function<QString(QWidget* parent, const QString& folder)> chooseEdeFile;
    // The folder of the last EDE file chosen during this run.
    const QString& edeFolder() const { return edeFolder_; }

    QTabWidget* PC_Access;
    QWidget* TS_Read;
    QWidget* TS_Write;
    GridTableView* ACG1;
    GridTableView* ACG2;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_DelRow;
    QPushButton* Btn_InsRow;
    QPushButton* Btn_Import_CSV;
    QPushButton* Btn_Discover;

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    std::filesystem::path accessFile() const;
    void setupTable(bacnet::Table table, GridTableView* view, GridTableModel* model);
    // The device column's header and visibility follow the master type.
    void showDeviceColumn();
    void showRefusal(const Refusal& refusal);

    AppContext& ctx_;
    TFImportEDEFile& import_;
    bacnet::AccessEditor editor_;
    GridTableModel* readModel_;
    GridTableModel* writeModel_;
    // "0" to "1439": one list for every Position cell of both tables.
    QStringListModel* positions_;
    QString edeFolder_;
    TFDiscoverBACnet* discover_ = nullptr;
    LanguageRegistration langReg_{LanguageOrder::BACnetAccess, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
