#pragma once
#include "app/AppContext.hpp"
#include "bacnet/BACnetAccess.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"
#include "image/DataAreaMap.hpp"
#include "mqtt/TopicFile.hpp"

#include <QAbstractTableModel>
#include <QMetaObject>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class QTimer;

namespace tessivor::ui {

class TFTableEditor;

// The bytes of one data area as a grid of 30 lines of 48 bytes: a cell per
// byte, coloured by its use (image::ByteUse); the bytes of the row selected
// in an editor are marked. No item objects: the cells are read from the
// map on demand.
class AreaModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 48;
    static constexpr int kRows = kDataAreaSize / kColumns;
    // Whether the byte belongs to the highlighted row (bool).
    static constexpr int HighlightRole = Qt::UserRole + 1;
    // The byte's use (int of image::ByteUse).
    static constexpr int UseRole = Qt::UserRole + 2;

    AreaModel(image::Area area, QObject* parent = nullptr);
    image::Area area() const { return area_; }
    void setMap(const image::DataAreaMap* map);
    // Marks bytes first .. last (none when first > last).
    void setHighlight(int first, int last);
    static int byteOf(const QModelIndex& index) { return index.row() * kColumns + index.column(); }
    QModelIndex indexOf(int byte) const { return index(byte / kColumns, byte % kColumns); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    image::Area area_;
    const image::DataAreaMap* map_ = nullptr;
    int highlightFirst_ = 1, highlightLast_ = 0;
};

// The colour of a byte's use, for the grids and the legend.
QColor useColour(image::ByteUse use);

// The data-area map: both areas of 1440 bytes drawn as byte grids with a
// legend, the map's findings listed beside them (the list is the accessible
// form: every finding says its class, bytes and rows in words), and the
// rows of the byte selected. Opened from the main window it shows the
// project's files as saved; opened from a table editor it follows that
// editor: its tables as they are being edited, the row selected there
// highlighted, and a row double-clicked here selected there.
class TFDataAreaMap : public TFFrameDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 1000;
    static constexpr int kClientHeight = 660;

    explicit TFDataAreaMap(AppContext& ctx, QWidget* parent = nullptr);
    ~TFDataAreaMap() override;

    void Set_Lang() override;

    // The project's files as saved; nothing is followed.
    void showFiles();
    // Follows an open table editor: the tables of `editorTables` (its
    // topics, or its rules) in place of that file's, recomputed after every
    // change the editor's grids report; the other file's tables as saved.
    void follow(TFTableEditor* editor, const mqtt::TopicTables& editorTables);
    void follow(TFTableEditor* editor, const bacnet::AccessTables& editorTables);
    // Ends following (the editor closed).
    void stopFollowing();
    const TFTableEditor* followed() const { return editor_; }

    // The map of the tables shown, recomputed now.
    void recompute();
    const image::DataAreaMap& map() const { return map_; }

    // Clicking a byte: lists its rows.
    void selectByte(image::Area area, int byte);
    // Selecting a row in an editor: its bytes highlighted in their grid.
    void highlightRow(std::optional<image::RowRef> row);
    // The rows listed for the selected byte.
    const std::vector<image::AreaUse>& listedRows() const { return listed_; }
    // Double-clicking (or Enter on) a listed row: selects it in its editor
    // (the one followed, or through rowRequested).
    void activateListedRow(int index);
    // A row to select in an editor that is not open (set by the main window).
    std::function<void(image::RowRef)> rowRequested;

    QTableView* grid(image::Area area) const { return area == image::Area::Input ? ACG_Input : ACG_Output; }
    AreaModel* areaModel(image::Area area) const { return models_[area == image::Area::Input ? 0 : 1]; }

    QLabel* L_Input = nullptr;
    QLabel* L_Output = nullptr;
    QTableView* ACG_Input = nullptr;
    QTableView* ACG_Output = nullptr;
    QLabel* L_Findings = nullptr;
    QListWidget* LB_Findings = nullptr;
    QLabel* L_Rows = nullptr;
    QListWidget* LB_Rows = nullptr;
    QPushButton* Btn_Close = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(TFTableEditor* editor, bool topics);
    void showMap();
    void fillFindings();
    void fillRows();
    void showFinding(int index);
    QTableView* makeGrid(const char* name, image::Area area, QLabel* label);

    AppContext& ctx_;
    mqtt::TopicTables fileTopics_;
    bacnet::AccessTables fileAccess_;
    const mqtt::TopicTables* topics_ = &fileTopics_;
    const bacnet::AccessTables* access_ = &fileAccess_;
    image::DataAreaMap map_;
    std::array<AreaModel*, 2> models_{};
    QWidget* body_ = nullptr;
    QTimer* recomputeSoon_ = nullptr;
    std::vector<QLabel*> legend_;
    std::vector<QMetaObject::Connection> followLinks_;
    QPointer<TFTableEditor> editor_;
    QPointer<QWidget> home_; // the window the map belongs to when it follows no editor
    bool editorHoldsTopics_ = false;
    std::optional<std::pair<image::Area, int>> selected_;
    std::optional<image::RowRef> highlighted_;
    std::vector<image::AreaUse> listed_;
    LanguageRegistration langReg_{LanguageOrder::DataAreaMap, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
