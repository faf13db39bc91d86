// Keys typed right after a click on a grid cell reach the cell, whatever
// the delay between the click and the first key: the keys go wherever the
// focus is, as the keyboard's would.
#include "grid/GridTableModel.hpp"
#include "grid/GridTableView.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using grid::Column;
using grid::ColumnKind;

namespace {

grid::TextGrid typingGrid() {
    return grid::TextGrid(41, {
                                  Column{"", ColumnKind::RowNumber, true, -1, {}},
                                  Column{"Topic", ColumnKind::Text, true, -1, {}},
                                  Column{"Object", ColumnKind::EditableDropDown, true, -1, {"Analog Input", "Binary"}},
                                  Column{"Mnemonic", ColumnKind::Text, true, -1, {}},
                              });
}

struct Grid {
    grid::TextGrid cells = typingGrid();
    GridTableModel model;
    GridTableView view;

    Grid() {
        model.setGrid(&cells);
        view.setGridModel(&model);
        view.resize(700, 400);
        view.show();
        QApplication::setActiveWindow(&view);
    }
    QPoint centre(int row, int col) const { return view.visualRect(model.gridIndex(row, col)).center(); }
    void click(int row, int col) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(row, col)); }
};

// Types `text` and Enter as the keyboard would: each key to the widget that
// has the focus at that moment.
void typeAndEnter(const QString& text) {
    for (QChar c : text) QTest::keyClick(static_cast<QWidget*>(nullptr), c.toLatin1());
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
}

// Waits `ms` with the event loop running (0: not at all, the keys follow
// the click before any other event is handled).
void pause(int ms) {
    if (ms > 0) QTest::qWait(ms);
}

} // namespace

class GridTypingTest : public QObject {
    Q_OBJECT

private slots:
    void keysAfterAClickReachTheCell_data() {
        QTest::addColumn<int>("delay");
        for (int ms : {0, 10, 50, 150, 300}) QTest::newRow(qPrintable(QString("%1 ms").arg(ms))) << ms;
    }
    void keysAfterAClickReachTheCell() {
        QFETCH(int, delay);
        Grid g;
        QVERIFY(QTest::qWaitForWindowActive(&g.view));
        g.cells.set(3, 1, "old/topic");
        g.cells.set(3, 2, "Binary");

        // A cell not selected before the click.
        g.click(2, 1);
        pause(delay);
        typeAndEnter("hello");
        QTRY_COMPARE(QString::fromStdString(g.cells.at(2, 1)), QString("hello"));

        // A cell already selected: the click selects it once more.
        g.view.selectGridCell(3, 1);
        g.click(3, 1);
        pause(delay);
        typeAndEnter("site/ahu3/setpoint");
        QTRY_COMPARE(QString::fromStdString(g.cells.at(3, 1)), QString("site/ahu3/setpoint"));

        // An editable list, selected and not.
        g.click(4, 2);
        pause(delay);
        typeAndEnter("Analog Value");
        QTRY_COMPARE(QString::fromStdString(g.cells.at(4, 2)), QString("Analog Value"));
        g.view.selectGridCell(3, 2);
        g.click(3, 2);
        pause(delay);
        typeAndEnter("Multi");
        QTRY_COMPARE(QString::fromStdString(g.cells.at(3, 2)), QString("Multi"));

        // Nothing opens late: a while later the grid holds what was typed.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&g.view));
        QTRY_COMPARE(QString::fromStdString(g.cells.at(3, 1)), QString("site/ahu3/setpoint"));
    }

    void aClickOnTheSelectedCellStillOpensItsEditor() {
        Grid g;
        QVERIFY(QTest::qWaitForWindowActive(&g.view));
        g.cells.set(5, 3, "pump");
        g.view.selectGridCell(5, 3);
        g.click(5, 3);
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QCOMPARE(edit->text(), QString("pump"));
    }
};

QTEST_MAIN(GridTypingTest)
#include "GridTypingTest.moc"
