#pragma once
#include "app/AppContext.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessivor::ui {

// Creates a new project folder and makes it the active project.
class TFNew_Project : public TFFrameDialog {
    Q_OBJECT
public:
    explicit TFNew_Project(AppContext& ctx, QWidget* parent = nullptr);
    void Set_Lang() override;
    // Creates the project named in E_New_Proj; closes with OK on success,
    // otherwise shows the refusal and stays open.
    void Btn_OKClick();

    QLabel* Label1;
    QLineEdit* E_New_Proj;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& ctx_;
    LanguageRegistration langReg_{LanguageOrder::NewProject, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
