/*
 * Exercises the BACnet access editor and its EDE import window through their widgets, each test
 * over a fresh project folder. Editor builds the context, the import window and the editor window
 * in that order. setMasterType writes the ParGen file the editor reads when it opens, and write
 * saves tables with bacnet::accessFileXml. Grid rows count from 1, while accessible table cells
 * count from 0. Message boxes are caught by MessageRecorder, modal windows are driven by OnModal
 * callbacks, and cleanup restores the built-in strings after each test.
 */
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "bacnet/BACnetAccess.hpp"
#include "bacnet/UBACnetAccess.hpp"
#include "bacnet/UImportEDEFile.hpp"
#include "common/FileGuard.hpp"
#include "lang/StringTable.hpp"

#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using bacnet::Table;
using tessivor::test::MessageRecorder;
using tessivor::test::OnModal;
using tessivor::test::TempDir;
namespace fs = std::filesystem;
namespace rc = bacnet::readcol;
namespace wc = bacnet::writecol;
namespace ec = bacnet::edecol;

namespace {

// An enabled read rule that passes the checks for BACnet/IP.
void fillRead(bacnet::AccessTables& t, int row, const std::string& position, const std::string& numByte = "2") {
    grid::TextGrid& g = t.read();
    g.set(row, rc::Enable, "Y");
    g.set(row, rc::Device, t.masterType() == bacnet::kMasterMstp ? "1" : "10.0.0." + std::to_string(row % 250));
    g.set(row, rc::ObjectType, "Analog Input");
    g.set(row, rc::Instance, std::to_string(row));
    g.set(row, rc::Property, "Present Value (85)");
    g.set(row, rc::NumByte, numByte);
    g.set(row, rc::EnDest, "N");
    g.set(row, rc::PollTime, "1000");
    g.set(row, rc::MaxErr, "0");
    g.set(row, rc::Position, position);
    g.set(row, rc::StartBit, "0");
    g.set(row, rc::Mnemonic, "read " + std::to_string(row));
}

// An enabled write rule that passes the checks for BACnet/IP.
void fillWrite(bacnet::AccessTables& t, int row, const std::string& position) {
    // Device follows the same scheme on 10.0.1.x. Timer is N with an empty PollTime, and Change is
    // Y, so the rule is sent on change only.
    grid::TextGrid& g = t.write();
    g.set(row, wc::Enable, "Y");
    g.set(row, wc::Device, "10.0.1." + std::to_string(row % 250));
    g.set(row, wc::ObjectType, "Analog Value");
    g.set(row, wc::DataType, "Real");
    g.set(row, wc::Instance, std::to_string(row));
    g.set(row, wc::Property, "Present Value (85)");
    g.set(row, wc::Priority, "8");
    g.set(row, wc::NumByte, "2");
    // Odd rows get a destination (EnDest Y, DNet 5, DLen M3, DAdd 1,2,3) and even rows leave all
    // four empty, so both kinds pass through the checks and the saved file.
    g.set(row, wc::EnDest, row % 2 ? "Y" : "N");
    g.set(row, wc::DNet, row % 2 ? "5" : "");
    g.set(row, wc::DLen, row % 2 ? "M3" : "");
    g.set(row, wc::DAdd, row % 2 ? "1,2,3" : "");
    g.set(row, wc::Change, "Y");
    g.set(row, wc::Timer, "N");
    g.set(row, wc::PollTime, "");
    g.set(row, wc::MaxErr, "0");
    g.set(row, wc::Position, position);
    g.set(row, wc::StartBit, "0");
    g.set(row, wc::Mnemonic, "write " + std::to_string(row));
}

// A small EDE file: two analog objects named TEMP (the second settable), a
// device object the import drops, and a binary input.
constexpr const char* kSmallEde =
    "#Engineering-Data-Exchange - B.I.G.-EU\r\n"
    "PROJECT_NAME;Test\r\n"
    "VERSION_OF_REFERENCEFILE;1\r\n"
    "TIMESTAMP_OF_LAST_CHANGE;2026-01-01\r\n"
    "AUTHOR_OF_LAST_CHANGE;Test\r\n"
    "VERSION_OF_LAYOUT;2.2\r\n"
    "#mandatory;mandatory;mandatory;mandatory;mandatory;optional;optional;optional;optional;optional;optional\r\n"
    "# keyname;device obj.-instance;object-name;object-type;object-instance;description;pv-default;min;max;"
    "settable;supports COV\r\n"
    "AI1;100;TEMP;0;4123;Room;;;;N;N\r\n"
    "DEV;100;Controller;8;100;;;;;N;N\r\n"
    "AV7;100;TEMP;2;77;Hall;;;;Y;N\r\n"
    "BI3;100;PUMP;3;3;Pump running;;;;n;N\r\n";

// Sample EDE files live in the ede folder under the test data folder that TESSIVOR_TEST_DATA
// names.
fs::path edeData(const char* name) { return fs::path(TESSIVOR_TEST_DATA) / "ede" / name; }

// A project folder and the two windows over it.
struct Editor {
    TempDir dir;
    AppContext ctx;
    TFImportEDEFile importWindow;
    // Members are built in declaration order, so ctx and importWindow exist before window, which
    // takes both by reference.
    TFBACnetAccess window{ctx, importWindow};

