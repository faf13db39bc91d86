#pragma once
#include "common/Frame.hpp"

#include <QString>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessivor::ui {

// Fill Series of the table editors: which column to fill in the selected
// rows, and for a numbered column its pattern, first number and step. The
// Position column follows the row above and needs none of them. The window
// only asks; the table editor fills.
class TFFillSeries : public TFFrameDialog {
    Q_OBJECT
public:
    explicit TFFillSeries(QWidget* parent = nullptr);

    void Set_Lang() override;

    // The columns offered (grid column, header text); `positionColumn` is
    // the one that follows the row above (-1: none). `current` is chosen
    // first when offered.
    void setColumns(const std::vector<std::pair<int, QString>>& columns, int positionColumn, int current);
    int column() const;
    bool fillsPositions() const { return column() == positionColumn_; }
    QString pattern() const;
    long long first() const;
    long long step() const;

    QLabel* L_Fill_Column;
    QComboBox* CB_Fill_Column;
    QLabel* L_Fill_Pattern;
    QLineEdit* E_Fill_Pattern;
    QLabel* L_Fill_First;
    QSpinBox* SE_Fill_First;
    QLabel* L_Fill_Step;
    QSpinBox* SE_Fill_Step;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

private:
    void columnChosen();

    int positionColumn_ = -1;
};

} // namespace tessivor::ui
