#pragma once
#include <QColor>
#include <QDialog>
#include <QFont>

class QLabel;
class QPushButton;

namespace tessivor::ui {

// The look every window shares: background RGB(248,246,237), Verdana 8 pt.
inline QColor frameBackground() { return QColor(248, 246, 237); }
QFont frameFont();
void applyFrameLook(QWidget* window);
// The grey software code in large letters of every title panel.
void styleSoftwareCode(QLabel* label);
// Moves a top-level window to the centre of its screen.
void centerOnScreen(QWidget* window);

// A window that applies the string table to itself.
class LanguageAware {
public:
    virtual ~LanguageAware() = default;
    virtual void Set_Lang() = 0;
};

// The frame every dialog and editor shares: a title panel 69 pixels high
// with the software code and a subtitle, the window's own controls, and a
// button panel 40 pixels high at the bottom. Controls are placed at client
// coordinates; the panels follow the window's size.
class TFFrameDialog : public QDialog, public LanguageAware {
    Q_OBJECT
public:
    static constexpr int kTitleHeight = 69;
    static constexpr int kButtonPanelHeight = 40;

    explicit TFFrameDialog(QWidget* parent = nullptr);

    void setClientSize(int width, int height);
    QWidget* titlePanel() const { return P_Title; }
    QWidget* buttonPanel() const { return P_Buttons; }
    // A 110x28 button of the button panel at (left, 6).
    QPushButton* addPanelButton(const char* objectName, int left);

    void Set_Lang() override {}

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* P_Title = nullptr;
    QWidget* P_Buttons = nullptr;
};

} // namespace tessivor::ui