    Editor() {
        ctx.project.Project_Dir = dir.path();
        // Set_Files derives the project's file paths from Project_Dir; file and setMasterType rely
        // on them, so it must run before either.
        ctx.project.Set_Files();
    }
    fs::path file() const { return ctx.project.File_BACnet_Master_Access; }
    // The ParGen file holds only the master type and a version tag. The editor reads it when
    // opened, so tests call this before open, and again before a later open to change the type.
    void setMasterType(const std::string& type) {
        test::writeFile(ctx.project.File_ParGen, "<ParGen><BACnet_Master_Type>" + type +
                                                     "</BACnet_Master_Type></ParGen><!--SW_VERSION = 1.010-->");
    }
    void write(const bacnet::AccessTables& t) { test::writeFile(file(), bacnet::accessFileXml(t)); }
    // These return the editor's in-memory tables, which follow grid edits and imports at once,
    // before anything is saved.
    grid::TextGrid& read() { return window.editor().tables.read(); }
    grid::TextGrid& writeTable() { return window.editor().tables.write(); }
    // Waiting for exposure lets the layout and sizes settle before a test measures or clicks. Each
    // open reloads the file and ParGen, as the second open in the type-five test shows.
    void open() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // gridIndex maps a grid row counted from 1 and a table column to the model's index for that
    // cell.
    QModelIndex cell(Table table, int row, int col) { return window.model(table)->gridIndex(row, col); }
    QString header(Table table, int col) { return window.model(table)->headerData(col, Qt::Horizontal).toString(); }
    // Import EDE with `file` chosen in the file dialog; `inWindow` acts on
    // the import window.
    int importFile(const fs::path& ede, const std::function<void(TFImportEDEFile&)>& inWindow) {
        // chooseEdeFile replaces the file dialog and returns the given path, so no real dialog
        // appears.
        window.chooseEdeFile = [ede](QWidget*, const QString&) { return QString::fromStdString(ede.string()); };
        // The handler runs when the import window opens modally. Its count, returned below, tells
        // whether the window opened at all.
        OnModal act([&](QWidget* modal) {
            auto* w = qobject_cast<TFImportEDEFile*>(modal);
            QVERIFY(w);
            inWindow(*w);
        });
        window.Btn_Import_CSV->click();
        return act.count;
    }
};

// Scrolls first so the cell's visual rectangle lies within the viewport, then clicks its centre on
// the viewport, where the view takes mouse input.
void clickCell(GridTableView* view, const QModelIndex& index) {
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

} // namespace

class BACnetAccessWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { lang::Strings().resetToBuiltin(); }

