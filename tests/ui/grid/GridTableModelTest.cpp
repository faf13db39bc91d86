/*
 * Tests `GridTableModel`, `GridTableView` and the cell delegates over a `grid::TextGrid`. The
 * model exposes grid rows 1 to 1024 as model rows 0 to 1023 and keeps hidden columns. `setData`
 * and the delegates write straight into the grid. The view hides columns marked not visible and
 * picks a delegate per column kind. Enter jumps and header auto-sizing are switched by callbacks
 * the test sets. Header texts and hints come from the string table, which `cleanup` resets after
 * every test.
 */
#include "grid/GridTableModel.hpp"
#include "grid/GridDelegates.hpp"
#include "grid/GridTableView.hpp"
#include "lang/StringTable.hpp"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using grid::Column;
using grid::ColumnKind;

namespace {

// A grid like the table editors': row number, text, check box, fixed and
// editable lists, then two carried columns.
grid::TextGrid sampleGrid() {
    // A grid of 1025 rows, of which the model shows 1024. Each `Column` gives a header, a kind, a
    // visibility flag, a string id for the header and its list items. Ids 715 and 719 are
    // overridden in the header test. The two columns marked false are the ones the view hides.
    return grid::TextGrid(1025, {
                                    Column{"", ColumnKind::RowNumber, true, 714, {}},
                                    Column{"Topic", ColumnKind::Text, true, 715, {}},
                                    Column{"Retained", ColumnKind::CheckBox, true, 716, {}},
                                    Column{"QoS", ColumnKind::DropDown, true, 717, {"0", "1", "2"}},
                                    Column{"Template", ColumnKind::EditableDropDown, true, 735, {"$VALUE$"}},
                                    Column{"IPAddress", ColumnKind::Text, false, 762, {}},
                                    Column{"FormatHex", ColumnKind::CheckBox, false, 5000, {}},
                                });
}

// These are hint string ids, one per column. Column 1 takes its tooltip from id 719, and -1 means
// no tooltip, as over the row number.
const std::vector<int> kHints{-1, 719, 720, 721, 736, -1, -1};

} // namespace

class GridTableModelTest : public QObject {
    Q_OBJECT

private slots:
    // This runs after each test, so language text applied in the header test does not leak into
    // later tests.
    void cleanup() { lang::Strings().resetToBuiltin(); }

    void exposesEveryDataRowAndColumnWithoutItems() {
        grid::TextGrid g = sampleGrid();
        GridTableModel model;
        // The tester checks the model's invariants on every signal and reports failures through
        // QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGrid(&g);
        // Model row r is grid row r+1. So model row 1023 is grid row 1024, and its row-number cell
        // reads "1024".
        QCOMPARE(model.rowCount(), 1024);
        QCOMPARE(model.columnCount(), 7); // hidden columns stay in the model
        QCOMPARE(model.index(1023, 0).data().toString(), QString("1024"));
        // The row number can't be edited. A check box is checkable but not editable, so it is
        // toggled rather than opened in an editor.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));

        GridTableView view;
        view.setGridModel(&model);
        // The view hides the columns the grid marks not visible, while the model still counts all
        // 7.
        for (int c = 0; c < 5; ++c) QVERIFY2(!view.isColumnHidden(c), qPrintable(QString::number(c)));
        QVERIFY(view.isColumnHidden(5));
        QVERIFY(view.isColumnHidden(6));
    }

    void editsReachTheCoreGrid() {
        grid::TextGrid g = sampleGrid();
        GridTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGrid(&g);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // The degree sign is stored as UTF-8 bytes C2 B0. The literal is split so the "C" is not
        // read as part of the `\xB0` escape.
        QVERIFY(model.setData(model.gridIndex(1024, 1), QString("plant/boiler/\u00B0C")));
        QCOMPARE(g.at(1024, 1), std::string("plant/boiler/\xC2\xB0"
                                            "C"));
        QVERIFY(model.setData(model.gridIndex(3, 5), QString("10.0.0.1"))); // a hidden column
        QCOMPARE(g.at(3, 5), std::string("10.0.0.1"));
        // Only the two accepted writes emit `dataChanged`; the refused write to the row number
        // emits nothing.
        QVERIFY(!model.setData(model.gridIndex(3, 0), QString("9"))); // the row number is fixed
        QCOMPARE(g.at(3, 0), std::string("3"));
        QCOMPARE(changed.count(), 2);

        // A line break is verbatim for editing and readers, a mark on screen.
        g.set(2, 4, "{\r\n$VALUE$\r\n}");
        QCOMPARE(model.gridIndex(2, 4).data(Qt::EditRole).toString(), QString("{\r\n$VALUE$\r\n}"));
        QCOMPARE(model.gridIndex(2, 4).data(Qt::AccessibleTextRole).toString(), QString("{\r\n$VALUE$\r\n}"));
        // The display role drops the line break that the edit, accessible and tooltip roles keep.
        QVERIFY(!model.gridIndex(2, 4).data(Qt::DisplayRole).toString().contains('\n'));
        QCOMPARE(model.gridIndex(2, 4).data(Qt::ToolTipRole).toString(), QString("{\r\n$VALUE$\r\n}"));
    }

