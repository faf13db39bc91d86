#include "app/UNew_Project.hpp"

#include "app/Projects.hpp"
#include "common/MessageService.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessivor::ui {

TFNew_Project::TFNew_Project(AppContext& ctx, QWidget* parent) : TFFrameDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TFNew_Project"));
    setFixedSize(331, 162);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 70);
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    E_New_Proj->setGeometry(16, 94, 297, 21);
    Label1->setBuddy(E_New_Proj); // the label names the box, also for a screen reader
    Btn_OK = addPanelButton("Btn_OK", 85);
    Btn_Cancel = addPanelButton("Btn_Cancel", 203);

    // Enter in the name box confirms; elsewhere it does nothing.
    connect(E_New_Proj, &QLineEdit::returnPressed, this, [this] { guarded(this, [this] { Btn_OKClick(); }); });
    connect(Btn_OK, &QPushButton::clicked, this, [this] { guarded(this, [this] { Btn_OKClick(); }); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Set_Lang();
}

void TFNew_Project::Set_Lang() {
    setWindowTitle(msg(100));
    L_SW_Desc->setText(msg(101));
    L_SW_Desc->adjustSize();
    Label1->setText(msg(102));
    Label1->adjustSize();
    Btn_OK->setText(msg(103));
    Btn_Cancel->setText(msg(104));
    E_New_Proj->setToolTip(msg(108));
    Btn_OK->setToolTip(msg(109));
    Btn_Cancel->setToolTip(msg(110));
}

void TFNew_Project::showEvent(QShowEvent* event) {
    TFFrameDialog::showEvent(event);
    E_New_Proj->clear();
    E_New_Proj->setFocus();
}

void TFNew_Project::Btn_OKClick() {
    // Blanks inside the name belong to it; blanks around it would only make
    // a folder that looks like another one in the list.
    const std::string name = app::projectNameFromInput(utf8(E_New_Proj->text()));
    const app::ProjectRefusal refusal = app::createProject(ctx_.folders.Projects_Dir, name);
    if (refusal) {
        MessageService::error(this, qs(refusal.message));
        return;
    }
    ctx_.settings.Project_Name = name;
    ctx_.project.open(ctx_.folders.Projects_Dir, name);
    accept();
}

} // namespace tessivor::ui
