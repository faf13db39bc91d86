#pragma once
#include "app/WindowPlace.hpp"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QRect>
#include <QSize>

#include <map>
#include <string>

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
//
// Every showing places the window on its screen: at the place the user
// left it at (when places are remembered, see rememberPlacesIn), otherwise
// at its starting size (setClientSize) in the middle; moved and shrunk so
// that it lies wholly on the screen's available area, frame included. The
// minimum size shrinks with it. Hiding remembers the place when the user
// changed it.
//
// Leaving without OK: closeDiscarding() discards at once (the Cancel
// button); Escape and the close box reach reject(), which asks "Discard
// your changes?" first when isModified() says so (No keeps the window open
// with everything as it was).
class TFFrameDialog : public QDialog, public LanguageAware {
    Q_OBJECT
public:
    static constexpr int kTitleHeight = 69;
    static constexpr int kButtonPanelHeight = 40;

    explicit TFFrameDialog(QWidget* parent = nullptr);

    // The starting client size.
    void setClientSize(int width, int height);
    QSize startSize() const { return startSize_; }
    QWidget* titlePanel() const { return P_Title; }
    // Where the title's texts end, from the window's left edge.
    int titleTextRight() const;
    QWidget* buttonPanel() const { return P_Buttons; }
    // A 110x28 button of the button panel at (left, 6).
    QPushButton* addPanelButton(const char* objectName, int left);
    // The smallest client size the window's controls need; lowered to the
    // screen at each showing, so that the window always fits on it.
    void setLeastSize(const QSize& size);

    void Set_Lang() override {}

    // Where the places of the windows are remembered (by object name): the
    // settings' windowPlaces, or nothing (the default: every window opens
    // at its starting size).
    static void rememberPlacesIn(std::map<std::string, app::WindowPlace>* places);

    // Whether anything shown differs from what the window loaded; asked
    // before Escape or the close box discards it.
    virtual bool isModified() const { return false; }
    // The Cancel button: closes at once with the Cancel result, discarding
    // whatever was changed.
    void closeDiscarding();
    // Escape and the close box: ask first when something was changed.
    void reject() override;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;

protected:
    // Ends an edit still open in a control (a grid cell), so that what was
    // typed counts as changed and is saved or asked about.
    virtual void commitPendingEdits() {}
    // Closing without OK: undoes what the window did outside its file.
    virtual void discardChanges() {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeOnScreen();

    QWidget* P_Title = nullptr;
    QWidget* P_Buttons = nullptr;
    QSize startSize_;
    QSize declaredMinimum_{-1, -1};
    QRect placed_;
};

} // namespace tessivor::ui
