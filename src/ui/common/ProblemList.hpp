#pragma once
// "Show all problems": OK stops at the first refusal; this list shows every
// problem of the editor's check at once, one line each (lang::problemLines:
// the errors, then the warnings), in a small window beside the editor that
// stays open while the user works in it. Enter or a double-click on a line
// brings its value into view in the editor the way OK brings its refusal
// (the editor's own bringIntoView) and gives the editor the focus. The
// list is checked afresh at every opening and whenever it becomes active
// again; Escape or Close hides it, and it hides with its editor.
#include "common/Result.hpp"
#include "lang/Messages.hpp"

#include <QDialog>
#include <QPushButton>

#include <functional>
#include <vector>

class QLabel;
class QListView;

namespace tessivor::ui {

class ProblemLineModel;

class TFProblemList : public QDialog {
    Q_OBJECT
public:
    // The editor's check now (what OK would find), and how the editor
    // brings a refused value into view.
    using Source = std::function<Problems()>;
    using ShowRefused = std::function<void(const Refusal&)>;

    TFProblemList(QWidget* editor, Source source, ShowRefused showRefused);

    void Set_Lang();
    // Lists the editor's problems afresh. When the lines are the same the
    // list is left as it is (the line the user is on stays current).
    void refresh();
    // The button's opening: refreshed, shown beside the editor (the first
    // time; later where the user left it), raised and active.
    void openList();
    const std::vector<lang::ProblemLine>& lines() const;
    // Brings the problem of line `line` into view in the editor and makes
    // the editor active.
    void activateLine(int line);

    QLabel* L_Summary = nullptr;
    QListView* LB_Problems = nullptr;
    QPushButton* Btn_Close = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBesideEditor();

    QWidget* editor_;
    Source source_;
    ShowRefused showRefused_;
    ProblemLineModel* model_ = nullptr;
    bool placed_ = false;
};

// The "Show all problems" button of an editor's button band; its list
// window is made on first use and kept.
class TProblemsButton : public QPushButton {
    Q_OBJECT
public:
    TProblemsButton(QWidget* editor, TFProblemList::Source source, TFProblemList::ShowRefused showRefused,
                    QWidget* parent);

    // Caption and hint from the string table (the list's too, once made).
    void Set_Lang();
    // The button's click: opens the list, or refreshes and raises it.
    void showList();
    // The list window; nothing before the first click.
    TFProblemList* list() const { return list_; }

private:
    QWidget* editor_;
    TFProblemList::Source source_;
    TFProblemList::ShowRefused showRefused_;
    TFProblemList* list_ = nullptr;
};

} // namespace tessivor::ui