    // Under master type 1 both tables head column 2 Slave ID and show it. The window is 1305 wide
    // on screens at least 1271 wide and 1000 otherwise, and it opens on the read tab with 512 rows
    // per table. A resize goes to the grid while the buttons keep their place at the bottom right.
    void masterTypeOneHeadsTheDeviceColumnSlaveId() {
        Editor e;
        e.setMasterType("1");
        bacnet::AccessTables t(bacnet::kMasterMstp);
        fillRead(t, 1, "0");
        e.write(t);
        MessageRecorder boxes;
        e.open();
        // A valid type and file raise no box when the window opens.
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(e.window.windowTitle(), QString("Set BACnet Access"));
        const int screen = e.window.screen()->geometry().width();
        QCOMPARE(e.window.width(), screen >= 1271 ? 1305 : 1000);
        QCOMPARE(e.window.PC_Access->currentIndex(), 0);
        QCOMPARE(e.window.PC_Access->tabText(0), QString("BACnet Read"));
        QCOMPARE(e.window.PC_Access->tabText(1), QString("BACnet Write"));
        for (Table table : {Table::Read, Table::Write}) {
            QCOMPARE(e.window.model(table)->rowCount(), 512);
            QCOMPARE(e.header(table, 2), QString("Slave ID"));
            QVERIFY(!e.window.view(table)->isColumnHidden(2));
        }
        QCOMPARE(e.cell(Table::Read, 1, rc::Device).data().toString(), QString("1"));
        QCOMPARE(e.header(Table::Read, rc::NumByte), QString("NByte"));
        // Gaps stay hidden; the check boxes show boxes, not texts.
        QVERIFY(e.window.ACG1->isColumnHidden(15));
        QVERIFY(e.window.ACG2->isColumnHidden(19));
        QCOMPARE(e.cell(Table::Read, 1, rc::Enable).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(e.cell(Table::Write, 1, wc::Change).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // The row number first; cell text as tip.
        QCOMPARE(e.window.model(Table::Read)->index(511, 0).data().toString(), QString("512"));
        QCOMPARE(e.cell(Table::Read, 1, rc::Mnemonic).data(Qt::ToolTipRole).toString(), QString("read 1"));

        // Both Position columns list one shared model of "0" to "1439".
        QAbstractItemModel* positions = e.window.ACG1->columnItems(rc::Position);
        QVERIFY(positions);
        QCOMPARE(e.window.ACG2->columnItems(wc::Position), positions);
        // 1440 entries, 0 to 1439, one per byte of the data area that the import warning names as
        // 1440 bytes.
        QCOMPARE(positions->rowCount(), 1440);
        QCOMPARE(positions->index(1439, 0).data().toString(), QString("1439"));

        // A larger window gives the grid the room; the buttons stay at the bottom.
        const QSize grid = e.window.ACG1->size();
        e.window.resize(e.window.width() + 100, e.window.height() + 100);
        QCOMPARE(e.window.ACG1->size(), grid + QSize(100, 100));
        // Btn_Cancel's left edge stays 120 pixels from the window's right edge after the resize.
        QCOMPARE(e.window.Btn_Cancel->mapTo(&e.window, QPoint(0, 0)).x(), e.window.width() - 120);
    }

    // Under master type 5 column 2 is hidden in both grids. The file puts a row with empty
    // Object_Type between two filled ones. The load keeps the row after it, but OK refuses while
    // that row would cut the table, and saves once the row is deleted. A later open follows the
    // type written meanwhile.
    void masterTypeFiveHidesTheDeviceColumnAndEndsAtTheFirstRowWithoutObjectType() {
        Editor e;
        e.setMasterType("5");
        test::writeFile(e.file(),
                        "<BACnet_Master_Access><BACnet_Read>"
                        "<row Enable=\"Y\" IP_Address_Slave_ID=\"\" Object_Type=\"Analog Input\" Instance=\"1\" "
                        "Property=\"Present Value (85)\" NumByte=\"4\" Enable_Destination=\"N\" PollTime=\"1000\" "
                        "MaxError=\"0\" Position=\"0\" StartBit=\"0\" Mnemonic=\"a\"/>"
                        "<row Enable=\"Y\" IP_Address_Slave_ID=\"10.0.0.1\" Object_Type=\"\" Mnemonic=\"no type\"/>"
                        "<row Enable=\"Y\" IP_Address_Slave_ID=\"\" Object_Type=\"Analog Input\" Instance=\"2\" "
                        "Property=\"Present Value (85)\" NumByte=\"4\" Enable_Destination=\"N\" PollTime=\"1000\" "
                        "MaxError=\"0\" Position=\"4\" StartBit=\"0\" Mnemonic=\"after\"/>"
                        "</BACnet_Read><BACnet_Write/></BACnet_Master_Access>");
        MessageRecorder boxes;
        e.open();
        QVERIFY(boxes.boxes.empty());
        QVERIFY(e.window.ACG1->isColumnHidden(2));
        QVERIFY(e.window.ACG2->isColumnHidden(2));
        // Row 3, past the row without a type, is in the editor's table, so the cut happens only on
        // saving.
        QCOMPARE(e.read().at(3, rc::Mnemonic), std::string("after"));
        // The row without Object Type would end the table and lose the
        // rule after it: OK refuses and selects it.
        const std::string before = test::readFile(e.file());
        e.window.Btn_OK->click();
        QCOMPARE(int(boxes.boxes.size()), 1);
        // The trailing 1 counts the filled rows below the empty one that saving would lose.
        QCOMPARE(boxes.boxes[0].text, QString("Error row 2!! [BACnet Read] Object Type is empty in this row. A table "
                                              "ends at its first row without Object Type, so saving now would lose "
                                              "the filled rows below it: 1."));
        QVERIFY(e.window.isVisible());
        // The refusal selects row 2 at its Object Type cell, which is also the row Btn_DelRow
        // deletes next.
        QCOMPARE(e.window.ACG1->currentGridRow(), 2);
        QCOMPARE(e.window.ACG1->currentColumn(), int(rc::ObjectType));
        QCOMPARE(test::readFile(e.file()), before);
        // Deleted, the row no longer cuts the table.
        boxes.answerWith(BoxAnswer::Yes);
        e.window.Btn_DelRow->click();
        e.window.Btn_OK->click();
        // The second box is the delete question; OK saves without raising another.
        QCOMPARE(int(boxes.boxes.size()), 2);
        QCOMPARE(e.window.result(), int(QDialog::Accepted));
        const std::string saved = test::readFile(e.file());
        QVERIFY(saved.find("Mnemonic=\"a\"") != std::string::npos);
        QVERIFY(saved.find("no type") == std::string::npos);
        QVERIFY(saved.find("after") != std::string::npos);

        // The next opening follows a type changed meanwhile.
        e.setMasterType("0");
        e.open();
        // Type 0 shows column 2 again and heads it IP Address.
        QVERIFY(!e.window.ACG1->isColumnHidden(2));
        QCOMPARE(e.header(Table::Write, 2), QString("IP Address"));
    }

    // Without a ParGen file the editor shows one error asking for the BACnet type and then works
    // as BACnet/IP. So the device 1 written below is refused on OK as not being an IP address, and
    // the window stays open.
    void missingParGenShowsTheMessageOnceAndWorksAsBacnetIp() {
        Editor e;
        bacnet::AccessTables t;
        fillRead(t, 1, "0");
        // Overwrites the device on the rule fillRead built for BACnet/IP, leaving a value that is
        // valid only under MS/TP.
        t.read().set(1, rc::Device, "1");
        e.write(t);
        MessageRecorder boxes;
        e.open();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, QString("Select the BACnet Type in the \"Set Communication\" section"));
        QCOMPARE(e.header(Table::Read, 2), QString("IP Address"));
        // BACnet/IP: the device must be an IP address.
        e.window.Btn_OK->click();
        QCOMPARE(int(boxes.boxes.size()), 2);
        QCOMPARE(boxes.boxes[1].text, QString("Error in Read, row 1!! IP Address is not correct"));
        QVERIFY(e.window.isVisible());
    }

    // Delete asks about the selected row and does nothing on No. On Yes the rows below move up one
    // and the last filled row is emptied. Insert puts an empty row with Enable ticked at the
    // selected row and pushes the rest down, only in the table on screen.
    void deleteAsksAndInsertTicksEnable() {
        Editor e;
        e.setMasterType("0");
        bacnet::AccessTables t;
        // Rules 1 to 3 at positions 4, 8 and 12.
        for (int r = 1; r <= 3; ++r) fillWrite(t, r, std::to_string(4 * r));
        e.write(t);
        MessageRecorder boxes(BoxAnswer::No);
        e.open();
        // Index 1 is the write tab, so the buttons act on ACG2.
        e.window.PC_Access->setCurrentIndex(1);
        e.window.ACG2->selectGridCell(2, wc::Instance);
        e.window.Btn_DelRow->click();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Confirmation);
        QCOMPARE(boxes.boxes[0].text, QString("Are you sure to delete the Row number 2"));
        QCOMPARE(e.writeTable().at(2, wc::Instance), std::string("2"));

        boxes.answerWith(BoxAnswer::Yes);
        e.window.Btn_DelRow->click();
        // Old row 3 moved up to row 2, in the table and in the grid's model alike, and row 3 is
        // now empty.
        QCOMPARE(e.writeTable().at(2, wc::Instance), std::string("3"));
        QCOMPARE(e.cell(Table::Write, 2, wc::Instance).data().toString(), QString("3"));
        QCOMPARE(e.writeTable().at(3, wc::Device), std::string());

        e.window.ACG2->selectGridCell(1, wc::Mnemonic);
        e.window.Btn_InsRow->click();
        QCOMPARE(e.writeTable().at(1, wc::Enable), std::string("Y"));
        QCOMPARE(e.writeTable().at(1, wc::Device), std::string());
        // Old row 1 is pushed down to row 2 by the insert.
        QCOMPARE(e.writeTable().at(2, wc::Instance), std::string("1"));
        QCOMPARE(e.cell(Table::Write, 1, wc::Enable).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(e.read().at(1, rc::Device), std::string()); // the read page is untouched
    }

    // With enable_jump_field_tables on, Return moves to the next visible column and from the last
    // column to the first of the next row, wrapping from row 512 to row 1. With the option off
    // Return leaves the cell where it is, and in neither case does Return close the window.
    void enterFollowsTheOptionAndStepsOverHiddenColumns() {
        Editor e;
        e.setMasterType("5"); // the device column is hidden too
        // Set on the context after creation; the grid reads it at each key press, as the change at
        // the end of this test shows.
        e.ctx.settings.enable_jump_field_tables = true;
        MessageRecorder boxes;
        e.open();
        GridTableView* read = e.window.ACG1;
        read->selectGridCell(1, rc::StartBit);
        QTest::keyClick(read, Qt::Key_Return);
        QCOMPARE(read->currentColumn(), rc::Mnemonic); // over the two gaps
        QTest::keyClick(read, Qt::Key_Return);
        QCOMPARE(read->currentGridRow(), 2);
        QCOMPARE(read->currentColumn(), rc::Enable);
        read->selectGridCell(1, rc::Enable);
        QTest::keyClick(read, Qt::Key_Return);
        // Enable to Object Type steps over the device column, hidden under type 5.
        QCOMPARE(read->currentColumn(), rc::ObjectType); // over the hidden device column
        read->selectGridCell(512, rc::Mnemonic);
        // From the last column of the last row Return wraps to row 1.
        QTest::keyClick(read, Qt::Key_Return);
        QCOMPARE(read->currentGridRow(), 1);
        QVERIFY(e.window.isVisible());

        e.ctx.settings.enable_jump_field_tables = false;
        read->selectGridCell(3, rc::Instance);
        QTest::keyClick(read, Qt::Key_Return);
        QCOMPARE(read->currentGridRow(), 3);
        QCOMPARE(read->currentColumn(), rc::Instance);
        QVERIFY(e.window.isVisible());
    }

    // Rule 37 of 40 has priority 17. OK shows the error, writes nothing, switches to the write tab
    // and selects that cell within view.
    void refusedWriteRowSelectsTheRefusedCell() {
        Editor e;
        e.setMasterType("0");
        bacnet::AccessTables t;
        fillRead(t, 1, "0");
        // Positions 2, 4, and so on up to 80, two bytes apart, so only the priority can fail.
        for (int r = 1; r <= 40; ++r) fillWrite(t, r, std::to_string(2 * r));
        t.write().set(37, wc::Priority, "17");
        e.write(t);
        const std::string before = test::readFile(e.file());
        MessageRecorder boxes;
        e.open();
        e.window.Btn_OK->click();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, QString("Error in Write, row 37!! Priority must be between 0 and 16"));
        QVERIFY(e.window.isVisible());
        QCOMPARE(test::readFile(e.file()), before);
        QCOMPARE(e.window.shownTable(), Table::Write);
        GridTableView* view = e.window.ACG2;
        QCOMPARE(view->currentGridRow(), 37);
        QCOMPARE(view->currentColumn(), wc::Priority);
        // The refused cell lies within the viewport, so the view has scrolled to it.
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    }

