#pragma once
#include "common/LanguageRegistry.hpp"

#include <QDialog>

class QLabel;
class QPushButton;

namespace tessivor::ui {

// The About box: the program's identity and version. Its captions are rows
// of the string table and follow a language change like every window's.
class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent = nullptr);

    void Set_Lang();

    QLabel* Label1;  // "Software Tessivor "
    QLabel* Label6;  // "Software Code : "
    QLabel* Label3;  // "Version :"
    QLabel* Label8;  // "Document Code :"
    QLabel* Label10; // Program_Version
    QPushButton* LbButton1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    LanguageRegistration langReg_{LanguageOrder::Other, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
