#pragma once
#include "app/AppContext.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace tessivor::ui {

// Lists the project folders and hands the chosen name to the main window.
class TFOpenConf : public TFFrameDialog {
    Q_OBJECT
public:
    explicit TFOpenConf(AppContext& ctx, QWidget* parent = nullptr);
    void Set_Lang() override;
    // Fills the list from the projects folder and preselects the active
    // project (or the first one).
    void prepare();

    std::vector<std::string> SL;
    std::string Name_Conf;

    QLabel* Label1;
    QListWidget* ListBox1;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppContext& ctx_;
    LanguageRegistration langReg_{LanguageOrder::OpenConf, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