    // For Large Analog Value with Present Value (85), an empty NByte shows a grey 8 and a tip with
    // that count. The property text matches despite lower case and a trailing space. A typed count
    // hides the grey text but the tip keeps the count, and a property the type lacks, or any
    // write-table cell, gets no count.
    void byteCountOfTheReadPropertyOverAnEmptyNByte() {
        Editor e;
        e.setMasterType("0");
        MessageRecorder boxes;
        e.open();
        GridTableModel* model = e.window.model(Table::Read);
        model->setData(e.cell(Table::Read, 1, rc::ObjectType), QString("Large Analog Value"));
        // No property is set yet, so no count can be derived.
        QVERIFY(e.cell(Table::Read, 1, rc::NumByte).data(GridTableModel::PlaceholderRole).toString().isEmpty());
        model->setData(e.cell(Table::Read, 1, rc::Property), QString("present value (85) "));
        QCOMPARE(e.cell(Table::Read, 1, rc::NumByte).data(GridTableModel::PlaceholderRole).toString(), QString("8"));
        QCOMPARE(e.cell(Table::Read, 1, rc::NumByte).data(Qt::ToolTipRole).toString(),
                 QString("Bytes the value of this property takes: 8"));
        // A typed count hides the grey text; the tip keeps the count.
        model->setData(e.cell(Table::Read, 1, rc::NumByte), QString("4"));
        QVERIFY(e.cell(Table::Read, 1, rc::NumByte).data(GridTableModel::PlaceholderRole).isNull());
        QCOMPARE(e.cell(Table::Read, 1, rc::NumByte).data(Qt::ToolTipRole).toString(),
                 QString("Bytes the value of this property takes: 8"));
        // No count for a property the object type does not have, nor in the write table.
        model->setData(e.cell(Table::Read, 1, rc::Property), QString("Polarity (84)"));
        // With no count the tip falls back to the cell text, here the typed 4.
        QCOMPARE(e.cell(Table::Read, 1, rc::NumByte).data(Qt::ToolTipRole).toString(), QString("4"));
        e.window.model(Table::Write)->setData(e.cell(Table::Write, 1, wc::ObjectType), QString("Analog Value"));
        e.window.model(Table::Write)->setData(e.cell(Table::Write, 1, wc::Property), QString("Present Value (85)"));
        QVERIFY(e.cell(Table::Write, 1, wc::NumByte).data(GridTableModel::PlaceholderRole).isNull());
    }

