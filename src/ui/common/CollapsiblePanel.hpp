#pragma once
#include <QWidget>

class QLabel;
class QToolButton;

namespace tessivor::ui {

// A panel of a vertical column: a header with the bold title and an
// expand / collapse chevron, above a body whose controls the owner places
// at fixed positions. A disabled panel can be neither expanded nor edited.
// The panel is as high as its header, plus its body's height when expanded.
class TCollapsiblePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 26;

    explicit TCollapsiblePanel(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // The widget the owner places the panel's controls on.
    QWidget* body() const { return body_; }
    void setBodyHeight(int height);
    int bodyHeight() const { return bodyHeight_; }

    bool isExpanded() const { return expanded_; }
    // Expands or collapses without telling the owner (no signal).
    void setExpanded(bool expanded);
    // The chevron of the header, which takes the keyboard focus.
    QToolButton* chevron() const { return chevron_; }

signals:
    // The user expanded or collapsed the panel by its header.
    void toggledByUser(bool expanded);

protected:
    void mousePressEvent(class QMouseEvent* event) override;
    void resizeEvent(class QResizeEvent* event) override;

private:
    void userToggle();
    void updateHeight();

    QWidget* header_;
    QLabel* title_;
    QToolButton* chevron_;
    QWidget* body_;
    int bodyHeight_ = 0;
    bool expanded_ = true;
};

} // namespace tessivor::ui