    // Only "Y" or "y" count as checked. Empty text and any other text, such as "1", show
    // unchecked.
    void checkBoxRole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::newRow("Y") << "Y" << int(Qt::Checked);
        QTest::newRow("lower y") << "y" << int(Qt::Checked);
        QTest::newRow("N") << "N" << int(Qt::Unchecked);
        QTest::newRow("empty") << "" << int(Qt::Unchecked);
        QTest::newRow("other text") << "1" << int(Qt::Unchecked);
    }
    void checkBoxRole() {
        QFETCH(QString, text);
        QFETCH(int, state);
        grid::TextGrid g = sampleGrid();
        g.set(1, 2, text.toStdString());
        GridTableModel model;
        model.setGrid(&g);
        QCOMPARE(model.gridIndex(1, 2).data(Qt::CheckStateRole).toInt(), state);
        QVERIFY(model.gridIndex(1, 2).data(Qt::DisplayRole).isNull()); // a box, not the text
        // A text column has no check state at all.
        QVERIFY(model.gridIndex(1, 1).data(Qt::CheckStateRole).isNull());
    }

    // Selecting an empty box writes nothing. The first Space writes "Y" and the second writes "N".
    // A mouse click on another empty box also writes "Y".
    void checkBoxTogglesBySpaceAndAnEmptyCellStaysEmptyUntilThen() {
        grid::TextGrid g = sampleGrid();
        GridTableModel model;
        model.setGrid(&g);
        GridTableView view;
        view.setGridModel(&model);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        view.selectGridCell(1, 3); // walking over the box leaves it alone
        view.selectGridCell(1, 2);
        QCOMPARE(g.at(1, 2), std::string());
        QTest::keyClick(view.viewport(), Qt::Key_Space);
        QCOMPARE(g.at(1, 2), std::string("Y"));
        QTest::keyClick(view.viewport(), Qt::Key_Space);
        QCOMPARE(g.at(1, 2), std::string("N"));

        const QRect cell = view.visualRect(model.gridIndex(2, 2));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(g.at(2, 2), std::string("Y"));
    }

    // `inked` counts the pixels in a cell that differ from its top-left pixel. The cell is inset
    // by 2 px on each side to stay clear of grid lines. More than 20 such pixels means text was
    // drawn.
    void cellsPaintWhatTheyHold() {
        grid::TextGrid g = sampleGrid();
        g.set(1, 1, "WWWWWWWW");
        g.set(1, 2, "Y");
        GridTableModel model;
        model.setGrid(&g);
        model.setPlaceholderHook([](int row, int col) { return row == 3 && col == 1 ? QString("MMMM") : QString(); });
        GridTableView view;
        view.setGridModel(&model);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Clearing the current index keeps a focus frame or selection out of the grabbed image.
        view.setCurrentIndex(QModelIndex());
        const QImage image = view.viewport()->grab().toImage();
        const auto inked = [&](int row, int col) {
            const QRect cell = view.visualRect(model.gridIndex(row, col)).adjusted(2, 2, -2, -2);
            const QRgb background = image.pixel(cell.topLeft());
            int n = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x) n += image.pixel(x, y) != background;
            return n;
        };
        QVERIFY(inked(1, 1) > 20);          // the text
        QCOMPARE(inked(2, 1), 0);           // an empty cell
        QVERIFY(inked(3, 1) > 20);          // the placeholder of an empty cell
        // Both boxes draw a frame, so the ticked one can only show more ink through its tick.
        QVERIFY(inked(1, 2) > inked(2, 2)); // a ticked box shows its tick
        QVERIFY(inked(1, 0) > 0);           // the row number
    }

    void headersAndHintsFollowTheStringTable() {
        grid::TextGrid g = sampleGrid();
        GridTableModel model;
        model.setGrid(&g);
        model.setHeaderHintRows(kHints);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Topic"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("Insert the MQTT Topic"));
        QVERIFY(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isNull()); // none over the row number

        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
        // Language text is given as "STR<id> = text" lines. Refreshing then re-reads both headers
        // and hints and signals the change once.
        lang::Strings().applyLanguageText("STR715 = Argomento\nSTR719 = Inserire il topic\n");
        model.refreshTexts();
        QCOMPARE(headers.count(), 1);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Argomento"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("Inserire il topic"));
    }

    // The placeholder hook is asked only for empty cells. A cell with text shows that text as its
    // tooltip. An empty cell shows the tooltip hook's result, and an empty result gives no
    // tooltip.
    void cellHooks() {
        grid::TextGrid g = sampleGrid();
        g.set(1, 1, "a/b");
        GridTableModel model;
        model.setGrid(&g);
        model.setPlaceholderHook([](int row, int col) { return QString("row %1 col %2").arg(row).arg(col); });
        model.setToolTipHook([](int row, int) { return row == 2 ? QString("special") : QString(); });
        QCOMPARE(model.gridIndex(3, 1).data(GridTableModel::PlaceholderRole).toString(), QString("row 3 col 1"));
        QVERIFY(model.gridIndex(1, 1).data(GridTableModel::PlaceholderRole).isNull()); // only empty cells
        QCOMPARE(model.gridIndex(1, 1).data(Qt::ToolTipRole).toString(), QString("a/b"));
        QCOMPARE(model.gridIndex(2, 1).data(Qt::ToolTipRole).toString(), QString("special"));
        QVERIFY(model.gridIndex(3, 1).data(Qt::ToolTipRole).isNull());
    }

    // `rowsChanged(5)` repaints one block, from grid row 5 in column 0 down to row 1024 in column
    // 6, hidden columns included.
    void rowOperationsRepaintFromTheRowDown() {
        grid::TextGrid g = sampleGrid();
        GridTableModel model;
        model.setGrid(&g);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.rowsChanged(5);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex(), model.gridIndex(5, 0));
        QCOMPARE(changed[0][1].toModelIndex(), model.gridIndex(1024, 6));
    }

    // Column 3 gets a list delegate holding its own three items. Column 4 gets the shared
    // 1440-item model passed to `setColumnItems`. Every editor in that column points at this same
    // model, not at a copy.
    void oneDelegatePerKindAndOneSharedListForADropDown() {
        grid::TextGrid g = sampleGrid();
        GridTableModel model;
        model.setGrid(&g);
        GridTableView view;
        QStringListModel positions;
        QStringList all;
        for (int i = 0; i < 1440; ++i) all << QString::number(i);
        positions.setStringList(all);
        view.setColumnItems(4, &positions);
        view.setGridModel(&model);

        QVERIFY(qobject_cast<RowNumberDelegate*>(view.itemDelegateForColumn(0)));
        QVERIFY(qobject_cast<TextDelegate*>(view.itemDelegateForColumn(1)));
        QVERIFY(qobject_cast<CheckBoxDelegate*>(view.itemDelegateForColumn(2)));
        auto* fixed = qobject_cast<ListDelegate*>(view.itemDelegateForColumn(3));
        QVERIFY(fixed);
        QCOMPARE(fixed->items()->rowCount(), 3);
        auto* shared = qobject_cast<ListDelegate*>(view.itemDelegateForColumn(4));
        QVERIFY(shared);

        // Every editor of the column shows the one shared list.
        QStyleOptionViewItem option;
        std::unique_ptr<QWidget> a(shared->createEditor(&view, option, model.gridIndex(1, 4)));
        std::unique_ptr<QWidget> b(shared->createEditor(&view, option, model.gridIndex(2, 4)));
        QCOMPARE(qobject_cast<QComboBox*>(a.get())->model(), &positions);
        QCOMPARE(qobject_cast<QComboBox*>(b.get())->model(), &positions);

        // Typing a text that is no item neither adds it to the shared list
        // nor loses it.
        auto* combo = qobject_cast<QComboBox*>(a.get());
        // Text that matches no item is written to the grid verbatim, and the shared list keeps its
        // 1440 rows.
        shared->setEditorData(combo, model.gridIndex(1, 4));
        combo->setEditText("$TIME$ $VALUE$");
        shared->setModelData(combo, &model, model.gridIndex(1, 4));
        QCOMPARE(g.at(1, 4), std::string("$TIME$ $VALUE$"));
        QCOMPARE(positions.rowCount(), 1440);
    }

    // The cell holds "7", which is not among 0, 1 and 2, so the combo opens with no current item.
    // Saving then leaves "7" untouched, and choosing index 2 writes "2".
    void fixedListKeepsAnUnknownTextUntilAnItemIsChosen() {
        grid::TextGrid g = sampleGrid();
        g.set(1, 3, "7");
        GridTableModel model;
        model.setGrid(&g);
        GridTableView view;
        view.setGridModel(&model);
        auto* list = qobject_cast<ListDelegate*>(view.itemDelegateForColumn(3));
        std::unique_ptr<QWidget> editor(list->createEditor(&view, QStyleOptionViewItem(), model.gridIndex(1, 3)));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        list->setEditorData(combo, model.gridIndex(1, 3));
        QCOMPARE(combo->currentIndex(), -1);
        list->setModelData(combo, &model, model.gridIndex(1, 3));
        QCOMPARE(g.at(1, 3), std::string("7"));
        combo->setCurrentIndex(2);
        list->setModelData(combo, &model, model.gridIndex(1, 3));
        QCOMPARE(g.at(1, 3), std::string("2"));
    }

    // A multi-line text taken through the editor and back unchanged is neither rewritten nor
    // signalled.
    void leavingAnUnchangedEditorRewritesNothing() {
        grid::TextGrid g = sampleGrid();
        g.set(1, 1, "line one\nline two");
        GridTableModel model;
        model.setGrid(&g);
        GridTableView view;
        view.setGridModel(&model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        auto* text = qobject_cast<TextDelegate*>(view.itemDelegateForColumn(1));
        std::unique_ptr<QWidget> editor(text->createEditor(&view, QStyleOptionViewItem(), model.gridIndex(1, 1)));
        text->setEditorData(editor.get(), model.gridIndex(1, 1));
        text->setModelData(editor.get(), &model, model.gridIndex(1, 1));
        QCOMPARE(g.at(1, 1), std::string("line one\nline two"));
        QCOMPARE(changed.count(), 0);
    }

    // `enterJumpEnabled` is read at each key press. When it is on, Enter moves one column right.
    // From the last shown column on the last row, it wraps to row 1, column 1. When it is off,
    // Enter leaves the current cell as it is.
    void enterKeyNavigation() {
        grid::TextGrid g = sampleGrid();
        GridTableModel model;
        model.setGrid(&g);
        GridTableView view;
        view.setGridModel(&model);
        bool jump = true;
        view.enterJumpEnabled = [&] { return jump; };
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        view.selectGridCell(7, 1);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.currentGridRow(), 7);
        QCOMPARE(view.currentColumn(), 2);
        // The last shown column (4) leads to column 1 of the next row, and
        // the last row back to row 1: hidden columns are never entered.
        view.selectGridCell(1024, 4);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.currentGridRow(), 1);
        QCOMPARE(view.currentColumn(), 1);

        jump = false;
        view.selectGridCell(7, 1);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.currentGridRow(), 7);
        QCOMPARE(view.currentColumn(), 1);
    }

    void enterThatEndsAnEditMovesOnWithTheOption() {
        grid::TextGrid g = sampleGrid();
        GridTableModel model;
        model.setGrid(&g);
        GridTableView view;
        view.setGridModel(&model);
        view.enterJumpEnabled = [] { return true; };
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectGridCell(3, 1);
        // The first key opens a line editor already holding "a". Return commits "abc" and moves on
        // to column 2 of the same row, which may happen through the event loop, hence the waits.
        QTest::keyClick(&view, Qt::Key_A); // typing starts an edit with that key
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor));
        QTest::keyClicks(editor, "bc");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(g.at(3, 1), std::string("abc"));
        QTRY_COMPARE(view.currentColumn(), 2);
        QCOMPARE(view.currentGridRow(), 3);
    }

    // The double-click signal is emitted directly. With the option off, the width stays at 50.
    // With it on, the width must fit the longest text, held in row 900 of a view that is never
    // shown, with at most 12 px to spare.
    void headerDoubleClickSizesTheColumnOnlyWithTheOption() {
        grid::TextGrid g = sampleGrid();
        g.set(900, 1, "a considerably longer topic name than the column is wide/and/more/levels/below");
        GridTableModel model;
        model.setGrid(&g);
        GridTableView view;
        view.setGridModel(&model);
        bool autoSize = false;
        view.headerAutoSizeEnabled = [&] { return autoSize; };
        view.setColumnWidth(1, 50);
        emit view.horizontalHeader()->sectionDoubleClicked(1);
        QCOMPARE(view.columnWidth(1), 50);
        autoSize = true;
        emit view.horizontalHeader()->sectionDoubleClicked(1);
        const int textWidth = view.fontMetrics().horizontalAdvance(QString::fromStdString(g.at(900, 1)));
        QVERIFY(view.columnWidth(1) >= textWidth);
        QVERIFY(view.columnWidth(1) <= textWidth + 12);
    }
};

// `QTEST_MAIN` creates the application and runs each private slot. The moc include serves the
// `Q_OBJECT` class defined in this .cpp file.
QTEST_MAIN(GridTableModelTest)
#include "GridTableModelTest.moc"