    // Cancel and the close box both leave the file as it was. The reopened window reloads the
    // saved text, dropping the edit, and no backup file appears.
    void cancelAndCloseWriteNothing() {
        Editor e;
        e.setMasterType("0");
        bacnet::AccessTables t;
        fillRead(t, 1, "0");
        e.write(t);
        const std::string before = test::readFile(e.file());
        MessageRecorder boxes;
        e.open();
        e.window.model(Table::Read)->setData(e.cell(Table::Read, 1, rc::Mnemonic), QString("edited"));
        e.window.Btn_Cancel->click();
        QCOMPARE(e.window.result(), int(QDialog::Rejected));
        QCOMPARE(test::readFile(e.file()), before);
        e.open();
        QCOMPARE(e.read().at(1, rc::Mnemonic), std::string("read 1"));
        e.window.model(Table::Read)->setData(e.cell(Table::Read, 1, rc::Mnemonic), QString("edited"));
        e.window.close();
        QCOMPARE(test::readFile(e.file()), before);
        QVERIFY(!fs::exists(tessivor::backupPath(e.file())));
    }

    // A file with all kDataRows rows in both tables loads and saves back byte for byte.
    void fullFileLoadsAndSavesByteIdentically() {
        Editor e;
        e.setMasterType("0");
        bacnet::AccessTables t;
        for (int r = 1; r <= bacnet::kDataRows; ++r) {
            // Positions step by 2 from 0 and wrap at 1438; row 720 gives 1438 % 1438 = 0, so every
            // 2-byte rule stays in the data area.
            fillRead(t, r, std::to_string((2 * (r - 1)) % 1438));
            fillWrite(t, r, std::to_string((2 * (r - 1)) % 1438));
        }
        // A disabled row with a non-numeric instance is not checked, so OK passes and saves it
        // unchanged.
        t.read().set(9, rc::Enable, "N");
        t.read().set(9, rc::Instance, "not checked");
        e.write(t);
        const std::string before = test::readFile(e.file());
        MessageRecorder boxes;
        e.open();
        QCOMPARE(e.cell(Table::Write, 512, wc::Mnemonic).data().toString(), QString("write 512"));
        e.window.Btn_OK->click();
        // The message names the first box's text when a box was raised, to show why the save
        // failed.
        QVERIFY2(boxes.boxes.empty(), boxes.boxes.empty() ? "" : qPrintable(boxes.boxes[0].text));
        QCOMPARE(e.window.result(), int(QDialog::Accepted));
        QVERIFY(!e.window.isVisible());
        QCOMPARE(test::readFile(e.file()), before);
    }

    // A file missing its write list still loads the read rules and reports an error naming the
    // file. On OK an information box says the original was kept, the backup holds the damaged
    // text, and the new file is written.
    void loadErrorIsReportedAndTheOriginalKeptAtTheSave() {
        Editor e;
        e.setMasterType("0");
        bacnet::AccessTables t;
        fillRead(t, 1, "0");
        // The write list is missing: the read rules load, the rest cannot.
        std::string xml = bacnet::accessFileXml(t);
        // Erases from <BACnet_Write up to, but not including, the closing root tag, so the root
        // stays closed.
        const std::size_t write = xml.find("<BACnet_Write");
        xml.erase(write, xml.find("</BACnet_Master_Access>") - write);
        test::writeFile(e.file(), xml);
        MessageRecorder boxes;
        e.open();
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QVERIFY(boxes.boxes[0].text.contains("BACnet_Master_Access.xml"));
        QVERIFY(e.window.isVisible()); // the window opens with the rows read
        QCOMPARE(e.read().at(1, rc::Mnemonic), std::string("read 1"));

        e.window.Btn_OK->click();
        QCOMPARE(int(boxes.boxes.size()), 2);
        QCOMPARE(boxes.boxes[1].kind, BoxKind::Information);
        QVERIFY(boxes.boxes[1].text.startsWith("The BACnet access file could not be read in full. Before it was "
                                               "replaced, the original was kept as "));
        QCOMPARE(test::readFile(tessivor::backupPath(e.file())), xml);
        QCOMPARE(e.window.result(), int(QDialog::Accepted));
        QVERIFY(test::readFile(e.file()).find("read 1") != std::string::npos);
    }

