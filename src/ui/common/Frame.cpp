/*
 * Provides the shared look helpers and TFFrameDialog, the base of the program's dialogs. The
 * dialog creates its title and button panels in the constructor and stretches them across the
 * window in resizeEvent. A show the program triggers runs placeOnScreen, which caps the minimum
 * size to the screen and sets the geometry through app::placeWindow from a place remembered under
 * the objectName or from the start size; hideEvent writes the geometry back only when it differs
 * from what placeOnScreen set. Leaving without OK goes through reject, which asks when isModified
 * is true, and then closeDiscarding.
 */
#include "common/Frame.hpp"

#include "common/FileEditor.hpp"
#include "common/Identity.hpp"
#include "common/MessageService.hpp"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>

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
    // A window not yet on a screen uses the primary one; with no screen at all the window stays
    // where it is.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // frameGeometry includes the window frame, so the whole framed window, not only its client
    // area, is centred on the available area.
    window->move(available.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

TFFrameDialog::TFFrameDialog(QWidget* parent) : QDialog(parent) {
    // CustomizeWindowHint with only the title and close hints leaves out the minimize and maximize
    // buttons.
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

namespace {
// Returns a reference to the static pointer so that rememberPlacesIn can replace it; null means no
// place is remembered. The map is not owned here, and hideEvent writes into it.
std::map<std::string, app::WindowPlace>*& placeMemory() {
    static std::map<std::string, app::WindowPlace>* places = nullptr;
    return places;
}

app::WindowPlace toPlace(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect toRect(const app::WindowPlace& p) { return {p.left, p.top, p.width, p.height}; }

// What the window's frame adds around its client area: known once the
// window has been shown; until then the title bar's height is assumed
// where the window system draws one.
app::FrameMargins frameMargins(const QWidget* window) {
    // windowHandle can be null before the window is first shown, which gives zero margins.
    QMargins m = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    // On the offscreen platform no title bar is assumed, so the margins stay zero there.
    if (m.isNull() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        m.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    return {m.left(), m.top(), m.right(), m.bottom()};
}
} // namespace

void TFFrameDialog::rememberPlacesIn(std::map<std::string, app::WindowPlace>* places) { placeMemory() = places; }

void TFFrameDialog::setClientSize(int width, int height) {
    startSize_ = QSize(width, height);
    resize(width, height);
}

void TFFrameDialog::setLeastSize(const QSize& size) {
    declaredMinimum_ = size;
    setMinimumSize(size);
    if (isVisible()) placeOnScreen();
}

void TFFrameDialog::closeDiscarding() {
    // guarded keeps an exception from discardChanges from stopping the close: the error box is
    // shown and QDialog::reject still runs.
    guarded(this, [this] { discardChanges(); });
    QDialog::reject();
}

void TFFrameDialog::reject() {
    bool ask = false;
    // Pending edits are committed before isModified is asked, so a value still open in a cell
    // counts. If either call throws, the error is shown, ask stays false and the window closes
    // without asking.
    guarded(this, [&] {
        commitPendingEdits();
        ask = asksBeforeClosing(CloseWay::Escape, isModified());
    });
    // Answering No returns before closeDiscarding, so nothing is discarded and the window stays
    // open.
    if (ask && !MessageService::confirm(this, msg(kMsgDiscardChanges))) return;
    closeDiscarding();
}

void TFFrameDialog::placeOnScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const app::WindowPlace available = toPlace(screen->availableGeometry());
    const app::FrameMargins frame = frameMargins(this);
    // Without a setLeastSize call, the minimum in force at the first placement becomes the
    // declared one, so later placements lower from it rather than from an already-lowered minimum.
    if (declaredMinimum_.width() < 0) declaredMinimum_ = minimumSize();
    // A minimum larger than the screen would push the buttons off it.
    setMinimumSize(std::min(declaredMinimum_.width(), app::fittingWidth(available, frame)),
                   std::min(declaredMinimum_.height(), app::fittingHeight(available, frame)));
    std::optional<app::WindowPlace> remembered;
    if (std::map<std::string, app::WindowPlace>* places = placeMemory()) {
        // Windows with the same objectName share one remembered place.
        const auto it = places->find(utf8(objectName()));
        if (it != places->end()) remembered = it->second;
    }
    // Without setClientSize, the current size serves as the start size.
    const QSize start = startSize_.isValid() ? startSize_ : size();
    setGeometry(toRect(app::placeWindow(remembered, start.width(), start.height(), available, frame)));
    // Recording the placed geometry lets hideEvent tell whether the user moved or resized the
    // window.
    placed_ = geometry();
}

QPushButton* TFFrameDialog::addPanelButton(const char* objectName, int left) {
    auto* button = new QPushButton(P_Buttons);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(left, 6, 110, 28);
    // With autoDefault off, a panel button does not become the dialog's default button when it
    // takes focus.
    button->setAutoDefault(false);
    return button;
}

void TFFrameDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; only
    // shows the program triggers place the window again.
    if (!event->spontaneous()) placeOnScreen();
}

void TFFrameDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A place the user chose (moved or resized) is kept for the next time.
    if (event->spontaneous() || placed_.isNull() || geometry() == placed_) return;
    if (std::map<std::string, app::WindowPlace>* places = placeMemory())
        (*places)[utf8(objectName())] = toPlace(geometry());
}

int TFFrameDialog::titleTextRight() const {
    // Size hints follow the current texts, so the result is right even before the labels were
    // resized.
    return std::max(L_SW_Code->x() + L_SW_Code->sizeHint().width(), L_SW_Desc->x() + L_SW_Desc->sizeHint().width());
}

void TFFrameDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    P_Title->setGeometry(0, 0, width(), kTitleHeight);
    P_Buttons->setGeometry(0, height() - kButtonPanelHeight, width(), kButtonPanelHeight);
    // The subtitle's width is refitted to its current text at each resize.
    L_SW_Desc->adjustSize();
}

} // namespace tessivor::ui
