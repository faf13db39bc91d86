#pragma once
#include "common/Frame.hpp"
#include "common/Result.hpp"
#include "grid/GridTableModel.hpp"
#include "grid/GridTableView.hpp"
#include "grid/TableEditor.hpp"

#include "common/Csv.hpp"

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QUndoStack;

namespace tessivor::ui {

class TProblemsButton;
class TFFillSeries;

// The shape every table editor shares (the topic editor, the BACnet access
// editor): one page per table of the core editor (grid::TableEditor), each
// a GridTableView over a GridTableModel; a button band with the editor's
// own controls at the left and OK and Cancel at the right. The decisions
// are the core editor's; this base binds them once for every table editor:
//
//   opening       FormShow at every showing: openEditor() (the window's
//                 load), the tables shown afresh, the first page and cell,
//                 a load error in a box;
//   row buttons   Delete, Insert, Copy and Paste Row on the table shown, at
//                 its selected row;
//   OK            Btn_OKClick: the editor's OK flow (empty rows, checks,
//                 save); a refused value is brought into view (its page,
//                 row and cell) before its box; a kept original is told;
//   problems      "Show all problems" lists every problem of the check;
//                 a line brings its value into view as OK does;
//   Cancel, close Cancel discards at once; Escape and the close box ask
//                 "Discard your changes?" when the editor was changed
//                 (TFFrameDialog);
//   CSV           Import CSV... reads a file into the table shown (replacing
//                 its rows or after them), shows what changes or every
//                 refused row, and changes nothing until the user says
//                 Yes; the file is written by OK as any edit is. Export
//                 CSV... writes the table shown (delimiter and encoding
//                 chosen with the file type);
//   size          the frame's place memory; the band's buttons shrink to
//                 their texts when the window is narrow, and the window is
//                 never narrower than the band or the table bar;
//   spreadsheet   ranges and rows selected; Ctrl+C copies the selected
//                 cells as TSV (and CSV), Ctrl+V pastes a block, Ctrl+X
//                 cuts, Delete clears; Delete Row takes every selected row;
//                 Fill Series; each edit one step of the history (Ctrl+Z,
//                 Ctrl+Shift+Z or Ctrl+Y), emptied at every opening;
//   table bar     find, filter, Fill Series, Import/Export CSV and Data
//                 Areas act on the tables: a row at the right of the title,
//                 or above the pages when the window is narrow;
//   find, filter  Ctrl+F, Enter and F3 find the next
//                 cell holding the text, Shift the one before; the filter
//                 shows only the rows holding its text, with their own
//                 numbers.
class TFTableEditor : public TFFrameDialog {
    Q_OBJECT
public:
    enum class RowAction { Delete, Insert, Copy, Paste };
    // Steps the history keeps.
    static constexpr int kHistorySteps = 500;

    virtual grid::TableEditor& editor() = 0;
    virtual const grid::TableEditor& editor() const = 0;

    // The table of the page shown.
    int currentTable() const;
    void showTable(int t);
    GridTableView* view(int t) const { return views_.at(static_cast<std::size_t>(t)); }
    GridTableModel* model(int t) const { return models_.at(static_cast<std::size_t>(t)); }
    QTabWidget* pages() const { return pages_; }

    // OK: the editor's OK flow; a saved file closes the window.
    void Btn_OKClick();
    void rowAction(RowAction action);
    // Brings a refused value into view: its page, and its cell selected.
    void showRefused(const Refusal& refusal);

    bool isModified() const override { return editor().isModified(); }
    void setVisible(bool visible) override;

