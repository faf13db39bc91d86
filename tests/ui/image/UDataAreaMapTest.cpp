// The data-area map window: a byte clicked lists its rows, a row
// double-clicked is selected in its editor, the row selected in an editor
// is highlighted in the map, and the map follows the editor's edits.
// With TESSIVOR_SCREENSHOT=FILE the map of a project with two read rules on
// the same bytes is saved there (scripts/screenshot-data-map).
#include "image/UDataAreaMap.hpp"

#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "bacnet/UBACnetAccess.hpp"
#include "mqtt/UMQTT_Set_Topic.hpp"

#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

#include <functional>

using namespace tessivor;
using namespace tessivor::ui;
using image::Area;
using tessivor::test::MessageRecorder;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {

// The example project as the open project "Plant"; `edit` may change its
// files first.
std::unique_ptr<Windows> demoWindows(const TempDir& dir, const std::function<void(const fs::path&)>& edit = {}) {
    // The demo is copied before edit runs, so edit changes the copy. Both happen before
    // createWindows, which sees the edited files.
    fs::create_directories(dir / "PROJECTS" / "Plant");
    fs::copy(fs::path(TESSIVOR_EXAMPLES) / "demo", dir / "PROJECTS" / "Plant", fs::copy_options::recursive);
    if (edit) edit(dir / "PROJECTS" / "Plant");
    app::Settings settings;
    settings.Project_Name = "Plant";
    app::saveSettings(settings, dir / "Tessivor.xml");
    // The settings saved just above name Plant as the project, and createWindows is given that
    // same folder.
    return createWindows(dir.path());
}

// The item texts are collected in list order, so a whole list can be compared with one
// QStringList.
QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// indexOf maps the byte number to its model index. The click goes to the centre of that cell's
// rectangle on the viewport, as a mouse click would.
void clickByte(TFDataAreaMap& map, Area area, int byte) {
    QTableView* grid = map.grid(area);
    const QRect cell = grid->visualRect(map.areaModel(area)->indexOf(byte));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// A single click first selects the item, then the double-click at the same point activates it.
void doubleClickItem(QListWidget* list, int row) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// HighlightRole on a byte's index tells whether that byte is highlighted.
bool highlighted(TFDataAreaMap& map, Area area, int byte) {
    return map.areaModel(area)->indexOf(byte).data(AreaModel::HighlightRole).toBool();
}

} // namespace

class UDataAreaMapTest : public QObject {
    Q_OBJECT

private slots:
    void bytesAndRowsBetweenTheMapAndTheTopicEditor() {
        TempDir dir;
        MessageRecorder boxes;
        auto w = demoWindows(dir);
        TFMQTT_Set_Topic& editor = w->topicEditor();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::mouseClick(editor.Btn_Data_Map, Qt::LeftButton);
        QVERIFY(w->dataMap);
        TFDataAreaMap& map = *w->dataMap;
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        // A map opened from the editor's button follows that editor.
        QCOMPARE(map.followed(), &editor);

        // A byte clicked lists the rows over it.
        clickByte(map, Area::Input, 5);
        QCOMPARE(map.L_Rows->text(), QString("Rows of input byte 5"));
        QCOMPARE(texts(map.LB_Rows), (QStringList{"Publish 2 reads bytes 4-7", "Read 2 writes bytes 4-7"}));
        clickByte(map, Area::Output, 4);
        QCOMPARE(texts(map.LB_Rows), (QStringList{"Subscribe 2 writes bytes 4-5", "Write 2 reads bytes 4 (bit 0)"}));

        // A topic row double-clicked is selected in the editor.
        doubleClickItem(map.LB_Rows, 0);
        QCOMPARE(editor.shownTable(), mqtt::TopicTable::Subscribe);
        QCOMPARE(editor.ACG_Sub->currentGridRow(), 2);

        // The row selected in the editor is highlighted in the map.
        editor.showTable(0);
        // Publish row 3 covers byte 8 but not byte 4. Publish row 2 covers bytes 4 through 7 but
        // not byte 8.
        editor.ACG_Pub->selectGridCell(3, 1);
        QVERIFY(highlighted(map, Area::Input, 8));
        QVERIFY(!highlighted(map, Area::Input, 4));
        editor.ACG_Pub->selectGridCell(2, 1);
        QVERIFY(highlighted(map, Area::Input, 4));
        QVERIFY(highlighted(map, Area::Input, 7));
        QVERIFY(!highlighted(map, Area::Input, 8));

        // An edit in the editor reaches the map: publish 2 now reads bytes
        // that no row writes.
        QVERIFY(!texts(map.LB_Findings).join('\n').contains("Publish 2"));
        GridTableModel* pub = editor.model(mqtt::TopicTable::Publish);
        const int position = editor.editor().tables.publish.columnOf(mqtt::attr::Position);
        // The edit goes through the model, as a cell edit would. Position 600 moves publish 2's
        // four bytes to 600-603, which no row writes.
        QVERIFY(pub->setData(pub->gridIndex(2, position), QString("600"), Qt::EditRole));
        // QTRY waits until the map's findings list shows the warning for the edited row.
        QTRY_VERIFY(texts(map.LB_Findings)
                        .contains("Warning: Input area, bytes 600-603: read, but no row writes them (Publish 2)"));
        QVERIFY(highlighted(map, Area::Input, 600));

        // The finding's bytes and rows, from the keyboard.
        const int finding = int(texts(map.LB_Findings).indexOf(QRegularExpression("Warning: .*\\(Publish 2\\)")));
        map.LB_Findings->setFocus();
        QVERIFY(finding >= 0);
        map.LB_Findings->setCurrentRow(finding);
        // Return on the finding makes its first byte, 600, the current cell of the input grid and
        // lists the row that reads bytes 600-603.
        QTest::keyClick(map.LB_Findings, Qt::Key_Return);
        QCOMPARE(map.grid(Area::Input)->currentIndex(), map.areaModel(Area::Input)->indexOf(600));
        QCOMPARE(texts(map.LB_Rows), QStringList{"Publish 2 reads bytes 600-603"});

        // The editor closes: the map closes with it and no longer follows.
        editor.closeDiscarding();
        QVERIFY(!map.isVisible());
        QCOMPARE(map.followed(), nullptr);
    }

    void fromTheMainWindowARowOpensItsEditor() {
        TempDir dir;
        MessageRecorder boxes;
        auto w = demoWindows(dir);
        int maps = 0, editors = 0;
        int selectedRow = 0;
        QStringList findings;
        // The callback runs for each modal window. Inside the map it saves the findings, selects
        // input byte 10 and activates the first row listed. That opens the BACnet access editor,
        // which the second branch handles.
        test::OnModal modal([&](QWidget* m) {
            if (auto* map = qobject_cast<TFDataAreaMap*>(m)) {
                ++maps;
                findings = texts(map->LB_Findings);
                map->selectByte(Area::Input, 10);
                map->activateListedRow(0);
            } else if (auto* editor = qobject_cast<TFBACnetAccess*>(m)) {
                ++editors;
                // The read of the current row and the close are queued on the event loop instead
                // of run inside the callback.
                QTimer::singleShot(0, editor, [&, editor] {
                    selectedRow = editor->view(0)->currentGridRow();
                    editor->closeDiscarding();
                });
            }
        });
        QTest::mouseClick(w->main->Btn_Data_Map, Qt::LeftButton);
        QCOMPARE(maps, 1);
        // The files as saved: the demo's notes, no errors.
        QCOMPARE(findings, (QStringList{"Note: Input area, bytes 10-11: written, but no row reads them (Read 5)",
                                        "Note: Output area, bytes 5: written, but no row reads them (Subscribe 2)"}));
        QCOMPARE(editors, 1);
        // The findings show Read 5 writing bytes 10-11, so activating the row over byte 10 leaves
        // row 5 selected in the access editor.
        QCOMPARE(selectedRow, 5);
        QVERIFY(boxes.boxes.empty());
    }

    void screenshot() {
        const QByteArray file = qgetenv("TESSIVOR_SCREENSHOT");
        if (file.isEmpty()) QSKIP("TESSIVOR_SCREENSHOT names no file");
        TempDir dir;
        MessageRecorder boxes;
        auto w = demoWindows(dir, [](const fs::path& project) {
            std::string access = test::readFile(project / "BACnet_Master_Access.xml");
            // Both strings are 12 characters long. Changing the first Position 4 to 2 makes two
            // read rules cover the same bytes.
            access.replace(access.find("Position=\"4\""), 12, "Position=\"2\"");
            test::writeFile(project / "BACnet_Master_Access.xml", access);
        });
        TFBACnetAccess& editor = w->bacnetEditor();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // A row is selected before the map opens, so the screenshot shows that row highlighted.
        editor.view(0)->selectGridCell(2, 1);
        QTest::mouseClick(editor.Btn_Data_Map, Qt::LeftButton);
        TFDataAreaMap& map = *w->dataMap;
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        map.selectByte(Area::Input, 3);
        // A short wait lets the window paint before it is grabbed.
        QTest::qWait(200);
        map.grab().save(QString::fromLocal8Bit(file));
        editor.closeDiscarding();
    }

    void everyControlHasItsLabelHintAndKeyboardPath() {
        TempDir dir;
        auto w = demoWindows(dir);
        TFDataAreaMap& map = w->dataAreaMap();
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        // Each label's buddy must be its control, and that control needs a tooltip and an
        // accessible name. A failure reports the control's object name.
        const std::vector<std::pair<QLabel*, QWidget*>> inputs{{map.L_Input, map.ACG_Input},
                                                               {map.L_Output, map.ACG_Output},
                                                               {map.L_Findings, map.LB_Findings},
                                                               {map.L_Rows, map.LB_Rows}};
        for (auto [label, input] : inputs) {
            QCOMPARE(label->buddy(), input);
            QVERIFY2(!input->toolTip().isEmpty(), qPrintable(input->objectName()));
            QVERIFY2(!input->accessibleName().isEmpty(), qPrintable(input->objectName()));
        }
        QVERIFY(!map.Btn_Close->text().isEmpty());
        // Tab runs through the grids, the lists and Close.
        map.activateWindow();
        map.ACG_Input->setFocus();
        QStringList reached;
        // Starting at ACG_Input, the focused widget's name is recorded and Tab is pressed, five
        // times over.
        for (int i = 0; i < 5; ++i) {
            reached << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(reached, (QStringList{"ACG_Input", "ACG_Output", "LB_Findings", "LB_Rows", "Btn_Close"}));
        // The arrow keys move from byte to byte.
        map.ACG_Input->setFocus();
        // From byte 0, Right goes to byte 1 and Down goes one grid row further, to 49. So each
        // grid row holds 48 bytes.
        map.selectByte(Area::Input, 0);
        QTest::keyClick(map.ACG_Input, Qt::Key_Right);
        QTest::keyClick(map.ACG_Input, Qt::Key_Down);
        QCOMPARE(map.L_Rows->text(), QString("Rows of input byte 49"));
        map.hide();
    }
};

QTEST_MAIN(UDataAreaMapTest)
#include "UDataAreaMapTest.moc"
