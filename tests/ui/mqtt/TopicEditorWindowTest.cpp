/*
 * Drives the MQTT topic editor window (TFMQTT_Set_Topic) and its template window through their
 * real widgets, with a topic file in a temporary project folder. Each test builds an Editor,
 * writes tables with topicFileXml, opens the window and acts through buttons, keys, mouse clicks
 * or direct model setData calls. It then checks three things: the editor's in-memory grids, the
 * message boxes captured by MessageRecorder, and the file's bytes. OnModal answers a modal window
 * from inside its own event loop. Tests that apply other language texts rely on cleanup to restore
 * the built-in strings before the next test.
 */
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "common/FileGuard.hpp"
#include "common/ProblemList.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicFile.hpp"
#include "mqtt/UMQTT_Set_Topic.hpp"
#include "mqtt/UTopicTemplate.hpp"

#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTabBar>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using mqtt::TopicTable;
using tessivor::test::MessageRecorder;
using tessivor::test::OnModal;
using tessivor::test::TempDir;
namespace fs = std::filesystem;
namespace a = mqtt::attr;

namespace {

void fillPublish(mqtt::TopicTables& t, int row, const std::string& topic) {
    grid::TextGrid& g = t.publish;
    g.set(row, a::Topic, topic);
    g.set(row, a::Retained, "N");
    g.set(row, a::QoS, "1");
    g.set(row, a::DataType, "Int");
    g.set(row, a::Dimension, "2");
    g.set(row, a::Position, std::to_string(row % 1440));
    g.set(row, a::IPAddress, "10.0.0." + std::to_string(row % 250));
    g.set(row, a::FormatHex, "N");
    g.set(row, a::InputTemplate, "in" + std::to_string(row));
    g.set(row, a::Template, "{\"v\":$VALUE$,\"t\":\"$TIME$\"}");
    g.set(row, a::OnChange, "Y");
    g.set(row, a::OnCMD, "N");
    g.set(row, a::OnTimer, "Y");
    g.set(row, a::Time, "1000");
    g.set(row, a::Mnemonic, "value " + std::to_string(row));
}

// Fills one subscribe row. Dimension is 4, so Position steps by 4 and the modulo keeps it at 1432
// or below. For example, row 1024 gives 4096 % 1436 = 1224. Retained, IPAddress and InputTemplate
// stay empty, while Port and EthType carry values that the view hides.
void fillSubscribe(mqtt::TopicTables& t, int row, const std::string& topic) {
    grid::TextGrid& g = t.subscribe;
    g.set(row, a::Topic, topic);
    g.set(row, a::Retained, "");
    g.set(row, a::QoS, "0");
    g.set(row, a::DataType, "Float");
    g.set(row, a::Dimension, "4");
    g.set(row, a::Position, std::to_string((row * 4) % 1436));
    g.set(row, a::IPAddress, "");
    g.set(row, a::Port, "1883");
    g.set(row, a::EthType, "UDP");
    g.set(row, a::InputTemplate, "");
    g.set(row, a::FormatHex, "N");
    g.set(row, a::Template, "$VALUE$");
    g.set(row, a::Mnemonic, "set point " + std::to_string(row));
}

// A project folder and the two windows over it.
struct Editor {
    // Member order matters: dir, ctx and templ are built before window, which takes ctx and templ
    // by reference. They are destroyed after it, so the window never outlives what it refers to.
    TempDir dir;
    AppContext ctx;
    TFTopicTemplate templ;
    TFMQTT_Set_Topic window{ctx, templ};

    // The window already exists when this body runs, so it must not read the file while it is
    // built. The project folder is pointed at the temp folder here, and Set_Files derives the file
    // paths from it, File_MQTT_Set_Topic included.
    Editor() {
        ctx.project.Project_Dir = dir.path();
        ctx.project.Set_Files();
    }
    fs::path file() const { return ctx.project.File_MQTT_Set_Topic; }
    // Replaces the project's topic file with the XML of `t`; write before open() so the window
    // reads it.
    void write(const mqtt::TopicTables& t) { test::writeFile(file(), mqtt::topicFileXml(t)); }
    // These read the editor's own tables, not the Qt model. Comparing them with cell() data checks
    // that both views of a row agree.
    const grid::TextGrid& pub() { return window.editor().tables.publish; }
    const grid::TextGrid& sub() { return window.editor().tables.subscribe; }
    // QVERIFY returns from this helper only; a failed wait is still recorded against the calling
    // test.
    void open() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Columns are found by attribute key, so the tests do not depend on where a column sits in the
    // grid.
    int col(TopicTable table, const char* key) { return window.editor().tables.table(table).columnOf(key); }
    // Takes a 1-based grid row, so row 1 is the first topic. Model row 0 shows the number "1" in
    // column 0, and the Topic column is model column 1.
    QModelIndex cell(TopicTable table, int row, const char* key) {
        return window.model(table)->gridIndex(row, col(table, key));
    }
};

// Types `text` as the keyboard would: each key to the widget that has the
// focus at that moment.
void typeIntoFocus(const std::string& text) {
    // A null widget makes QTest send each key to the application's focus widget. So a key that
    // opens an inline editor sends the following keys into that editor.
    for (char c : text) QTest::keyClick(static_cast<QWidget*>(nullptr), c);
}

// Three publish topics and one subscribe topic, with allowCrLf set so that the CR/LF check box
// opens ticked.
mqtt::TopicTables threeTopics() {
    mqtt::TopicTables t;
    fillPublish(t, 1, "plant/a");
    fillPublish(t, 2, "plant/b");
    fillPublish(t, 3, "plant/c");
    fillSubscribe(t, 1, "cmd/a");
    t.allowCrLf = true;
    return t;
}

} // namespace

