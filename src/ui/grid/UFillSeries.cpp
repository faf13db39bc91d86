/*
 * A dialog that collects a column and a number series (pattern text, first value, step) for a
 * fill. Its fields are laid out by fixed pixel rows, each label placed beside its buddy. Set_Lang
 * loads every text and tool tip from the string table. setColumns fills the combo with column
 * numbers as item data and marks the position column with a separate text. columnChosen enables
 * the pattern, first and step fields only while fillsPositions() answers false; the accessors read
 * the chosen values after accept.
 */
#include "grid/UFillSeries.hpp"

#include "common/MessageService.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <limits>

namespace tessivor::ui {

namespace {

// Layout sizes in pixels.
constexpr int kClientWidth = 460;
constexpr int kClientHeight = 250;
constexpr int kLabelLeft = 16;
constexpr int kFieldLeft = 150;
constexpr int kRowHeight = 34;

// String-table rows of the window's texts.
constexpr int kCaption = 7060;
constexpr int kTitle = 7061;
constexpr int kColumn = 7062;
constexpr int kColumnHint = 7063;
constexpr int kPattern = 7064;
constexpr int kPatternHint = 7065;
constexpr int kFirst = 7066;
constexpr int kFirstHint = 7067;
constexpr int kStep = 7068;
constexpr int kStepHint = 7069;
constexpr int kFollowsAbove = 7070;

} // namespace

TFFillSeries::TFFillSeries(QWidget* parent) : TFFrameDialog(parent) {
    setObjectName(QStringLiteral("TFFillSeries"));
    // For row 2 both widgets sit at y = kTitleHeight + 12 + 68. The label is 150 - 16 - 6 = 128
    // wide and the field 460 - 150 - 16 = 294 wide.
    const auto label = [this](const char* name, QWidget* buddy, int row) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        l->setGeometry(kLabelLeft, kTitleHeight + 12 + row * kRowHeight, kFieldLeft - kLabelLeft - 6, 24);
        buddy->setGeometry(kFieldLeft, kTitleHeight + 12 + row * kRowHeight, kClientWidth - kFieldLeft - 16, 24);
        return l;
    };
    // Tab follows the order of creation: column, pattern, first, step, OK,
    // Cancel.
    CB_Fill_Column = new QComboBox(this);
    CB_Fill_Column->setObjectName(QStringLiteral("CB_Fill_Column"));
    L_Fill_Column = label("L_Fill_Column", CB_Fill_Column, 0);
    E_Fill_Pattern = new QLineEdit(this);
    E_Fill_Pattern->setObjectName(QStringLiteral("E_Fill_Pattern"));
    E_Fill_Pattern->setText(QStringLiteral("{n}"));
    L_Fill_Pattern = label("L_Fill_Pattern", E_Fill_Pattern, 1);
    SE_Fill_First = new QSpinBox(this);
    SE_Fill_First->setObjectName(QStringLiteral("SE_Fill_First"));
    // The first value may be any int; first() and step() widen to long long.
    SE_Fill_First->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    SE_Fill_First->setValue(1);
    L_Fill_First = label("L_Fill_First", SE_Fill_First, 2);
    SE_Fill_Step = new QSpinBox(this);
    SE_Fill_Step->setObjectName(QStringLiteral("SE_Fill_Step"));
    SE_Fill_Step->setRange(-1000000, 1000000);
    SE_Fill_Step->setValue(1);
    L_Fill_Step = label("L_Fill_Step", SE_Fill_Step, 3);
    // Choosing another column turns the number fields on or off.
    connect(CB_Fill_Column, &QComboBox::currentIndexChanged, this, [this] { columnChosen(); });

    // OK is placed at x 224 and Cancel at x 340.
    Btn_OK = addPanelButton("Btn_OK", kClientWidth - 236);
    Btn_Cancel = addPanelButton("Btn_Cancel", kClientWidth - 120);
    Btn_OK->setDefault(true);
    // OK accepts the dialog; Cancel closes it through closeDiscarding.
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFFrameDialog::closeDiscarding);

    setClientSize(kClientWidth, kClientHeight);
    // Set_Lang runs last because it writes texts into every widget created above.
    Set_Lang();
}

void TFFillSeries::Set_Lang() {
    setWindowTitle(msg(kCaption));
    L_SW_Desc->setText(msg(kTitle));
    L_SW_Desc->adjustSize();
    // The same hint text is the tool tip of both the label and its field.
    const auto texts = [](QLabel* l, QWidget* field, int text, int hint) {
        l->setText(msg(text));
        l->setToolTip(msg(hint));
        field->setToolTip(msg(hint));
    };
    texts(L_Fill_Column, CB_Fill_Column, kColumn, kColumnHint);
    texts(L_Fill_Pattern, E_Fill_Pattern, kPattern, kPatternHint);
    texts(L_Fill_First, SE_Fill_First, kFirst, kFirstHint);
    texts(L_Fill_Step, SE_Fill_Step, kStep, kStepHint);
    Btn_OK->setText(msg(kButtonOk));
    Btn_Cancel->setText(msg(kButtonCancel));
}

void TFFillSeries::setColumns(const std::vector<std::pair<int, QString>>& columns, int positionColumn, int current) {
    positionColumn_ = positionColumn;
    // The blocker keeps clear and addItem from calling columnChosen once per change; it is called
    // once explicitly at the end.
    const QSignalBlocker block(CB_Fill_Column);
    CB_Fill_Column->clear();
    for (const auto& [col, header] : columns)
        CB_Fill_Column->addItem(col == positionColumn ? msg(kFollowsAbove).arg(header) : header, col);
    const int at = CB_Fill_Column->findData(current);
    // If `current` is not among the columns, the first entry is chosen.
    CB_Fill_Column->setCurrentIndex(at >= 0 ? at : 0);
    columnChosen();
}

void TFFillSeries::columnChosen() {
    // While fillsPositions() answers true, pattern, first and step are disabled, since only the
    // numbered kind uses them.
    const bool numbered = !fillsPositions();
    for (QWidget* w : std::initializer_list<QWidget*>{L_Fill_Pattern, E_Fill_Pattern, L_Fill_First, SE_Fill_First,
                                                      L_Fill_Step, SE_Fill_Step})
        w->setEnabled(numbered);
}

// This returns the chosen entry's column number; with an empty combo the data is invalid and toInt
// gives 0.
int TFFillSeries::column() const { return CB_Fill_Column->currentData().toInt(); }
QString TFFillSeries::pattern() const { return E_Fill_Pattern->text(); }
long long TFFillSeries::first() const { return SE_Fill_First->value(); }
long long TFFillSeries::step() const { return SE_Fill_Step->value(); }

} // namespace tessivor::ui