    // The import window on its own over a sample file: a fixed 863 by 337 size, 89 listed objects,
    // focus first in the address box, and a Tab cycle back to it. Space toggles Read on the
    // current cell. Escape closes without asking while the marks are as loaded and asks once one
    // changed; closeDiscarding asks nothing.
    void importWindowKeyboardPath() {
        TFImportEDEFile w;
        w.EDE_File = edeData("yabe-export_distech-ecb203_98obj_crlf.csv");
        MessageRecorder boxes;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(863, 337));
        QCOMPARE(w.model()->rowCount(), 89);
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w.ACG);
        QCOMPARE(grid->text(QAccessible::Name), QString("Import EDE File of a BACnet Slave"));
        // Accessible row 0 is grid row 1.
        QCOMPARE(grid->tableInterface()->cellAt(0, ec::Name)->text(QAccessible::Name), QString("Sonde2"));
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // setActiveWindow and the wait make focus changes real, which the Tab cycle below needs.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.E_ID_IP));
        // Tab: address, Select All, Unselect All, OK, Cancel, grid.
        const std::vector<QWidget*> order{w.Btn_Select_All, w.Btn_Unselect_All, w.Btn_OK, w.Btn_Cancel, w.ACG,
                                          w.E_ID_IP};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // In the grid, Space ticks the current box off and on again.
        w.ACG->selectGridCell(2, ec::Read);
        QTest::keyClick(w.ACG->viewport(), Qt::Key_Space);
        QVERIFY(!w.list().entries()[1].readMark);
        QTest::keyClick(w.ACG->viewport(), Qt::Key_Space);
        QVERIFY(w.list().entries()[1].readMark);
        QVERIFY(boxes.boxes.empty());
        // Marks as the file gave them: Escape closes without a question.
        QTest::keyClick(w.E_ID_IP, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(boxes.boxes.empty());
        // A mark changed: Escape asks; No keeps the window and the mark.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Btn_Unselect_All->click();
        boxes.answerWith(BoxAnswer::No);
        QTest::keyClick(w.E_ID_IP, Qt::Key_Escape);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].text, QString("Discard your changes?"));
        QVERIFY(w.isVisible());
        // Unselect All cleared the first entry's Import mark, and No kept the window with that
        // change.
        QVERIFY(!w.list().entries()[0].importMark);
        w.closeDiscarding(); // Cancel asks nothing
        QCOMPARE(int(boxes.boxes.size()), 1);
    }

    // Imports the small EDE into an MS/TP project holding three read rules. Unselect All adds
    // nothing and leaves no undo step. The next import checks the refusals, then appends two read
    // rules and one write rule as a single undo step over both tables. A cancelled import adds
    // nothing, and only the editor's OK writes the file.
    void importWindowCasesThroughTheWidgets() {
        Editor e;
        e.setMasterType("1");
        bacnet::AccessTables t(bacnet::kMasterMstp);
        // The rules take 4, 4 and 2 bytes at 0, 4 and 10, so the first free byte is 12.
        fillRead(t, 1, "0", "4");
        fillRead(t, 2, "4", "4");
        fillRead(t, 3, "10", "2");
        e.write(t);
        const fs::path ede = e.dir / "device 100.csv";
        test::writeFile(ede, kSmallEde);
        MessageRecorder boxes;
        e.open();

        // Unselect All, then OK: nothing imported.
        QStringList headers;
        int entries = 0;
        QCOMPARE(e.importFile(ede,
                              [&](TFImportEDEFile& w) {
                                  entries = w.model()->rowCount();
                                  for (int c = 0; c < ec::Count; ++c)
                                      headers << w.model()->headerData(c, Qt::Horizontal).toString();
                                  // Focus starts in the address box, so the device can be typed at
                                  // once.
                                  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.E_ID_IP));
                                  w.E_ID_IP->setText("12");
                                  w.Btn_Unselect_All->click();
                                  w.Btn_OK->click();
                              }),
                 1);
        QCOMPARE(entries, 3); // the device object is not listed
        QCOMPARE(headers, QStringList({"N", "Import", "Read", "Write", "Name", "Object Type", "Instance", "Description",
                                       "Commandable"}));
        // The import says what it added, nothing here.
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Information);
        QCOMPARE(boxes.boxes[0].text, QString("Read rules added: 0, write rules added: 0"));
        QCOMPARE(e.window.editor().tables.tableLength(Table::Read), 3);
        QCOMPARE(e.window.editor().tables.tableLength(Table::Write), 0);
        // The editor keeps the folder of the chosen EDE file.
        QCOMPARE(e.window.edeFolder(), QString::fromStdString(e.dir.path().string()));

        // Write on an object that is only readable, a refused and an accepted address.
        QCOMPARE(e.importFile(ede,
                              [&](TFImportEDEFile& w) {
                                  QCOMPARE(w.E_ID_IP->text(), QString("12")); // kept from the last import
                                  QCOMPARE(w.model()->gridIndex(1, ec::Import).data(Qt::CheckStateRole).toInt(),
                                           int(Qt::Checked));
                                  // The first TEMP has settable N, so ticking Write raises the
                                  // read-only error and the tick stays off.
                                  clickCell(w.ACG, w.model()->gridIndex(1, ec::Write));
                                  QCOMPARE(int(boxes.boxes.size()), 2);
                                  QCOMPARE(boxes.boxes[1].text, QString("Error line 1!! The Variable is only in read"));
                                  QCOMPARE(w.model()->gridIndex(1, ec::Write).data(Qt::CheckStateRole).toInt(),
                                           int(Qt::Unchecked));
                                  // The settable box is shown, never changed.
                                  clickCell(w.ACG, w.model()->gridIndex(1, ec::Commandable));
                                  QCOMPARE(w.model()->gridIndex(1, ec::Commandable).data(Qt::CheckStateRole).toInt(),
                                           int(Qt::Unchecked));
                                  // The binary input is left out.
                                  clickCell(w.ACG, w.model()->gridIndex(3, ec::Import));
                                  QVERIFY(!w.list().entries()[2].importMark);
                                  // 255 is above the Slave ID limit of 254, so OK refuses and the
                                  // window stays open.
                                  w.E_ID_IP->setText("255");
                                  w.Btn_OK->click();
                                  QCOMPARE(int(boxes.boxes.size()), 3);
                                  QCOMPARE(boxes.boxes[2].text, QString("Error!! Slave ID must be between 0 and 254"));
                                  QVERIFY(w.isVisible());
                                  w.E_ID_IP->setText("12");
                                  // Return in the address box confirms like OK once the value is
                                  // valid.
                                  QTest::keyClick(w.E_ID_IP, Qt::Key_Return);
                              }),
                 1);
        QCOMPARE(int(boxes.boxes.size()), 4);
        QCOMPARE(boxes.boxes[3].kind, BoxKind::Information);
        // Two read rules from the two TEMPs and one write rule from the settable one.
        QCOMPARE(boxes.boxes[3].text, QString("Read rules added: 2, write rules added: 1"));
        const grid::TextGrid& read = e.read();
        // Appended after row 3: 12 is the byte after the rule at 10 with 2 bytes, and 16 follows a
        // first imported rule of 4 bytes.
        QCOMPARE(read.at(4, rc::Position), std::string("12"));
        QCOMPARE(read.at(5, rc::Position), std::string("16"));
        QCOMPARE(read.at(4, rc::Device), std::string("12"));
        // The mnemonic joins the object name and its description with " - ".
        QCOMPARE(read.at(5, rc::Mnemonic), std::string("TEMP - Hall"));
        QCOMPARE(read.at(6, rc::Device), std::string());
        // EDE object type 2 appears as Analog Value.
        QCOMPARE(e.cell(Table::Read, 5, rc::ObjectType).data().toString(), QString("Analog Value"));
        const grid::TextGrid& write = e.writeTable();
        QCOMPARE(write.at(1, wc::Mnemonic), std::string("TEMP - Hall"));
        QCOMPARE(write.at(1, wc::DataType), std::string("Real"));
        QCOMPARE(write.at(1, wc::Device), std::string("12"));
        QCOMPARE(write.at(2, wc::Device), std::string());
        // The import is one step of the history, over both tables; the
        // import that chose nothing is none.
        QCOMPARE(e.window.history()->count(), 1);
        e.window.history()->undo();
        QCOMPARE(read.at(4, rc::Device), std::string());
        QCOMPARE(write.at(1, wc::Mnemonic), std::string());
        // Undo takes both tables back, the read table to its three rows.
        QCOMPARE(e.window.editor().tables.tableLength(Table::Read), 3);
        e.window.history()->redo();
        QCOMPARE(read.at(5, rc::Mnemonic), std::string("TEMP - Hall"));
        QCOMPARE(write.at(1, wc::Mnemonic), std::string("TEMP - Hall"));

        // Cancel imports nothing; nothing is written before the editor's OK.
        QCOMPARE(e.importFile(ede, [](TFImportEDEFile& w) { w.Btn_Cancel->click(); }), 1);
        // Still five read rows: the two from the last import and nothing from the cancelled one.
        QCOMPARE(e.window.editor().tables.tableLength(Table::Read), 5);
        QVERIFY(test::readFile(e.file()).find("TEMP") == std::string::npos);
        e.window.Btn_OK->click();
        // OK saves without a box, and only now does the file contain the imported rules.
        QCOMPARE(int(boxes.boxes.size()), 4);
        QVERIFY(test::readFile(e.file()).find("TEMP - Hall") != std::string::npos);
    }

    // A controller export without EDE header lines lists 1495 objects. The read table fills its
    // 512 rows, 983 read rules are left out, and a warning gives the counts; the last row gets the
    // typed address.
    void controllerFileImportLeavesOutWhatDoesNotFitAndSaysSo() {
        Editor e;
        e.setMasterType("0");
        MessageRecorder boxes;
        e.open();
        const fs::path ede = edeData("controller-export_no-edeheader_no-mandatory_1774rows_latin1_crlf.csv");
        int listed = 0;
        QCOMPARE(e.importFile(ede,
                              [&](TFImportEDEFile& w) {
                                  listed = w.model()->rowCount();
                                  w.E_ID_IP->setText("192.168.10.20");
                                  w.Btn_OK->click();
                              }),
                 1);
        // 512 added plus 983 left out is 1495, so every listed object was offered as a read rule.
        QCOMPARE(listed, 1495);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Warning);
        QCOMPARE(boxes.boxes[0].text,
                 QString("Read rules added: 512, write rules added: 379\n"
                         "Some rules were not imported because their table has no free row left or "
                         "the data area of 1440 bytes is full. Read rules not imported: 983, "
                         "Write rules not imported: 0"));
        QCOMPARE(e.window.editor().tables.tableLength(Table::Read), 512);
        QCOMPARE(e.window.editor().tables.tableLength(Table::Write), 379);
        QCOMPARE(e.cell(Table::Read, 512, rc::Device).data().toString(), QString("192.168.10.20"));
    }

    // A three-line file is refused as too short, yet the import window opens with one empty row,
    // and its OK adds nothing. A cancelled file dialog or a path to no file opens no import window
    // at all.
    void unreadableEdeFileOpensTheWindowEmpty() {
        Editor e;
        e.setMasterType("0");
        MessageRecorder boxes;
        e.open();
        const fs::path ede = e.dir / "short.csv";
        test::writeFile(ede, "line 1\nline 2\nline 3\n");
        int rows = -1;
        QString name;
        QCOMPARE(e.importFile(ede,
                              [&](TFImportEDEFile& w) {
                                  rows = w.model()->rowCount();
                                  name = w.model()->gridIndex(1, ec::Name).data().toString();
                                  w.E_ID_IP->setText("10.0.0.1");
                                  w.Btn_OK->click();
                              }),
                 1);
        // The one row has no name: nothing was read from the file.
        QCOMPARE(rows, 1);
        QCOMPARE(name, QString());
        QCOMPARE(int(boxes.boxes.size()), 2);
        QCOMPARE(boxes.boxes[0].text, QString("Error!! The EDE file is too short: it must have at least seven lines"));
        QCOMPARE(boxes.boxes[1].text, QString("Read rules added: 0, write rules added: 0"));
        QCOMPARE(e.window.editor().tables.tableLength(Table::Read), 0);

        // A cancelled file dialog opens nothing; a file that is gone neither.
        e.window.chooseEdeFile = [](QWidget*, const QString&) { return QString(); };
        // Rejects any modal window that opens; a count of 0 shows none did.
        OnModal none([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        e.window.Btn_Import_CSV->click();
        e.window.chooseEdeFile = [&](QWidget*, const QString&) {
            return QString::fromStdString((e.dir / "gone.csv").string());
        };
        e.window.Btn_Import_CSV->click();
        QCOMPARE(none.count, 0);
    }

    // Loads a language text and calls Change_Language, which relabels both windows: titles,
    // buttons, tips, a tab and grid headers. Select All and Unselect All keep their English
    // captions.
    void setLangRefreshesBothWindows() {
        Editor e;
        e.setMasterType("1");
        MessageRecorder boxes;
        e.open();
        lang::Strings().applyLanguageText("STR4700 = Accesso BACnet\nSTR4702 = Conferma\nSTR4829 = Conferma e salva\n"
                                          "STR4707 = Scrittura BACnet\nSTR4722 = ID slave\nSTR4759 = Importa EDE\n"
                                          "STR4800 = Importa file EDE\nSTR4815 = Indirizzo del dispositivo\n"
                                          "STR4805 = Importa\n");
        Change_Language();
        QCOMPARE(e.window.windowTitle(), QString("Accesso BACnet"));
        QCOMPARE(e.window.Btn_OK->text(), QString("Conferma"));
        QCOMPARE(e.window.Btn_OK->toolTip(), QString("Conferma e salva"));
        QCOMPARE(e.window.Btn_Import_CSV->text(), QString("Importa EDE"));
        QCOMPARE(e.window.PC_Access->tabText(1), QString("Scrittura BACnet"));
        QCOMPARE(e.window.ACG2->horizontalHeader()->model()->headerData(2, Qt::Horizontal).toString(),
                 QString("ID slave"));
        QCOMPARE(e.importWindow.windowTitle(), QString("Importa file EDE"));
        QCOMPARE(e.importWindow.L_ID_IP->text(), QString("Indirizzo del dispositivo"));
        QCOMPARE(e.importWindow.model()->headerData(ec::Import, Qt::Horizontal).toString(), QString("Importa"));
        // Select All and Unselect All keep their captions in every language.
        QCOMPARE(e.importWindow.Btn_Select_All->text(), QString("Select All"));
        QCOMPARE(e.importWindow.Btn_Unselect_All->text(), QString("Unselect All"));
    }

    // Each button's accessible name equals its caption and its tooltip the listed hint, and the
    // address label is the buddy of its edit box. Grids expose their title and cell texts to
    // screen readers, and Tab from the read grid reaches every listed control.
    void controlsHaveNamesHintsAndAKeyboardPath() {
        Editor e;
        e.setMasterType("0");
        MessageRecorder boxes;
        e.open();
        const std::vector<std::pair<QPushButton*, QString>> buttons{
            {e.window.Btn_OK, "Confirm and save the BACnet Access Rules"},
            {e.window.Btn_Cancel, "Exit without saving the BACnet Access Rules"},
            {e.window.Btn_DelRow, "Delete the Selected Row in the table"},
            {e.window.Btn_InsRow, "Insert a Row in the Table"},
            {e.window.Btn_Import_CSV, "Add rules for the objects of a BACnet device from its EDE file"},
            {e.importWindow.Btn_OK, "Add the chosen objects to the BACnet Read and Write tables"},
            {e.importWindow.Btn_Cancel, "Close without adding any rule"},
            {e.importWindow.Btn_Select_All, "Tick Import on every object"},
            {e.importWindow.Btn_Unselect_All, "Clear Import on every object"},
        };
        for (const auto& [button, hint] : buttons) {
            QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(button);
            QVERIFY(acc);
            QVERIFY(!button->text().isEmpty());
            QCOMPARE(acc->text(QAccessible::Name), button->text());
            QCOMPARE(button->toolTip(), hint);
        }
        QCOMPARE(e.importWindow.L_ID_IP->buddy(), e.importWindow.E_ID_IP);
        QVERIFY(!e.importWindow.E_ID_IP->toolTip().isEmpty());

        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(e.window.ACG1);
        QCOMPARE(grid->text(QAccessible::Name), QString("BACnet Read"));
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(table);
        // Accessible cell row 0 reads the value set on grid row 1.
        e.window.model(Table::Read)->setData(e.cell(Table::Read, 1, rc::ObjectType), QString("Analog Input"));
        QCOMPARE(table->cellAt(0, rc::ObjectType)->text(QAccessible::Name), QString("Analog Input"));

        QApplication::setActiveWindow(&e.window);
        QVERIFY(QTest::qWaitForWindowActive(&e.window));
        e.window.ACG1->setFocus();
        std::vector<QWidget*> seen;
        // Twenty presses are more than the eleven controls checked, so each must be reached at
        // least once on the way round.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen.push_back(QApplication::focusWidget());
        }
        for (QWidget* w : std::initializer_list<QWidget*>{e.window.Btn_DelRow, e.window.Btn_InsRow, e.window.Btn_Fill,
                                                          e.window.Btn_Import_CSV, e.window.Btn_OK, e.window.Btn_Cancel,
                                                          e.window.E_Find, e.window.Btn_Find_Prev,
                                                          e.window.Btn_Find_Next, e.window.E_Filter, e.window.ACG1})
            QVERIFY2(std::find(seen.begin(), seen.end(), w) != seen.end(), qPrintable(w->objectName()));
    }

    // The main window builds the editor and the import window only on the first click of
    // Btn_BACnet_SetAccess, loads the project's access file into the editor, and reuses the same
    // editor object on the next click.
    void mainWindowOpensTheEditorOnFirstUseAndKeepsIt() {
        TempDir dir;
        bacnet::AccessTables t;
        fillRead(t, 1, "0");
        fillRead(t, 2, "2");
        test::writeFile(dir / "PROJECTS" / "Plant" / "BACnet_Master_Access.xml", bacnet::accessFileXml(t));
        test::writeFile(dir / "PROJECTS" / "Plant" / "ParGen.xml",
                        "<ParGen><BACnet_Master_Type>0</BACnet_Master_Type></ParGen>");
        app::Settings s;
        s.Project_Name = "Plant";
        app::saveSettings(s, dir / "Tessivor.xml");
        // Project_Name selects the PROJECTS/Plant folder written above.
        auto w = createWindows(dir.path());
        QVERIFY(!w->bacnetAccess); // not built at start
        QVERIFY(!w->importEde);
        QString mnemonic;
        // Cancels the editor each time it opens modally; count says how many times that happened.
        OnModal close([&](QWidget* modal) {
            auto* editor = qobject_cast<TFBACnetAccess*>(modal);
            QVERIFY(editor);
            mnemonic = editor->model(Table::Read)->gridIndex(2, rc::Mnemonic).data().toString();
            editor->Btn_Cancel->click();
        });
        w->main->Btn_BACnet_SetAccess->click();
        QCOMPARE(close.count, 1);
        QCOMPARE(mnemonic, QString("read 2"));
        TFBACnetAccess* first = w->bacnetAccess.get();
        QVERIFY(first);
        QVERIFY(w->importEde);
        w->main->Btn_BACnet_SetAccess->click();
        QCOMPARE(close.count, 2);
        QCOMPARE(w->bacnetAccess.get(), first);
    }
};

// QTEST_MAIN supplies main with an application object, and the .moc include provides the
// meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(BACnetAccessWindowTest)
#include "BACnetAccessWindowTest.moc"