    // The spreadsheet work on the table shown, at its selection.
    void copyCells();
    void cutCells();
    void pasteCells();
    void clearCells();
    void fillSeries();
    // Finds the next (or previous) cell holding the find box's text, from
    // the current cell, in the rows the filter shows.
    void findNext(bool forward);
    QUndoStack* history() const { return history_; }
    // Records an edit already made to the tables as the next step of the
    // history and shows it.
    void pushStep(grid::EditStep step, bool refilter = true);
    // Undo or redo of a step: the tables, then the page and the first cell
    // it changed shown.
    void applyStep(const grid::EditStep& step, bool forward);
    TFFillSeries* fillWindow() const { return fill_; }

    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    TProblemsButton* Btn_Show_Problems = nullptr;
    // Data Areas: the map of both data areas, following this editor's rows.
    QPushButton* Btn_Data_Map = nullptr;

signals:
    void dataMapRequested();

public:
    QPushButton* Btn_Fill = nullptr;
    QLabel* L_Find = nullptr;
    QLineEdit* E_Find = nullptr;
    QToolButton* Btn_Find_Prev = nullptr;
    QToolButton* Btn_Find_Next = nullptr;
    QLabel* L_Filter = nullptr;
    QLineEdit* E_Filter = nullptr;
    QAction* A_Undo = nullptr;
    QAction* A_Redo = nullptr;
    // Import CSV... and Export CSV... on the table shown.
    void importCsv();
    void exportCsv();
    // Where the file comes from and goes to; a file dialog unless a test
    // sets them. An empty path (or nothing) is a cancelled choice.
    struct CsvTarget {
        QString file;
        CsvDelimiter delimiter = CsvDelimiter::Semicolon;
        CsvEncoding encoding = CsvEncoding::Utf8Bom;
    };
    std::function<QString(QWidget* parent, const QString& folder)> chooseCsvImportFile;
    std::function<std::optional<CsvTarget>(QWidget* parent, const QString& folder)> chooseCsvExportFile;

    QPushButton* Btn_Import_Table_CSV = nullptr;
    QPushButton* Btn_Export_Table_CSV = nullptr;

protected:
    explicit TFTableEditor(QWidget* parent = nullptr);

    // The window's load at every opening (the editor's show()).
    virtual LoadResult openEditor() = 0;
    // The file OK writes.
    virtual std::filesystem::path editorFile() const = 0;
    // After the tables were shown afresh at an opening.
    virtual void editorOpened() {}

    // Building the window, in tab order: the pages, then the band's
    // controls from the left, then OK and Cancel (made by the base).
    QTabWidget* makePages(const char* objectName);
    // A page for table `t` (tables are added in their order) with its grid.
    GridTableView* addTable(const char* pageName, const char* gridName);
    QPushButton* addRowButton(RowAction action, const char* objectName);
    // The Data Areas button of the band's left group, and its texts (again
    // at every language change).
    void addDataMapButton();
    void dataMapTexts();
    // Fill Series, a band button.
    QPushButton* addFillButton();
    // A control of the band's left group; `preferredWidth` is its width
    // when the window is wide enough (110 for a button).
    QPushButton* addBandButton(const char* objectName);
    void addBandControl(QWidget* control, int preferredWidth);
    // Makes Show all problems, the last control of the band's left group,
    // then OK and Cancel, the last controls of the band.
    // Makes Import CSV..., Export CSV..., OK and Cancel, the last controls
    // of the band.
    void finishBand();
    // Call after the band's texts changed: the base's own texts (Show all
    // problems) are applied, the band is laid out again and the window's
    // least width follows it.
    void bandTextsChanged();

    // Every table shown afresh after the editor changed rows.
    void refreshTables();
    void commitPendingEdits() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void makeTableBar();
    // A button of the table bar, placed by finishBand.
    QPushButton* addBarButton(const char* objectName);
    void makeActions();
    void applySharedTexts();
    bool editCell(int t, int row, int col, const std::string& text);
    // Shows a refusal of the spreadsheet work, or records the step.
    bool take(grid::Edit edit, bool refilter = true);
    void layoutPages();
    void layoutBand();
    int bandWidth(bool preferred) const;

    struct BandControl {
        QWidget* widget;
        int preferredWidth;
    };
    QTabWidget* pages_ = nullptr;
    std::vector<GridTableView*> views_;
    std::vector<GridTableModel*> models_;
    std::vector<BandControl> band_;
    QUndoStack* history_ = nullptr;
    QWidget* tableBar_ = nullptr;
    QHBoxLayout* tableBarLayout_ = nullptr;
    TFFillSeries* fill_ = nullptr;
    std::vector<QAction*> cellActions_; // the grids' context menu, in order
    QString csvFolder_; // where the last CSV file was; the project folder at first
};

} // namespace tessivor::ui