// Each private slot is one test. Qt Test calls cleanup after every one of them.
class TopicEditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Several tests apply Italian texts. Without this reset, the English texts expected by later
    // tests would not match.
    void cleanup() { lang::Strings().resetToBuiltin(); }

    void opensTheProjectFileWithTheCarriedColumnsHidden() {
        Editor e;
        e.write(threeTopics());
        e.open();
        QCOMPARE(e.window.windowTitle(), QString("Set MQTT Topics"));
        // The window opens at 1100×337 on the publish page. The grid always offers 1024 rows,
        // whatever the number of topics in the file.
        QCOMPARE(e.window.size(), QSize(1100, 337));
        QCOMPARE(e.window.PC_Topics->currentIndex(), 0);
        QCOMPARE(e.window.model(TopicTable::Publish)->rowCount(), 1024);
        QCOMPARE(e.cell(TopicTable::Publish, 2, a::Topic).data().toString(), QString("plant/b"));
        QVERIFY(e.window.CB_Allow_CR_LF->isChecked());
        // A larger window gives the grid the extra room; the buttons stay at the bottom.
        const QSize grid = e.window.ACG_Pub->size();
        // Growing the window by 200×263 (1300−1100, 600−337) must go entirely to the grid. Cancel
        // stays anchored bottom-right at y = 600−40+6 = 566 and x = 1300−120 = 1180.
        e.window.resize(1300, 600);
        QCOMPARE(e.window.ACG_Pub->height(), grid.height() + 263);
        QCOMPARE(e.window.ACG_Pub->width(), grid.width() + 200);
        QCOMPARE(e.window.Btn_Cancel->mapTo(&e.window, QPoint(0, 0)).y(), 600 - 40 + 6);
        QCOMPARE(e.window.Btn_Cancel->mapTo(&e.window, QPoint(0, 0)).x(), 1300 - 120);

        GridTableView* pub = e.window.ACG_Pub;
        // Carried columns are loaded and saved but hidden in the publish view, while Mnemonic
        // stays visible.
        for (const char* carried : {a::IPAddress, a::FormatHex, a::InputTemplate})
            QVERIFY(pub->isColumnHidden(e.col(TopicTable::Publish, carried)));
        QVERIFY(!pub->isColumnHidden(e.col(TopicTable::Publish, a::Mnemonic)));
        GridTableView* sub = e.window.ACG_Sub;
        // The subscribe view hides more carried columns than publish does: Retained, Port and
        // EthType as well.
        for (const char* carried : {a::Retained, a::IPAddress, a::Port, a::EthType, a::InputTemplate, a::FormatHex})
            QVERIFY(sub->isColumnHidden(e.col(TopicTable::Subscribe, carried)));

        auto* model = e.window.model(TopicTable::Publish);
        // Headers come from the model: the Time column reads "Time(ms)" and OnCMD carries its hint
        // as tooltip.
        QCOMPARE(model->headerData(e.col(TopicTable::Publish, a::Time), Qt::Horizontal).toString(),
                 QString("Time(ms)"));
        QCOMPARE(model->headerData(e.col(TopicTable::Publish, a::OnCMD), Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString("Enable/Disabel the Possibility to Publish the Data at Command"));
        // The row number is the first column; the cells carry their text as tip.
        QCOMPARE(model->index(0, 0).data().toString(), QString("1"));
        // A cell's tooltip is its own text, here the Mnemonic of grid row 1.
        QCOMPARE(e.cell(TopicTable::Publish, 1, a::Mnemonic).data(Qt::ToolTipRole).toString(), QString("value 1"));
    }

    // The confirmation names the selected grid row. No keeps the table; Yes moves row 3 up into
    // row 2 and leaves row 3 empty, in both the tables and the model.
    void deleteRowAsksWithTheRowNumber() {
        Editor e;
        e.write(threeTopics());
        e.open();
        MessageRecorder boxes(BoxAnswer::No);
        // Selects grid row 2, column 1 (Topic), which sets the row that Delete acts on.
        e.window.ACG_Pub->selectGridCell(2, 1);
        e.window.Btn_Delete_Row->click();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Confirmation);
        QCOMPARE(boxes.boxes[0].text, QString("Are you sure to delete the Row number 2"));
        QCOMPARE(e.pub().at(2, a::Topic), std::string("plant/b"));

        // The same recorder now answers Yes, so the second click deletes.
        boxes.answerWith(BoxAnswer::Yes);
        e.window.Btn_Delete_Row->click();
        QCOMPARE(e.pub().at(2, a::Topic), std::string("plant/c"));
        QCOMPARE(e.cell(TopicTable::Publish, 2, a::Topic).data().toString(), QString("plant/c"));
        QCOMPARE(e.pub().at(3, a::Topic), std::string());
        // Deleting on the publish page must not shift the subscribe table.
        QCOMPARE(e.sub().at(1, a::Topic), std::string("cmd/a")); // the other table is untouched
    }

    // With subscribe rows 1..6 filled, Insert at row 5 empties row 5, carried Port included, and
    // moves 5→6 and 6→7. The publish table is untouched: row 5 empty, row 3 still plant/c.
    void insertRowOnTheSubscribePageMovesOnlyThatTable() {
        Editor e;
        mqtt::TopicTables t = threeTopics();
        for (int r = 2; r <= 6; ++r) fillSubscribe(t, r, "cmd/" + std::to_string(r));
        e.write(t);
        e.open();
        // Page 1 is the subscribe page; Insert acts on the table of the page shown.
        e.window.PC_Topics->setCurrentIndex(1);
        e.window.ACG_Sub->selectGridCell(5, 1);
        e.window.Btn_Insert_Row->click();
        QCOMPARE(e.sub().at(5, a::Topic), std::string());
        QCOMPARE(e.sub().at(5, a::Port), std::string()); // carried fields move too
        QCOMPARE(e.sub().at(6, a::Topic), std::string("cmd/5"));
        QCOMPARE(e.sub().at(6, a::Port), std::string("1883"));
        QCOMPARE(e.sub().at(7, a::Topic), std::string("cmd/6"));
        QCOMPARE(e.pub().at(5, a::Topic), std::string());
        QCOMPARE(e.pub().at(3, a::Topic), std::string("plant/c"));
    }

    // A row copied on one table is refused on the other, with an error, and the target row stays
    // empty. The copy is kept: back on publish it pastes whole, carried InputTemplate included.
    void copyOnPublishThenPasteOnSubscribeIsRefused() {
        Editor e;
        e.write(threeTopics());
        e.open();
        MessageRecorder boxes(BoxAnswer::Yes);
        e.window.ACG_Pub->selectGridCell(1, 1);
        e.window.Btn_Copy_Row->click();
        e.window.PC_Topics->setCurrentIndex(1);
        e.window.ACG_Sub->selectGridCell(2, 1);
        e.window.Btn_Paste_Row->click();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, QString("Error!!! Copy a valid row before Paste it"));
        QCOMPARE(e.sub().at(2, a::Topic), std::string());

        // Back on the publish page the copied row pastes, carried fields included.
        e.window.PC_Topics->setCurrentIndex(0);
        e.window.ACG_Pub->selectGridCell(5, 1);
        e.window.Btn_Paste_Row->click();
        // The count stays at 1: pasting into an empty row asks nothing, even though the recorder
        // would answer Yes.
        QCOMPARE(int(boxes.boxes.size()), 1); // an empty row: no question
        QCOMPARE(e.pub().at(5, a::Topic), std::string("plant/a"));
        QCOMPARE(e.pub().at(5, a::InputTemplate), std::string("in1"));
        QCOMPARE(e.cell(TopicTable::Publish, 5, a::Topic).data().toString(), QString("plant/a"));
    }

    // The test treats Mnemonic of grid row 1024 as the grid's last cell. With
    // enable_jump_field_tables on, Return there wraps to row 1, column 1; with it off, the
    // selection stays put. In both cases the grid takes the key and the dialog stays open.
    void enterAtTheLastCellWrapsToTheFirstWithTheOption() {
        Editor e;
        e.ctx.settings.enable_jump_field_tables = true;
        e.open();
        GridTableView* pub = e.window.ACG_Pub;
        const int mnemonic = e.col(TopicTable::Publish, a::Mnemonic);
        pub->selectGridCell(1024, mnemonic);
        QTest::keyClick(pub, Qt::Key_Return);
        QCOMPARE(pub->currentGridRow(), 1);
        QCOMPARE(pub->currentColumn(), 1);
        QVERIFY(e.window.isVisible()); // Enter never reaches the dialog's buttons

        // The setting is read at the key press, so changing it on the open window takes effect at
        // once.
        e.ctx.settings.enable_jump_field_tables = false;
        pub->selectGridCell(1024, mnemonic);
        QTest::keyClick(pub, Qt::Key_Return);
        QCOMPARE(pub->currentGridRow(), 1024);
        QCOMPARE(pub->currentColumn(), mnemonic);
        QVERIFY(e.window.isVisible());
    }

    // A double-click on a Template cell opens the template window modally with the cell's text and
    // three keyword rows. The callback types Return and "at ", then double-clicks keyword row 0
    // ($TIME$). The stored result shows that the typed Return is saved as CR LF.
    void templateDoubleClickRoundTripWithTwoLines() {
        Editor e;
        mqtt::TopicTables t = threeTopics();
        t.publish.set(2, a::Template, "$VALUE$");
        e.write(t);
        e.open();
        GridTableView* pub = e.window.ACG_Pub;
        const QModelIndex cell = e.cell(TopicTable::Publish, 2, a::Template);
        // Scrolled first so that visualRect gives a point actually on screen for the double-click.
        pub->scrollTo(cell);

        QString shown;
        int keywordRows = 0;
        // OnModal runs when the modal window appears, inside its event loop. A QVERIFY failure
        // here only leaves the callback.
        OnModal ok([&](QWidget* modal) {
            auto* w = qobject_cast<TFTopicTemplate*>(modal);
            QVERIFY(w);
            shown = w->RE_TopicTemplate->toPlainText();
            keywordRows = w->ASG_Keywords->rowCount();
            w->RE_TopicTemplate->moveCursor(QTextCursor::End);
            QTest::keyClick(w->RE_TopicTemplate, Qt::Key_Return);
            QTest::keyClicks(w->RE_TopicTemplate, "at ");
            // A double-click on a keyword puts it at the cursor.
            const QRect time = w->ASG_Keywords->visualItemRect(w->ASG_Keywords->item(0, 0));
            QTest::mouseDClick(w->ASG_Keywords->viewport(), Qt::LeftButton, {}, time.center());
            w->Btn_OK->click();
        });
        QTest::mouseDClick(pub->viewport(), Qt::LeftButton, {}, pub->visualRect(cell).center());
        QCOMPARE(ok.count, 1);
        QCOMPARE(shown, QString("$VALUE$"));
        QCOMPARE(keywordRows, 3);
        QCOMPARE(e.pub().at(2, a::Template), std::string("$VALUE$\r\nat $TIME$"));
        // After the template window closes, no inline editor may be left open over the cell.
        QVERIFY(!pub->indexWidget(cell)); // no inline editor after the window
    }

    void templateCancelLeavesTheCell() {
        Editor e;
        mqtt::TopicTables t = threeTopics();
        t.subscribe.set(1, a::Template, "line 1\nline 2");
        e.write(t);
        e.open();
        OnModal cancel([](QWidget* modal) {
            auto* w = qobject_cast<TFTopicTemplate*>(modal);
            QVERIFY(w);
            QTest::keyClicks(w->RE_TopicTemplate, "changed");
            w->Btn_Cancel->click();
        });
        e.window.Show_Form_Topic(TopicTable::Subscribe, 1, e.col(TopicTable::Subscribe, a::Template));
        QCOMPARE(cancel.count, 1);
        QCOMPARE(e.sub().at(1, a::Template), std::string("line 1\nline 2"));

        // OK without an edit gives the text back byte for byte.
        OnModal ok([](QWidget* modal) { qobject_cast<TFTopicTemplate*>(modal)->Btn_OK->click(); });
        e.window.Show_Form_Topic(TopicTable::Subscribe, 1, e.col(TopicTable::Subscribe, a::Template));
        QCOMPARE(e.sub().at(1, a::Template), std::string("line 1\nline 2"));
    }

    // Cancel after a cell edit and an unticked check box leaves the file's bytes as they were and
    // sets the result to Rejected. Reopening reloads from the file, so both changes are gone.
    void cancelAfterEditsWritesNothing() {
        Editor e;
        e.write(threeTopics());
        const std::string before = test::readFile(e.file());
        e.open();
        auto* model = e.window.model(TopicTable::Publish);
        model->setData(e.cell(TopicTable::Publish, 1, a::Topic), QString("edited"));
        e.window.CB_Allow_CR_LF->setChecked(false);
        e.window.Btn_Cancel->click();
        QVERIFY(!e.window.isVisible());
        QCOMPARE(e.window.result(), int(QDialog::Rejected));
        QCOMPARE(test::readFile(e.file()), before);
        // The next opening shows the file again.
        e.open();
        QCOMPARE(e.pub().at(1, a::Topic), std::string("plant/a"));
        QVERIFY(e.window.CB_Allow_CR_LF->isChecked());
        // The window's close box also writes nothing; the file is compared again after it.
        e.window.close(); // the close box writes nothing either
        QCOMPARE(test::readFile(e.file()), before);
    }

    // Each data row gives the table (0 publish, 1 subscribe), the grid row, the attribute key, the
    // value written into the file, and the error text expected from OK.
    void refusedCheckSelectsTheRefusedCell_data() {
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("publish data type") << 0 << 3 << "DataType"
                                           << ""
                                           << "Error row 3!! [MQTT Publish] Data Type must be selected";
        QTest::newRow("publish timer") << 0 << 2 << "Time"
                                       << "1000000000"
                                       << "Error row 2!! [MQTT Publish] Time(ms) must be between 1 and 1000000000";
        QTest::newRow("subscribe position") << 1 << 1 << "Position"
                                            << "1440"
                                            << "Error row 1!! [MQTT Subscribe] Position must be beetween 0 and 1439";
    }
    // OK with one refused value shows exactly one error box, keeps the window open and leaves the
    // file untouched. It switches to the refused table's page and selects the refused cell,
    // scrolled into the viewport.
    void refusedCheckSelectsTheRefusedCell() {
        QFETCH(int, table);
        QFETCH(int, row);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Editor e;
        mqtt::TopicTables t = threeTopics();
        // TopicTable(table) turns the data column's integer into the table it names.
        t.table(TopicTable(table)).set(row, key.toStdString(), value.toStdString());
        e.write(t);
        const std::string before = test::readFile(e.file());
        e.open();
        // The selection starts elsewhere, on publish row 1, so that the checks below prove OK
        // moved it.
        e.window.ACG_Pub->selectGridCell(1, 1);
        MessageRecorder boxes;
        e.window.Btn_OK->click();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, message);
        QVERIFY(e.window.isVisible());
        QCOMPARE(test::readFile(e.file()), before);
        QCOMPARE(int(e.window.shownTable()), table);
        GridTableView* view = e.window.view(TopicTable(table));
        QCOMPARE(view->currentGridRow(), row);
        QCOMPARE(view->currentColumn(), e.col(TopicTable(table), key.toLatin1().constData()));
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    }

    // Show all problems: two errors and a warning give three lines, the
    // errors first; a line selects its cell as OK's refusal does; the list
    // follows the edits at its next opening and says when nothing is left.
    void showAllProblemsListsEveryProblemAndSelectsItsCell() {
        Editor e;
        mqtt::TopicTables t = threeTopics();
        t.allowCrLf = false;
        t.publish.set(1, a::QoS, "");                   // error, row 1
        t.publish.set(1, a::Template, "{\r\n$VALUE$}"); // warning, row 1 (found after the QoS)
        t.publish.set(2, a::Position, "5000");          // error, row 2
        e.write(t);
        const std::string before = test::readFile(e.file());
        e.open();
        // Starts on the subscribe page, so that choosing a publish problem must switch pages.
        e.window.showTable(1);
        MessageRecorder boxes;
        QVERIFY(!e.window.Btn_Show_Problems->list()); // made on first use
        QTest::mouseClick(e.window.Btn_Show_Problems, Qt::LeftButton);
        TFProblemList* list = e.window.Btn_Show_Problems->list();
        QVERIFY(list);
        QVERIFY(list->isVisible());
        QVERIFY(!list->isModal());
        QCOMPARE(list->L_Summary->text(), QString("Errors: 2, warnings: 1"));
        QAbstractItemModel* lines = list->LB_Problems->model();
        QCOMPARE(lines->rowCount(), 3);
        QCOMPARE(lines->index(0, 0).data().toString(),
                 QString("error: Error row 1!! [MQTT Publish] QoS must be 0, 1 or 2"));
        QVERIFY(lines->index(1, 0).data().toString().startsWith("error: Error row 2!! [MQTT Publish] Position"));
        QVERIFY(lines->index(2, 0).data().toString().startsWith("warning: Warning row 1!! [MQTT Publish]"));
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(test::readFile(e.file()), before); // listing saves nothing

        // Enter on the second line: the publish page, row 2, Position.
        list->LB_Problems->setCurrentIndex(lines->index(1, 0));
        QTest::keyClick(list->LB_Problems, Qt::Key_Return);
        QCOMPARE(int(e.window.shownTable()), 0);
        QCOMPARE(e.window.ACG_Pub->currentGridRow(), 2);
        QCOMPARE(e.window.ACG_Pub->currentColumn(), e.col(TopicTable::Publish, a::Position));
        QCOMPARE(e.window.focusWidget(), static_cast<QWidget*>(e.window.ACG_Pub));
        QVERIFY(list->isVisible()); // the list stays beside the editor
        // A double-click on the third: row 1, Template.
        const QRect third = list->LB_Problems->visualRect(lines->index(2, 0));
        // As the window system delivers it: press, release, double-click, release.
        QTest::mouseClick(list->LB_Problems->viewport(), Qt::LeftButton, {}, third.center());
        QTest::mouseDClick(list->LB_Problems->viewport(), Qt::LeftButton, {}, third.center());
        QTest::mouseRelease(list->LB_Problems->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(e.window.ACG_Pub->currentGridRow(), 1);
        QCOMPARE(e.window.ACG_Pub->currentColumn(), e.col(TopicTable::Publish, a::Template));

        // Mended in the editor: the next opening lists what is left.
        GridTableModel* m = e.window.model(TopicTable::Publish);
        // Mending the two errors through the model is enough: the next click refreshes the same
        // list window and the same model, so `lines` is still valid.
        m->setData(e.cell(TopicTable::Publish, 1, a::QoS), QString("1"), Qt::EditRole);
        m->setData(e.cell(TopicTable::Publish, 2, a::Position), QString("2"), Qt::EditRole);
        e.window.Btn_Show_Problems->click();
        QCOMPARE(e.window.Btn_Show_Problems->list(), list); // the same window
        QCOMPARE(lines->rowCount(), 1);
        QCOMPARE(list->L_Summary->text(), QString("Errors: 0, warnings: 1"));
        // Escape closes the list, not the editor.
        QTest::keyClick(list->LB_Problems, Qt::Key_Escape);
        QVERIFY(!list->isVisible());
        QVERIFY(e.window.isVisible());
        QVERIFY(boxes.boxes.empty());

        // Ticking Allow CR LF removes the last warning. The list then has no lines and its summary
        // says so.
        e.window.CB_Allow_CR_LF->click();
        e.window.Btn_Show_Problems->click();
        QCOMPARE(lines->rowCount(), 0);
        QCOMPARE(list->L_Summary->text(), QString("The check finds no problems."));
        // The list goes with its editor.
        e.window.Btn_Cancel->click();
        QVERIFY(!list->isVisible());
        QCOMPARE(test::readFile(e.file()), before);
    }

    // The list's controls: named for a screen reader, reached by Tab, and
    // Enter on a line never presses Close.
    void problemListNamesAndKeyboardPath() {
        // QoS 7 on row 3 gives one problem line. Focus opens on the list box, which has an
        // accessible name and a tooltip. Tab cycles between the list box and Close only. Keypad
        // Enter selects row 3 QoS without pressing Close.
        Editor e;
        mqtt::TopicTables t = threeTopics();
        t.publish.set(3, a::QoS, "7");
        e.write(t);
        e.open();
        e.window.Btn_Show_Problems->click();
        TFProblemList* list = e.window.Btn_Show_Problems->list();
        // The offscreen platform leaves the activation to the test.
        QApplication::setActiveWindow(list);
        QVERIFY(QTest::qWaitForWindowActive(list));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list->LB_Problems));
        QCOMPARE(QAccessible::queryAccessibleInterface(list->LB_Problems)->text(QAccessible::Name),
                 QString("Problems of the check"));
        QVERIFY(!list->LB_Problems->toolTip().isEmpty());
        QCOMPARE(list->windowTitle(), QString("All problems"));
        QTest::keyClick(list->LB_Problems, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list->Btn_Close));
        QTest::keyClick(list->Btn_Close, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list->LB_Problems));
        QTest::keyClick(list->LB_Problems, Qt::Key_Enter);
        QVERIFY(list->isVisible());
        QCOMPARE(e.window.ACG_Pub->currentGridRow(), 3);
        QCOMPARE(e.window.ACG_Pub->currentColumn(), e.col(TopicTable::Publish, a::QoS));
        // Close by its button, in the list's language.
        lang::Strings().applyLanguageText("STR7600 = Tutti i problemi\nSTR7609 = Chiudi\n");
        e.window.Set_Lang();
        QCOMPARE(e.window.Btn_Show_Problems->text(), QString("Tutti i problemi"));
        QCOMPARE(list->Btn_Close->text(), QString("Chiudi"));
        list->Btn_Close->click();
        QVERIFY(!list->isVisible());
    }

    // Both tables are filled to 1024 rows, and one template holds CR LF. OK shows no box, closes
    // with Accepted, and rewrites the file byte for byte as it was written.
    void fullFileLoadsAndSavesByteIdentically() {
        Editor e;
        mqtt::TopicTables t;
        for (int r = 1; r <= 1024; ++r) {
            fillPublish(t, r, "plant/pub/" + std::to_string(r));
            fillSubscribe(t, r, "plant/sub/" + std::to_string(r));
        }
        t.publish.set(7, a::Template, "{\r\n  \"v\": $VALUE$\r\n}");
        // Allow CR LF is ticked, so the saved template keeps its line breaks and the bytes can
        // match.
        t.allowCrLf = true; // the image keeps the template's line breaks
        e.write(t);
        const std::string before = test::readFile(e.file());
        e.open();
        QCOMPARE(e.cell(TopicTable::Publish, 1024, a::Topic).data().toString(), QString("plant/pub/1024"));
        MessageRecorder boxes;
        e.window.Btn_OK->click();
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!e.window.isVisible());
        QCOMPARE(e.window.result(), int(QDialog::Accepted));
        QCOMPARE(test::readFile(e.file()), before);
    }

    // The second row lacks required attributes. Opening reports one error naming the file but
    // still shows the rows it read. At OK an information box tells where the original was kept,
    // and that backup holds the original bytes.
    void loadErrorIsReportedAndTheOriginalKeptAtTheSave() {
        Editor e;
        test::writeFile(
            e.file(),
            "<MQTT_Set_Topic><MQTT_Publish>"
            "<row Topic=\"a\" Retained=\"N\" QoS=\"0\" Mnemonic=\"m\" DataType=\"Int\" Dimension=\"1\" Position=\"0\"/>"
            "<row Topic=\"b\" Retained=\"N\" QoS=\"0\"/>"
            "</MQTT_Publish><MQTT_Subscribe/></MQTT_Set_Topic>");
        const std::string original = test::readFile(e.file());
        MessageRecorder boxes;
        e.open();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QVERIFY(boxes.boxes[0].text.contains("MQTT_Set_Topic.xml"));
        QVERIFY(e.window.isVisible()); // the window still opens with the rows read
        QCOMPARE(e.pub().at(1, a::Topic), std::string("a"));

        e.window.Btn_OK->click();
        // The count includes the load error, so the OK's information box is the second box.
        QCOMPARE(int(boxes.boxes.size()), 2);
        QCOMPARE(boxes.boxes[1].kind, BoxKind::Information);
        QVERIFY(boxes.boxes[1].text.startsWith(
            "The topic file could not be read in full. Before it was replaced, the original was kept as "));
        QVERIFY(boxes.boxes[1].text.contains("MQTT_Set_Topic.xml.bak"));
        QCOMPARE(test::readFile(tessivor::backupPath(e.file())), original);
        QVERIFY(!e.window.isVisible());
    }

    // Edits Topic, DataType, Dimension and Position of row 1 in an empty project. A folder then
    // takes the file's place, and OK is expected to give exactly one error box. The window stays
    // open, the folder stays, and the edits remain in the tables.
    void aSaveThatFailsIsReportedAndTheWindowStaysOpen() {
        Editor e;
        e.open();
        e.window.model(TopicTable::Publish)->setData(e.cell(TopicTable::Publish, 1, a::Topic), QString("t"));
        e.window.model(TopicTable::Publish)->setData(e.cell(TopicTable::Publish, 1, a::DataType), QString("Int"));
        e.window.model(TopicTable::Publish)->setData(e.cell(TopicTable::Publish, 1, a::Dimension), QString("1"));
        e.window.model(TopicTable::Publish)->setData(e.cell(TopicTable::Publish, 1, a::Position), QString("0"));
        // The file's place is taken by a folder: the replacement cannot happen.
        fs::create_directories(e.file());
        MessageRecorder boxes;
        e.window.Btn_OK->click();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QVERIFY(e.window.isVisible());
        QVERIFY(fs::is_directory(e.file()));
        QCOMPARE(e.pub().at(1, a::Topic), std::string("t")); // the edits are still there
    }

    // Insert Row at row 5 of a table of 1023 topics, then OK: the save
    // would keep 4 of them. OK refuses with the row selected and the file
    // untouched; Yes removes the empty row and saves every topic.
    void aRowThatWouldCutTheTableIsRefusedAndClosedOnYes() {
        Editor e;
        mqtt::TopicTables t;
        for (int r = 1; r <= 1023; ++r) fillPublish(t, r, "plant/pub/" + std::to_string(r));
        fillSubscribe(t, 1, "cmd/a");
        e.write(t);
        const std::string before = test::readFile(e.file());
        e.open();
        // Inserting pushes topic 5 to row 6; the table is then full up to row 1024.
        e.window.ACG_Pub->selectGridCell(5, e.col(TopicTable::Publish, a::Mnemonic));
        e.window.Btn_Insert_Row->click();
        QCOMPARE(e.pub().at(6, a::Topic), std::string("plant/pub/5"));
        // The selection moves to row 1, so the check below proves OK itself moved it to row 5.
        e.window.ACG_Pub->selectGridCell(1, 1);

        MessageRecorder boxes(BoxAnswer::No);
        int selectedWhenAsked = 0;
        // Here `boxes` only stores requests. The handler records each request, notes the grid row
        // selected at the moment of the question, and answers No.
        MessageService::setHandler([&](const BoxRequest& r) {
            boxes.boxes.push_back(r);
            selectedWhenAsked = e.window.ACG_Pub->currentGridRow();
            return BoxAnswer::No;
        });
        e.window.Btn_OK->click();
        QVERIFY(e.window.isVisible());
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].buttons, BoxButtons::YesNo);
        QCOMPARE(boxes.boxes[0].text,
                 QString("Error row 5!! [MQTT Publish] Topic is empty in this row. A table ends at its first row "
                         "without Topic, so saving now would lose the filled rows below it: 1019.\n\nRemove the "
                         "empty rows? The rows below them move up; nothing else changes."));
        QCOMPARE(selectedWhenAsked, 5); // the row is shown before the question
        QCOMPARE(e.window.ACG_Pub->currentColumn(), e.col(TopicTable::Publish, a::Topic));
        QCOMPARE(test::readFile(e.file()), before);
        QCOMPARE(e.pub().at(6, a::Topic), std::string("plant/pub/5"));

        // The custom handler is dropped before the Yes recorder is made for the second OK.
        MessageService::clearHandler();
        MessageRecorder yes(BoxAnswer::Yes);
        e.window.Btn_OK->click();
        QCOMPARE(int(yes.boxes.size()), 1);
        QVERIFY(!e.window.isVisible());
        QCOMPARE(e.window.result(), int(QDialog::Accepted));
        QCOMPARE(test::readFile(e.file()), before); // every topic, in its order
    }

    // When row 1024 is in use, Insert Row is refused with an error. Every cell stays as it was,
    // compared through the whole cells() vector, and the last topic is still shown in the model.
    void insertRowOnAFullTableIsRefusedAndNothingMoves() {
        Editor e;
        mqtt::TopicTables t;
        for (int r = 1; r <= 1024; ++r) fillPublish(t, r, "plant/pub/" + std::to_string(r));
        e.write(t);
        e.open();
        const std::vector<std::string> full = e.pub().cells();
        MessageRecorder boxes;
        e.window.ACG_Pub->selectGridCell(3, 1);
        e.window.Btn_Insert_Row->click();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, QString("The table is full: its last row is in use, and Insert Row would push "
                                              "it out. Delete a row first."));
        QVERIFY(e.pub().cells() == full);
        QCOMPARE(e.cell(TopicTable::Publish, 1024, a::Topic).data().toString(), QString("plant/pub/1024"));
    }

    // Escape leaves the cell's editor, then asks before the window goes; a
    // window without changes closes without a question.
    void escapeTwiceOnChangedTablesAsksAndNoKeepsTheEdits() {
        Editor e;
        e.write(threeTopics());
        const std::string before = test::readFile(e.file());
        MessageRecorder boxes(BoxAnswer::No);
        e.open();
        // Keys are routed through the real focus chain, so the window must be the active one.
        QApplication::setActiveWindow(&e.window);
        QVERIFY(QTest::qWaitForWindowActive(&e.window));
        GridTableView* pub = e.window.ACG_Pub;
        pub->selectGridCell(1, e.col(TopicTable::Publish, a::Mnemonic));
        typeIntoFocus("boiler");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the cell takes it a moment later
        // QTRY_COMPARE polls, because the cell takes the committed text a moment after the key.
        QTRY_COMPARE(QString::fromStdString(e.pub().at(1, a::Mnemonic)), QString("boiler"));
        pub->selectGridCell(2, e.col(TopicTable::Publish, a::Mnemonic));
        typeIntoFocus("half typed");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // leaves the cell
        QVERIFY(boxes.boxes.empty());
        QVERIFY(e.window.isVisible());
        QCOMPARE(e.pub().at(2, a::Mnemonic), std::string("value 2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // the window
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Confirmation);
        QCOMPARE(boxes.boxes[0].text, QString("Discard your changes?"));
        QVERIFY(e.window.isVisible());
        QCOMPARE(e.pub().at(1, a::Mnemonic), std::string("boiler"));

        // The close box asks the same; Yes discards.
        boxes.answerWith(BoxAnswer::Yes);
        e.window.close();
        QCOMPARE(int(boxes.boxes.size()), 2);
        QVERIFY(!e.window.isVisible());
        QCOMPARE(e.window.result(), int(QDialog::Rejected));
        QCOMPARE(test::readFile(e.file()), before);

        // Unchanged (an edit undone counts as none): no question.
        boxes.boxes.clear();
        e.open();
        QApplication::setActiveWindow(&e.window);
        QVERIFY(QTest::qWaitForWindowActive(&e.window));
        e.window.model(TopicTable::Publish)->setData(e.cell(TopicTable::Publish, 2, a::Mnemonic), QString("x"));
        e.window.model(TopicTable::Publish)->setData(e.cell(TopicTable::Publish, 2, a::Mnemonic), QString("value 2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!e.window.isVisible());
    }

    // Typing right after a click, in the real window.
    void keysTypedAfterAClickReachTheCell_data() {
        QTest::addColumn<int>("delay");
        for (int ms : {0, 10, 50, 150, 300}) QTest::newRow(qPrintable(QString("%1 ms").arg(ms))) << ms;
    }
    // Clicking a cell that is already selected, then typing after 0 to 300 ms, must put the whole
    // text into the cell. QTRY waits for the commit. closeDiscarding ends the test without the
    // discard question.
    void keysTypedAfterAClickReachTheCell() {
        QFETCH(int, delay);
        Editor e;
        e.write(threeTopics());
        e.open();
        QApplication::setActiveWindow(&e.window);
        QVERIFY(QTest::qWaitForWindowActive(&e.window));
        GridTableView* pub = e.window.ACG_Pub;
        const QModelIndex topic = e.cell(TopicTable::Publish, 2, a::Topic);
        pub->selectGridCell(2, topic.column()); // already selected: the click selects it again
        QTest::mouseClick(pub->viewport(), Qt::LeftButton, {}, pub->visualRect(topic).center());
        if (delay > 0) QTest::qWait(delay);
        typeIntoFocus("site/ahu3/setpoint");
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QTRY_COMPARE(QString::fromStdString(e.pub().at(2, a::Topic)), QString("site/ahu3/setpoint"));
        e.window.closeDiscarding();
    }

    // After new texts are applied, Set_Lang must renew the title, the OK text and hint, and the
    // Topic header in both the model and the view's header. It must also renew the subscribe tab
    // and the check box.
    void setLangRefreshesEveryText() {
        Editor e;
        e.open();
        lang::Strings().applyLanguageText("STR700 = Topic MQTT\nSTR702 = Conferma\nSTR708 = Conferma e salva\n"
                                          "STR715 = Argomento\nSTR734 = Sottoscrizioni\nSTR799 = Permetti CR e LF\n");
        e.window.Set_Lang();
        QCOMPARE(e.window.windowTitle(), QString("Topic MQTT"));
        QCOMPARE(e.window.Btn_OK->text(), QString("Conferma"));
        QCOMPARE(e.window.Btn_OK->toolTip(), QString("Conferma e salva"));
        QCOMPARE(e.window.model(TopicTable::Publish)->headerData(1, Qt::Horizontal).toString(), QString("Argomento"));
        QCOMPARE(e.window.ACG_Pub->horizontalHeader()->model()->headerData(1, Qt::Horizontal).toString(),
                 QString("Argomento"));
        QCOMPARE(e.window.PC_Topics->tabText(1), QString("Sottoscrizioni"));
        QCOMPARE(e.window.CB_Allow_CR_LF->text(), QString("Permetti CR e LF"));
    }

    // Every button's accessible name equals its visible, non-empty text, and each carries its
    // hint; the publish grid is named "MQTT Publish". Twenty Tab presses from the grid must first
    // visit the 16 controls in screen order, then the tab bar, then the grid. Every control listed
    // must be among the widgets seen.
    void controlsHaveNamesHintsAndAKeyboardPath() {
        Editor e;
        e.open();
        const std::vector<std::pair<QPushButton*, QString>> buttons{
            {e.window.Btn_OK, "Confirm and save the MQTT Set Topics List"},
            {e.window.Btn_Cancel, "Exit without save the MQTT Set Topics List"},
            {e.window.Btn_Delete_Row, "Delete the Selected Row in the table"},
            {e.window.Btn_Insert_Row, "Insert a Row in the Table"},
            {e.window.Btn_Copy_Row, "Copy all Fields of the Selected Row"},
            {e.window.Btn_Paste_Row, "Paste the Copied Fields in the Selected Row"},
            {e.window.Btn_Show_Problems,
             "List every problem the check finds, errors and warnings; a line of the list selects its value"},
        };
        for (const auto& [button, hint] : buttons) {
            QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(button);
            QVERIFY(acc);
            QCOMPARE(acc->text(QAccessible::Name), button->text());
            QVERIFY(!button->text().isEmpty());
            QCOMPARE(button->toolTip(), hint);
        }
        QCOMPARE(e.window.CB_Allow_CR_LF->toolTip(),
                 QString("When ticked, the converter receives the publish templates with their carriage returns and "
                         "line feeds; when not, without them. Topics never keep them, subscribe templates always do"));
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(e.window.ACG_Pub);
        QCOMPARE(grid->text(QAccessible::Name), QString("MQTT Publish"));

        // Tab from the grid reaches every control and comes back.
        QApplication::setActiveWindow(&e.window);
        QVERIFY(QTest::qWaitForWindowActive(&e.window));
        e.window.ACG_Pub->setFocus();
        std::vector<QWidget*> seen;
        // Twenty presses cover the 16 controls, the tab bar and the grid (18 stops), with room for
        // the cycle to go on.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen.push_back(QApplication::focusWidget());
        }
        // In the order of the screen: the band, then the table bar above
        // the pages, then the pages' tabs and the grid.
        const std::vector<QWidget*> order{e.window.CB_Allow_CR_LF, e.window.Btn_Delete_Row, e.window.Btn_Insert_Row,
                                          e.window.Btn_Copy_Row, e.window.Btn_Paste_Row, e.window.Btn_Show_Problems,
                                          e.window.Btn_OK, e.window.Btn_Cancel, e.window.E_Find,
                                          e.window.Btn_Find_Prev, e.window.Btn_Find_Next, e.window.E_Filter,
                                          e.window.Btn_Fill, e.window.Btn_Import_Table_CSV,
                                          e.window.Btn_Export_Table_CSV, e.window.Btn_Data_Map};
        QVERIFY(std::equal(order.begin(), order.end(), seen.begin()));
        // seen[16] must be the pages' tab bar and seen[17] the grid again.
        QVERIFY(qobject_cast<QTabBar*>(seen[order.size()]));
        QCOMPARE(seen[order.size() + 1], e.window.ACG_Pub);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 e.window.CB_Allow_CR_LF, e.window.Btn_Delete_Row, e.window.Btn_Insert_Row, e.window.Btn_Copy_Row,
                 e.window.Btn_Paste_Row, e.window.Btn_Fill, e.window.Btn_Show_Problems, e.window.Btn_Data_Map, e.window.Btn_OK, e.window.Btn_Cancel, e.window.E_Find,
                 e.window.Btn_Find_Prev, e.window.Btn_Find_Next, e.window.E_Filter, e.window.ACG_Pub})
            QVERIFY2(std::find(seen.begin(), seen.end(), w) != seen.end(), qPrintable(w->objectName()));

        // The grid's cells answer a screen reader with their text.
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(table);
        QAccessibleInterface* first = table->cellAt(0, 1);
        QVERIFY(first);
        QCOMPARE(first->text(QAccessible::Name), QString());
        e.window.model(TopicTable::Publish)->setData(e.cell(TopicTable::Publish, 1, a::Topic), QString("hall/t"));
        QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Name), QString("hall/t"));

        // The template box is named after the Template column and carries
        // its hint; the keyword label names the keyword grid below it.
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(e.templ.RE_TopicTemplate);
        QCOMPARE(box->text(QAccessible::Name), QString("Template"));
        QCOMPARE(e.templ.RE_TopicTemplate->toolTip(), QString("Insert the Template"));
        QCOMPARE(e.templ.L_Keywords->buddy(), e.templ.ASG_Keywords);
    }

    // The template window opens at 635×396. Texts applied after creation reach only what is set at
    // each showing (title, keyword descriptions); the label and OK keep their creation texts.
    // Editing a keyword cell is undone, and Tab goes text box, keywords, OK, Cancel.
    void templateWindowTextsAndKeyboardPath() {
        TFTopicTemplate w;
        QCOMPARE(w.size(), QSize(635, 396));
        lang::Strings().applyLanguageText("STR1701 = Modello\nSTR1704 = Parole chiave\nSTR1707 = Conferma\n"
                                          "STR1747 = Data e ora\n");
        // Texts set at each showing follow the table; those of the
        // creation stay in the language the window was created in.
        w.TopicTemplate = true;
        w.setTemplateText("$VALUE$");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString("Modello"));
        QCOMPARE(w.ASG_Keywords->item(0, 1)->text(), QString("Data e ora"));
        QCOMPARE(w.L_Keywords->text(), QString("List of keywords"));
        QCOMPARE(w.Btn_OK->text(), QString("OK"));

        // Editing a keyword cell changes nothing.
        w.ASG_Keywords->item(0, 0)->setText("$TIMEX$");
        QCOMPARE(w.ASG_Keywords->item(0, 0)->text(), QString("$TIME$"));
        QCOMPARE(w.templateText(), std::string("$VALUE$"));

        // Tab: text box, keywords, OK, Cancel; Enter on a keyword inserts it.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.RE_TopicTemplate));
        QTest::keyClick(w.RE_TopicTemplate, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ASG_Keywords));
        w.ASG_Keywords->setCurrentCell(2, 0);
        // Return on keyword row 2 inserts $DESC$ at the cursor, which is at the text's end, and
        // gives focus back to the text box.
        QTest::keyClick(w.ASG_Keywords, Qt::Key_Return);
        QCOMPARE(w.templateText(), std::string("$VALUE$$DESC$"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.RE_TopicTemplate)); // typing goes on
        QTest::keyClick(w.RE_TopicTemplate, Qt::Key_Tab);
        QTest::keyClick(w.ASG_Keywords, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Btn_OK));
        QTest::keyClick(w.Btn_OK, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Btn_Cancel));
        // The text was changed: Escape asks before it is thrown away.
        MessageRecorder boxes(BoxAnswer::No);
        // The text has changed, so Escape asks first. No keeps the window and the text, and
        // closeDiscarding then closes without another box.
        QTest::keyClick(w.Btn_Cancel, Qt::Key_Escape);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].text, QString("Discard your changes?"));
        QVERIFY(w.isVisible());
        QCOMPARE(w.templateText(), std::string("$VALUE$$DESC$"));
        w.closeDiscarding();
        QCOMPARE(int(boxes.boxes.size()), 1);
    }

    // Builds the application's windows over a settings file whose Project_Name points at
    // PROJECTS/Plant. The topic editor does not exist at start. The main button builds it, and it
    // opens modally with the project's file: model (2, 1) is grid row 3's Topic. A second click
    // reuses the same editor object.
    void mainWindowOpensTheEditorOnFirstUseAndKeepsIt() {
        TempDir dir;
        mqtt::TopicTables t = threeTopics();
        test::writeFile(dir / "PROJECTS" / "Plant" / "MQTT_Set_Topic.xml", mqtt::topicFileXml(t));
        app::Settings s;
        s.Project_Name = "Plant";
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        QVERIFY(!w->mqttSetTopic); // not built at start
        QString topic;
        OnModal close([&](QWidget* modal) {
            auto* editor = qobject_cast<TFMQTT_Set_Topic*>(modal);
            QVERIFY(editor);
            topic = editor->model(TopicTable::Publish)->index(2, 1).data().toString();
            editor->Btn_Cancel->click();
        });
        w->main->Btn_MQTT_Set_Topic->click();
        QCOMPARE(close.count, 1);
        QCOMPARE(topic, QString("plant/c"));
        TFMQTT_Set_Topic* first = w->mqttSetTopic.get();
        QVERIFY(first);
        w->main->Btn_MQTT_Set_Topic->click();
        QCOMPARE(close.count, 2);
        QCOMPARE(w->mqttSetTopic.get(), first);
    }
};

// Creates the application and runs every slot. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TopicEditorWindowTest)
#include "TopicEditorWindowTest.moc"
