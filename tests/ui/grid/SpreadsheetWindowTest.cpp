// The table editors' spreadsheet work through the real windows and keys:
// the clipboard, undo and redo, find and filter, Fill Series and the typed
// positions of the access tables.
#include "bacnet/BACnetAccess.hpp"
#include "bacnet/UBACnetAccess.hpp"
#include "bacnet/UImportEDEFile.hpp"
#include "grid/UFillSeries.hpp"
#include "mqtt/TopicFile.hpp"
#include "mqtt/UMQTT_Set_Topic.hpp"
#include "mqtt/UTopicTemplate.hpp"

#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using mqtt::TopicTable;
using tessivor::test::MessageRecorder;
using tessivor::test::OnModal;
using tessivor::test::TempDir;
namespace a = mqtt::attr;

namespace {

// Fixture: a project in a temporary directory, its context, the template window and the topic
// window built over them; the members are declared in this order so each exists before the window
// that takes it by reference, and the window is destroyed before the directory it reads from.
struct Topics {
    TempDir dir;
    AppContext ctx;
    TFTopicTemplate templ;
    TFMQTT_Set_Topic window{ctx, templ};

    // Fills publish rows 1..rows and writes them as the project's topic file before show(), so the
    // table the window edits starts from these cells; row 3, for example, gets "plant/t3",
    // Position "6", IP "carried3" and Mnemonic "odd".
    explicit Topics(int rows = 6) {
        ctx.project.Project_Dir = dir.path();
        ctx.project.Set_Files();
        mqtt::TopicTables t;
        for (int r = 1; r <= rows; ++r) {
            grid::TextGrid& g = t.publish;
            g.set(r, a::Topic, "plant/t" + std::to_string(r));
            g.set(r, a::Retained, "N");
            g.set(r, a::QoS, "1");
            g.set(r, a::DataType, "Int");
            g.set(r, a::Dimension, "2");
            g.set(r, a::Position, std::to_string(2 * r));
            // The IP cells are not in the grid's visible columns, and the paste check relies on
            // them staying "carriedN".
            g.set(r, a::IPAddress, "carried" + std::to_string(r));
            // Odd rows read "odd" and even rows "even", so a filter on "even" shows exactly rows
            // 2, 4 and 6 of the six.
            g.set(r, a::Mnemonic, r % 2 ? "odd" : "even");
        }
        test::writeFile(ctx.project.File_MQTT_Set_Topic, mqtt::topicFileXml(t));
        window.show();
        QApplication::setActiveWindow(&window);
        // Only a warning, so a window that stays inactive does not stop the fixture; later checks
        // on focus then show the cause.
        if (!QTest::qWaitForWindowActive(&window)) qWarning("the window did not become active");
    }
    // A reference into the window's live table, so a read straight after a key sees what that key
    // did.
    grid::TextGrid& pub() { return window.editor().tables.publish; }
    // Maps an attribute key to its grid column number, the numbering selectGridCell and gridIndex
    // take.
    int col(const char* key) { return pub().columnOf(key); }
    GridTableView* grid() { return window.ACG_Pub; }
    // A cell never set reads as an empty string, which the check after the refused paste at row
    // 1023 relies on.
    std::string at(int row, const char* key) { return pub().at(row, key); }
    // Selects the cells of rows first..last, columns from..to (grid
    // numbers), the grid focused.
    void select(int first, int last, const char* from, const char* to) {
        // The grid takes the focus first, so the keys that key() sends later reach it.
        grid()->setFocus();
        // Makes the top-left cell current before the block is selected, so pastes and finds start
        // there.
        grid()->selectGridCell(first, col(from));
        // ClearAndSelect drops any earlier selection, so only this rectangle is selected.
        grid()->selectionModel()->select(
            QItemSelection(window.model(0)->gridIndex(first, col(from)), window.model(0)->gridIndex(last, col(to))),
            QItemSelectionModel::ClearAndSelect);
    }
    // Sends to the widget focused at that moment, so once a key opens a cell editor the next keys
    // go to the editor, as the keyboard's would.
    void key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), key, mods); }
};

