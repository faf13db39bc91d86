#include "common/Frame.hpp"

#include "common/Identity.hpp"
#include "common/MessageService.hpp"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

namespace tessivor::ui {

QFont frameFont() {
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(8);
    return font;
}

void applyFrameLook(QWidget* window) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, frameBackground());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(frameFont());
}

void styleSoftwareCode(QLabel* label) {
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(20);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
    label->setText(qs(std::string(SW_Code)));
    label->adjustSize();
}

void centerOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    window->move(available.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

TFFrameDialog::TFFrameDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    applyFrameLook(this);

    P_Title = new QWidget(this);
    P_Title->setObjectName(QStringLiteral("P_Title"));
    L_SW_Code = new QLabel(P_Title);
    L_SW_Code->setObjectName(QStringLiteral("L_SW_Code"));
    styleSoftwareCode(L_SW_Code);
    L_SW_Code->move(16, 8);
    L_SW_Desc = new QLabel(P_Title);
    L_SW_Desc->setObjectName(QStringLiteral("L_SW_Desc"));
    QFont bold = frameFont();
    bold.setBold(true);
    L_SW_Desc->setFont(bold);
    L_SW_Desc->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
    L_SW_Desc->move(16, 42);

    P_Buttons = new QWidget(this);
    P_Buttons->setObjectName(QStringLiteral("P_Buttons"));
}

void TFFrameDialog::setClientSize(int width, int height) { resize(width, height); }

QPushButton* TFFrameDialog::addPanelButton(const char* objectName, int left) {
    auto* button = new QPushButton(P_Buttons);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(left, 6, 110, 28);
    button->setAutoDefault(false);
    return button;
}

void TFFrameDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centerOnScreen(this);
}

void TFFrameDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    P_Title->setGeometry(0, 0, width(), kTitleHeight);
    P_Buttons->setGeometry(0, height() - kButtonPanelHeight, width(), kButtonPanelHeight);
    L_SW_Desc->adjustSize();
}

} // namespace tessivor::ui
