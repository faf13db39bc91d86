#include "app/UOpenConf.hpp"

#include "app/Projects.hpp"
#include "common/MessageService.hpp"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace tessivor::ui {

TFOpenConf::TFOpenConf(AppContext& ctx, QWidget* parent) : TFFrameDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TFOpenConf"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setMinimumSize(300, 220);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 70);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Label1->setBuddy(ListBox1);
    Btn_OK = addPanelButton("Btn_OK", 0);
    Btn_Cancel = addPanelButton("Btn_Cancel", 0);
    Btn_OK->setDefault(true);

    // Selecting an item (by mouse or keys) chooses it; a double click also confirms.
    connect(ListBox1, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (ListBox1->currentRow() >= 0) Name_Conf = utf8(text);
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(377, 351);
    Set_Lang();
}

void TFOpenConf::Set_Lang() {
    setWindowTitle(msg(200));
    L_SW_Desc->setText(msg(201));
    L_SW_Desc->adjustSize();
    Label1->setText(msg(202));
    Label1->adjustSize();
    Btn_OK->setText(msg(203));
    Btn_Cancel->setText(msg(204));
    ListBox1->setToolTip(msg(205));
    // A list takes no name from its label: a screen reader is told it here.
    ListBox1->setAccessibleName(msg(202));
    Btn_OK->setToolTip(msg(206));
    Btn_Cancel->setToolTip(msg(207));
}

void TFOpenConf::prepare() {
    SL = app::Load_Existing_Configuration(ctx_.folders.Projects_Dir);
    ListBox1->blockSignals(true);
    ListBox1->clear();
    for (const std::string& name : SL) ListBox1->addItem(qs(name));
    const std::string active = ctx_.project.isOpen() ? ctx_.project.Project_Dir.filename().string() : std::string();
    const app::OpenSelection selection = app::openDialogSelection(SL, active);
    ListBox1->setCurrentRow(selection.index);
    ListBox1->blockSignals(false);
    // Nothing to open: OK chooses no project rather than an earlier name.
    Name_Conf = selection.Name_Conf;
}

void TFOpenConf::showEvent(QShowEvent* event) {
    TFFrameDialog::showEvent(event);
    prepare();
    ListBox1->setFocus();
}

void TFOpenConf::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    // The list grows with the dialog; the buttons keep to the right edge.
    ListBox1->setGeometry(16, 94, width() - 32, height() - 94 - kButtonPanelHeight - 8);
    Btn_Cancel->move(width() - 16 - 110, 6);
    Btn_OK->move(width() - 16 - 110 - 8 - 110, 6);
}

} // namespace tessivor::ui