// Plain text only, as a spreadsheet's copy would be read here; the pastes below parse tabs and
// line breaks from it.
void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

} // namespace

class SpreadsheetWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Rows 1-2 from Topic to QoS span three columns (Topic, Retained, QoS); the copy is
    // tab-separated with CRLF rows, with a comma-separated form under text/csv.
    void copyGivesTsvAndCsvAndPasteGoesThroughTheCellRules() {
        Topics t;
        MessageRecorder boxes;
        t.pub().set(2, a::Mnemonic, "say \"hi\"");
        t.select(1, 2, a::Topic, a::QoS);
        t.key(Qt::Key_C, Qt::ControlModifier);
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        QCOMPARE(copied->text(), QString("plant/t1\tN\t1\r\nplant/t2\tN\t1\r\n"));
        QCOMPARE(copied->data("text/csv"), QByteArray("plant/t1,N,1\r\nplant/t2,N,1\r\n"));

        // A spreadsheet's block: ticks and list items in its own spelling.
        setClipboardText("site/a\ttrue\t2\r\nsite/b\t0\t0\r\n");
        // The 2x3 block is anchored here and lands on rows 4-5; "true" becomes "Y" and "0" becomes
        // "N" in the Retained column's own spelling.
        t.grid()->selectGridCell(4, t.col(a::Topic));
        t.key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(t.at(4, a::Topic), std::string("site/a"));
        QCOMPARE(t.at(4, a::Retained), std::string("Y"));
        QCOMPARE(t.at(5, a::Retained), std::string("N"));
        QCOMPARE(t.at(5, a::QoS), std::string("0"));
        QCOMPARE(t.at(5, a::IPAddress), std::string("carried5")); // hidden cells stay
        // The whole block is one undo step, and a paste the cells accept raises no box.
        QCOMPARE(t.window.history()->count(), 1);
        QVERIFY(boxes.boxes.empty());

        // A value no cell of its column takes: nothing pasted, the cell named.
        setClipboardText("x\tmaybe\r\n");
        // "maybe" fits no Retained cell, so the paste is refused as a whole: even the Topic value
        // "x" is left out.
        t.grid()->selectGridCell(1, t.col(a::Topic));
        t.key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY2(boxes.boxes[0].text.contains("Row 1, Retained: \"maybe\""), qPrintable(boxes.boxes[0].text));
        QCOMPARE(t.at(1, a::Topic), std::string("plant/t1"));

        // Past the last row: refused with the rows that would not fit.
        setClipboardText("a\nb\nc\n");
        // Three lines from row 1023 would need rows 1023..1025; the expected message counts one
        // row over, so only the last would not fit, and nothing is pasted, not even the rows that
        // would.
        t.grid()->selectGridCell(1023, t.col(a::Topic));
        t.key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QVERIFY2(boxes.boxes[1].text.contains("1 rows would not fit"), qPrintable(boxes.boxes[1].text));
        QCOMPARE(t.at(1023, a::Topic), std::string());

        // One value over a selection fills every selected cell.
        setClipboardText("2\r\n");
        // A single value over three selected cells is written to each of them; the two refused
        // pastes added no step, so the count goes from 1 to 2.
        t.select(1, 3, a::QoS, a::QoS);
        t.key(Qt::Key_V, Qt::ControlModifier);
        for (int r = 1; r <= 3; ++r) QCOMPARE(t.at(r, a::QoS), std::string("2"));
        QCOMPARE(t.window.history()->count(), 2);
    }

    void undoAndRedoRestoreTheExactCellsOfEveryKindOfEdit() {
        Topics t;
        // Answers Yes to the Delete Row question, so the deletion goes ahead.
        MessageRecorder boxes(BoxAnswer::Yes);
        const std::vector<std::string> opened = t.pub().cells();
        QVERIFY(!t.window.isModified());

        // Typing, Delete, Ctrl+X, Delete Row on three selected rows (one
        // question), Insert Row, Paste Row: six steps.
        t.grid()->selectGridCell(1, t.col(a::Topic));
        // The unshifted key opens the cell editor with "n"; Return commits it, and QTRY waits for
        // the commit to reach the table.
        t.key(Qt::Key_N);
        t.key(Qt::Key_Return);
        QTRY_COMPARE(t.at(1, a::Topic), std::string("n"));
        t.select(2, 2, a::Topic, a::QoS);
        t.key(Qt::Key_Delete);
        QCOMPARE(t.at(2, a::Topic), std::string());
        QCOMPARE(t.at(2, a::QoS), std::string());
        t.select(3, 3, a::Mnemonic, a::Mnemonic);
        t.key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(t.at(3, a::Mnemonic), std::string());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("odd\r\n"));
        t.select(4, 6, a::Topic, a::Topic);
        // One question for three rows; rows 7 and later were empty, so row 4 is empty after the
        // rows below move up.
        t.window.Btn_Delete_Row->click();
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, QString("Are you sure to delete the 3 selected rows (4-6)?"));
        QCOMPARE(t.at(4, a::Topic), std::string());
        t.grid()->selectGridCell(2, t.col(a::Topic));
        // Inserting at row 2 pushes rows down by one: the former row 3 ("plant/t3") becomes row 4.
        t.window.Btn_Insert_Row->click();
        QCOMPARE(t.at(4, a::Topic), std::string("plant/t3"));
        t.grid()->selectGridCell(1, t.col(a::Topic));
        // Copy Row adds no step: the six are typing, Delete, Ctrl+X, Delete Row, Insert Row and
        // Paste Row.
        t.window.Btn_Copy_Row->click();
        t.grid()->selectGridCell(8, t.col(a::Topic));
        t.window.Btn_Paste_Row->click();
        QCOMPARE(t.at(8, a::Topic), std::string("n"));
        QCOMPARE(t.window.history()->count(), 6);
        const std::vector<std::string> edited = t.pub().cells();

        // Ctrl+Z six times gives back the table as it was opened, and the
        // window has nothing to ask about; Ctrl+Shift+Z and Ctrl+Y redo.
        t.grid()->setFocus();
        // After the sixth undo the cells equal the opened snapshot and isModified() is false
        // again, as at opening.
        for (int i = 0; i < 6; ++i) t.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(t.pub().cells(), opened);
        QVERIFY(!t.window.isModified());
        // Three redos by each shortcut together replay all six steps.
        for (int i = 0; i < 3; ++i) t.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        for (int i = 0; i < 3; ++i) t.key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(t.pub().cells(), edited);

        // An undo brings what it changed into view.
        t.window.PC_Topics->setCurrentIndex(1);
        t.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(t.window.PC_Topics->currentIndex(), 0);
        QCOMPARE(t.grid()->currentGridRow(), 8);

        // Typing in a cell editor undoes the typing, not the table.
        t.grid()->selectGridCell(9, t.col(a::Topic));
        // The key opens the editor, so Ctrl+Z goes to the editor's own undo and the history index
        // does not move; Escape then leaves the editor.
        t.key(Qt::Key_Q);
        QVERIFY(t.grid()->isEditing());
        const int steps = t.window.history()->index();
        t.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(t.window.history()->index(), steps);
        t.key(Qt::Key_Escape);
    }

    void aTemplateEditedInTheTemplateWindowIsOneStep() {
        Topics t;
        const int templ = t.col(a::Template);
        // Runs when the template window opens modally: it sets the text, marks the document
        // modified as typing would, and accepts.
        OnModal act([](QWidget* modal) {
            auto* w = qobject_cast<TFTopicTemplate*>(modal);
            QVERIFY(w);
            w->setTemplateText("{\"v\": $VALUE$}");
            w->RE_TopicTemplate->document()->setModified(true);
            w->Btn_OK->click();
        });
        // Opens the template window for publish row 2's Template cell; the accepted text is one
        // step, and its undo restores the empty cell.
        t.window.Show_Form_Topic(TopicTable::Publish, 2, templ);
        QCOMPARE(act.count, 1);
        QCOMPARE(t.at(2, a::Template), std::string("{\"v\": $VALUE$}"));
        QCOMPARE(t.window.history()->count(), 1);
        t.window.history()->undo();
        QCOMPARE(t.at(2, a::Template), std::string());
    }

    void theHistoryHoldsAtLeastTwoHundredSteps() {
        Topics t;
        const std::vector<std::string> opened = t.pub().cells();
        GridTableModel* m = t.window.model(0);
        // Cycles over rows 1..40 (i = 45 writes row 6), so cells are written more than once and
        // each write is its own step: 250 in all.
        for (int i = 0; i < 250; ++i)
            QVERIFY(m->setData(m->gridIndex(1 + i % 40, t.col(a::Mnemonic)), QString("edit %1").arg(i)));
        QCOMPARE(t.window.history()->count(), 250);
        while (t.window.history()->canUndo()) t.window.history()->undo();
        QCOMPARE(t.pub().cells(), opened);
        // Each opening starts a new history.
        t.window.hide();
        // Showing the window again starts an empty history.
        t.window.show();
        QCOMPARE(t.window.history()->count(), 0);
    }

    void anEditInAFilteredViewChangesTheRightRow() {
        Topics t;
        // Only rows 2, 4 and 6 hold "even"; row 7 is empty and stays hidden.
        t.window.E_Filter->setText("even");
        for (int r = 1; r <= 6; ++r) QCOMPARE(t.grid()->isGridRowShown(r), r % 2 == 0);
        QVERIFY(!t.grid()->isGridRowShown(7));
        // The row numbers shown are the table's own.
        QCOMPARE(t.window.model(0)->gridIndex(4, 0).data().toString(), QString("4"));

        // Click the second row shown (row 4) and type.
        const QModelIndex cell = t.window.model(0)->gridIndex(4, t.col(a::Topic));
        // Clicks where row 4 is drawn, now the second row shown; only row 4 changes, and rows 2
        // and 3 keep their topics.
        QTest::mouseClick(t.grid()->viewport(), Qt::LeftButton, {}, t.grid()->visualRect(cell).center());
        QTest::keyClicks(QApplication::focusWidget(), "x");
        t.key(Qt::Key_Return);
        QTRY_COMPARE(t.at(4, a::Topic), std::string("x"));
        QCOMPARE(t.at(2, a::Topic), std::string("plant/t2"));
        QCOMPARE(t.at(3, a::Topic), std::string("plant/t3"));

        // A pasted block goes to the rows shown, never into a hidden one.
        setClipboardText("p/2\r\np/4\r\n");
        // The two pasted lines go to rows 2 and 4, the rows shown, passing over hidden row 3; one
        // undo restores both.
        t.grid()->selectGridCell(2, t.col(a::Mnemonic));
        t.key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(t.at(2, a::Mnemonic), std::string("p/2"));
        QCOMPARE(t.at(3, a::Mnemonic), std::string("odd"));
        QCOMPARE(t.at(4, a::Mnemonic), std::string("p/4"));
        t.window.history()->undo();
        QCOMPARE(t.at(4, a::Mnemonic), std::string("even"));

        // Delete Row on the rows shown takes those rows only, and the
        // filter follows the rows that moved up.
        MessageRecorder yes(BoxAnswer::Yes);
        // The selection spans rows 2-6 but only the shown rows 2, 4 and 6 are deleted; rows 3 and
        // 5 move up to 2 and 3, and the filter hides rows 1-3 since they now hold "odd".
        t.select(2, 6, a::Topic, a::Topic);
        t.window.Btn_Delete_Row->click();
        QCOMPARE(yes.boxes[0].text, QString("Are you sure to delete the 3 selected rows (2, 4, 6)?"));
        QCOMPARE(t.at(1, a::Topic), std::string("plant/t1"));
        QCOMPARE(t.at(2, a::Topic), std::string("plant/t3"));
        QCOMPARE(t.at(3, a::Topic), std::string("plant/t5"));
        for (int r = 1; r <= 3; ++r) QVERIFY(!t.grid()->isGridRowShown(r));

        // Clearing the filter shows the odd rows again.
        t.window.E_Filter->clear();
        QVERIFY(t.grid()->isGridRowShown(1));
    }

    void findGoesFromCellToCellInTheRowsShown() {
        Topics t;
        MessageRecorder boxes;
        t.grid()->selectGridCell(1, t.col(a::Topic));
        // Ctrl+F moves the focus to the find field.
        t.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.window.E_Find));
        // Upper case still matches the "even" cells, so the first match is row 2's Mnemonic.
        QTest::keyClicks(t.window.E_Find, "EVEN");
        t.key(Qt::Key_Return);
        QCOMPARE(t.grid()->currentGridRow(), 2);
        QCOMPARE(t.grid()->currentColumn(), t.col(a::Mnemonic));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.window.E_Find)); // Enter again finds on
        // Enter finds the next row, Shift+Enter the previous one, and F3 and the button find
        // forward.
        t.key(Qt::Key_Return);
        QCOMPARE(t.grid()->currentGridRow(), 4);
        t.key(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(t.grid()->currentGridRow(), 2);
        t.key(Qt::Key_F3);
        QCOMPARE(t.grid()->currentGridRow(), 4);
        t.window.Btn_Find_Next->click();
        QCOMPARE(t.grid()->currentGridRow(), 6);
        t.window.Btn_Find_Next->click();
        // After row 6, the last match, the search wraps round to row 2.
        QCOMPARE(t.grid()->currentGridRow(), 2); // round past the end

        // Rows the filter hides are passed over.
        t.window.E_Filter->setText("t4");
        t.window.Btn_Find_Next->click();
        QCOMPARE(t.grid()->currentGridRow(), 4);
        QVERIFY(t.window.isVisible());

        // No match raises one box naming the text.
        t.window.E_Find->setText("chiller");
        t.window.Btn_Find_Next->click();
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, QString("No cell of the rows shown holds \"chiller\"."));
    }

    void fillSeriesFillsTheSelectedRows() {
        Topics t;
        MessageRecorder boxes;
        // Clicks Fill, lets `choose` work the modal Fill Series window, and returns how many modal
        // windows were handled.
        const auto fill = [&t](const std::function<void(TFFillSeries&)>& choose) {
            OnModal act([&](QWidget* modal) {
                auto* w = qobject_cast<TFFillSeries*>(modal);
                QVERIFY(w);
                choose(*w);
            });
            t.window.Btn_Fill->click();
            return act.count;
        };
        t.pub().set(3, a::Dimension, "4");
        // Each position is the one above plus that row's Dimension: row 2 keeps 4, row 3 gets 4 +
        // 2 = 6, and row 4 gets 6 + 4 = 10 because of the Dimension set just above.
        t.select(2, 4, a::Position, a::Position);
        QCOMPARE(fill([](TFFillSeries& w) {
                     QVERIFY(w.fillsPositions()); // the current column is chosen
                     QVERIFY(!w.E_Fill_Pattern->isEnabled());
                     w.Btn_OK->click();
                 }),
                 1);
        QCOMPARE(t.at(2, a::Position), std::string("4"));
        QCOMPARE(t.at(3, a::Position), std::string("6"));
        QCOMPARE(t.at(4, a::Position), std::string("10"));

        t.select(1, 3, a::Topic, a::Topic);
        fill([](TFFillSeries& w) {
            QVERIFY(!w.fillsPositions());
            QVERIFY(w.E_Fill_Pattern->isEnabled());
            w.E_Fill_Pattern->setText("plant/ahu{n}/temp");
            // Starting at 7, the three rows get ahu7, ahu8 and ahu9, one apart; each fill is one
            // step.
            w.SE_Fill_First->setValue(7);
            // scripts/screenshot-fill-series: the window as the user fills it.
            const QByteArray file = qgetenv("TESSIVOR_SCREENSHOT");
            // Saves a picture of the window only when TESSIVOR_SCREENSHOT names a file.
            if (!file.isEmpty()) w.grab().save(QString::fromLocal8Bit(file));
            w.Btn_OK->click();
        });
        QCOMPARE(t.at(1, a::Topic), std::string("plant/ahu7/temp"));
        QCOMPARE(t.at(3, a::Topic), std::string("plant/ahu9/temp"));
        QCOMPARE(t.window.history()->count(), 2);

        fill([](TFFillSeries& w) {
            // A pattern without {n} is refused with a box that names {n}, and row 1 keeps the
            // value from the earlier fill.
            w.E_Fill_Pattern->setText("no number");
            w.Btn_OK->click();
        });
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY(boxes.boxes[0].text.contains("{n}"));
        QCOMPARE(t.at(1, a::Topic), std::string("plant/ahu7/temp"));
        // The labels know their fields, every field has its hint.
        TFFillSeries* w = t.window.fillWindow();
        QCOMPARE(w->L_Fill_Pattern->buddy(), static_cast<QWidget*>(w->E_Fill_Pattern));
        for (QWidget* field :
             std::initializer_list<QWidget*>{w->CB_Fill_Column, w->E_Fill_Pattern, w->SE_Fill_First, w->SE_Fill_Step})
            QVERIFY(!field->toolTip().isEmpty());
    }

    void aPositionCellTakesATypedNumberWithCompletion() {
        TempDir dir;
        AppContext ctx;
        ctx.project.Project_Dir = dir.path();
        ctx.project.Set_Files();
        TFImportEDEFile importWindow;
        TFBACnetAccess window{ctx, importWindow};
        MessageRecorder boxes; // the master type is not set
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        GridTableView* view = window.ACG1;
        // Position is a column number of the read table.
        const int position = bacnet::readcol::Position;

        view->selectGridCell(3, position);
        // A digit opens an editable drop-down in the cell, starting from "1".
        QTest::keyClick(view, Qt::Key_1);
        auto* combo = qobject_cast<QComboBox*>(view->indexWidget(window.model(0)->gridIndex(3, position)));
        QVERIFY(combo);
        QVERIFY(combo->isEditable());
        QLineEdit* edit = combo->lineEdit();
        QTest::keyClicks(edit, "43");
        // What is typed begins the positions 143 and 1430 to 1439: they are
        // offered.
        QVERIFY(combo->completer());
        // "143" completes to 143 and 1430..1439: 1 + 10 = 11 entries.
        QCOMPARE(combo->completer()->completionPrefix(), QString("143"));
        QCOMPARE(combo->completer()->completionCount(), 11);
        // A number past the area, or a fifth digit, cannot be typed.
        QTest::keyClicks(edit, "99");
        QCOMPARE(edit->text(), QString("1439"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        // A letter is refused, so the text stays "143" after the backspace.
        QTest::keyClicks(edit, "x");
        QCOMPARE(edit->text(), QString("143"));
        // Hides the completion list so Return reaches the line edit and commits "143" as a single
        // step.
        combo->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(window.editor().tables.read().at(3, position), std::string("143"));
        QCOMPARE(window.history()->count(), 1);
    }
};

// Creates the application and runs each private slot in turn; the moc include supplies the
// Q_OBJECT code for the class declared in this file.
QTEST_MAIN(SpreadsheetWindowTest)
#include "SpreadsheetWindowTest.moc"
