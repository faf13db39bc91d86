/*
 * Builds a collapsible panel from a styled header strip (bold title and an arrow tool button)
 * above a body widget, all placed by hand rather than by a layout. A left click in the header
 * strip and a click on the chevron both go through userToggle, which flips the state and emits
 * toggledByUser; setExpanded alone changes the state without a signal. updateHeight places the
 * children and fixes the panel's own height, and runs after every change of width, body height or
 * expanded state.
 */
#include "common/CollapsiblePanel.hpp"

#include "common/Frame.hpp"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolButton>

namespace tessivor::ui {

TCollapsiblePanel::TCollapsiblePanel(QWidget* parent) : QWidget(parent) {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("Header"));
    header_->setAttribute(Qt::WA_StyledBackground);
    header_->setStyleSheet(
        QStringLiteral("#Header { background-color: rgb(236,233,220); border-bottom: 1px solid rgb(210,206,190); }"));
    header_->setCursor(Qt::PointingHandCursor);

    title_ = new QLabel(header_);
    QFont bold = frameFont();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setStyleSheet(QStringLiteral("color: rgb(110,110,110);"));

    chevron_ = new QToolButton(header_);
    chevron_->setObjectName(QStringLiteral("Chevron"));
    chevron_->setAutoRaise(true);
    chevron_->setFocusPolicy(Qt::StrongFocus);
    connect(chevron_, &QToolButton::clicked, this, [this] { userToggle(); });

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("Body"));
    // Ending the constructor here leaves the panel expanded, with an up arrow and its height
    // already fixed.
    setExpanded(true);
}

void TCollapsiblePanel::setTitle(const QString& title) {
    title_->setText(title);
    title_->adjustSize();
    // The chevron is the control that takes focus, so it carries the title as its accessible name.
    chevron_->setAccessibleName(title);
}

QString TCollapsiblePanel::title() const { return title_->text(); }

void TCollapsiblePanel::setBodyHeight(int height) {
    bodyHeight_ = height;
    updateHeight();
}

void TCollapsiblePanel::setExpanded(bool expanded) {
    expanded_ = expanded;
    chevron_->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    body_->setVisible(expanded);
    updateHeight();
}

void TCollapsiblePanel::mousePressEvent(QMouseEvent* event) {
    // Clicks below the header strip (y of 26 or more) are passed on to QWidget unhandled.
    if (event->button() == Qt::LeftButton && event->position().y() < kHeaderHeight) {
        userToggle();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TCollapsiblePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateHeight();
}

void TCollapsiblePanel::userToggle() {
    // Returning before setExpanded keeps a disabled panel in its state and sends no signal.
    if (!isEnabled()) return;
    setExpanded(!expanded_);
    emit toggledByUser(expanded_);
}

void TCollapsiblePanel::updateHeight() {
    // Before the panel has a width, 440 is used; at 440 the chevron lands at x 414, 24 by 24, one
    // pixel below the top.
    const int w = width() > 0 ? width() : 440;
    header_->setGeometry(0, 0, w, kHeaderHeight);
    title_->move(8, (kHeaderHeight - title_->sizeHint().height()) / 2);
    chevron_->setGeometry(w - kHeaderHeight, 1, kHeaderHeight - 2, kHeaderHeight - 2);
    body_->setGeometry(0, kHeaderHeight, w, bodyHeight_);
    // With a body height of 120 the panel is 146 high when expanded and 26 when collapsed; the
    // hidden body keeps its geometry.
    setFixedHeight(kHeaderHeight + (expanded_ ? bodyHeight_ : 0));
}

} // namespace tessivor::ui
