#pragma once
#include "app/AppContext.hpp"
#include "bacnet/AccessEditor.hpp"
#include "common/LanguageRegistry.hpp"
#include "grid/UTableEditor.hpp"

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
// Import EDE, Discover, OK and Cancel. Every decision is the core AccessEditor's;
// what every table editor does (opening, row buttons, OK, Cancel and
// close, size) is TFTableEditor's. Of its own, this window reads the
// master type at each opening (the device column follows it), shows the
// byte count of a read rule's property and runs Import EDE and Discover,
// which change only the tables shown.
class TFBACnetAccess : public TFTableEditor {
    Q_OBJECT
public:
    TFBACnetAccess(AppContext& ctx, TFImportEDEFile& importWindow, QWidget* parent = nullptr);

    void Set_Lang() override;

    bacnet::AccessEditor& editor() override { return editor_; }
    const bacnet::AccessEditor& editor() const override { return editor_; }

    // The table of the page shown.
    bacnet::Table shownTable() const { return bacnet::AccessEditor::accessTable(currentTable()); }
    using TFTableEditor::model;
    using TFTableEditor::view;
    GridTableView* view(bacnet::Table table) const { return view(bacnet::AccessEditor::index(table)); }
    GridTableModel* model(bacnet::Table table) const { return model(bacnet::AccessEditor::index(table)); }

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
    QPushButton* Btn_DelRow;
    QPushButton* Btn_InsRow;
    QPushButton* Btn_Import_CSV;
    QPushButton* Btn_Discover;

protected:
    LoadResult openEditor() override;
    std::filesystem::path editorFile() const override { return ctx_.project.File_BACnet_Master_Access; }
    // The device column's header and visibility follow the master type.
    void editorOpened() override;

private:
    void setupTable(bacnet::Table table, GridTableView* view);
    // The import window over the objects of an EDE file or a discovered
    // device; on its OK the chosen objects become rules of the tables.
    void importChosenObjects();

    AppContext& ctx_;
    TFImportEDEFile& import_;
    bacnet::AccessEditor editor_;
    // "0" to "1439": one list for every Position cell of both tables.
    QStringListModel* positions_;
    QString edeFolder_;
    TFDiscoverBACnet* discover_ = nullptr;
    LanguageRegistration langReg_{LanguageOrder::BACnetAccess, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
