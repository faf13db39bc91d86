#pragma once
#include "app/AppContext.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"
#include "grid/GridTableModel.hpp"
#include "grid/GridTableView.hpp"
#include "mqtt/TopicEditor.hpp"

#include <filesystem>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace tessivor::ui {

class TFTopicTemplate;

// The topic editor: the publish and subscribe tables of the active
// project's MQTT_Set_Topic.xml in two pages, the row buttons, the CR/LF
// option, OK and Cancel. Every decision is the core TopicEditor's; this
// window shows its tables through one GridTableModel each and passes the
// selected row and the table of the active page.
//
// Each showing reloads the file (FormShow); OK checks, saves atomically and
// closes; Cancel and the close box write nothing.
class TFMQTT_Set_Topic : public TFFrameDialog {
    Q_OBJECT
public:
    TFMQTT_Set_Topic(AppContext& ctx, TFTopicTemplate& templateWindow, QWidget* parent = nullptr);

    void Set_Lang() override;

    // The table of the active page.
    mqtt::TopicTable shownTable() const;
    GridTableView* view(mqtt::TopicTable table) const;
    GridTableModel* model(mqtt::TopicTable table) const;
    mqtt::TopicEditor& editor() { return editor_; }

    void Btn_OKClick();
    void Btn_Delete_RowClick();
    void Btn_Insert_RowClick();
    void Btn_Copy_RowClick();
    void Btn_Paste_RowClick();
    // Opens the template window on a Template cell; OK there writes its
    // text into the cell.
    void Show_Form_Topic(mqtt::TopicTable table, int row, int col);

    QTabWidget* PC_Topics;
    QWidget* TS_Pub;
    QWidget* TS_Sub;
    GridTableView* ACG_Pub;
    GridTableView* ACG_Sub;
    QCheckBox* CB_Allow_CR_LF;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_Delete_Row;
    QPushButton* Btn_Insert_Row;
    QPushButton* Btn_Copy_Row;
    QPushButton* Btn_Paste_Row;

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    std::filesystem::path topicFile() const;
    void setupTable(mqtt::TopicTable table, GridTableView* view, GridTableModel* model);
    // Where the core's answers meet the window: a load result, a refusal
    // of the check, a finished save.
    void reportLoad(const LoadResult& load);
    void showRefusal(const Refusal& refusal);
    void reportSaved(const OkResult& result);

    AppContext& ctx_;
    TFTopicTemplate& template_;
    mqtt::TopicEditor editor_;
    GridTableModel* pubModel_;
    GridTableModel* subModel_;
    LanguageRegistration langReg_{LanguageOrder::MqttSetTopic, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
