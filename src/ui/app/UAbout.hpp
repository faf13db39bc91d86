#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace tessivor::ui {

// The About box: the program's identity and version, in fixed texts.
class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent = nullptr);

    QLabel* Label10; // Program_Version
    QPushButton* LbButton1;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tessivor::ui
