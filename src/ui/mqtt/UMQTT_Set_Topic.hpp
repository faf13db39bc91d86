#pragma once
#include "app/AppContext.hpp"
#include "common/LanguageRegistry.hpp"
#include "grid/UTableEditor.hpp"
#include "mqtt/TopicEditor.hpp"

#include <filesystem>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace tessivor::ui {

class TFTopicTemplate;

// The topic editor: the publish and subscribe tables of the active
// project's MQTT_Set_Topic.xml in two pages, the CR/LF option, the row
// buttons, OK and Cancel. Every decision is the core TopicEditor's; what
// every table editor does (opening, row buttons, OK, Cancel and close,
// size) is TFTableEditor's. Of its own, this window shows the CR/LF option
// and opens the template window on a Template cell.
class TFMQTT_Set_Topic : public TFTableEditor {
    Q_OBJECT
public:
    TFMQTT_Set_Topic(AppContext& ctx, TFTopicTemplate& templateWindow, QWidget* parent = nullptr);

    void Set_Lang() override;

    mqtt::TopicEditor& editor() override { return editor_; }
    const mqtt::TopicEditor& editor() const override { return editor_; }

    // The table of the active page.
    mqtt::TopicTable shownTable() const { return mqtt::TopicEditor::topicTable(currentTable()); }
    using TFTableEditor::model;
    using TFTableEditor::view;
    GridTableView* view(mqtt::TopicTable table) const { return view(mqtt::TopicEditor::index(table)); }
    GridTableModel* model(mqtt::TopicTable table) const { return model(mqtt::TopicEditor::index(table)); }

    // Opens the template window on a Template cell; OK there writes its
    // text into the cell.
    void Show_Form_Topic(mqtt::TopicTable table, int row, int col);

    QTabWidget* PC_Topics;
    QWidget* TS_Pub;
    QWidget* TS_Sub;
    GridTableView* ACG_Pub;
    GridTableView* ACG_Sub;
    QCheckBox* CB_Allow_CR_LF;
    QPushButton* Btn_Delete_Row;
    QPushButton* Btn_Insert_Row;
    QPushButton* Btn_Copy_Row;
    QPushButton* Btn_Paste_Row;

protected:
    LoadResult openEditor() override;
    std::filesystem::path editorFile() const override { return ctx_.project.File_MQTT_Set_Topic; }
    void editorOpened() override;

private:
    void setupTable(mqtt::TopicTable table, GridTableView* view);

    AppContext& ctx_;
    TFTopicTemplate& template_;
    mqtt::TopicEditor editor_;
    LanguageRegistration langReg_{LanguageOrder::MqttSetTopic, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
