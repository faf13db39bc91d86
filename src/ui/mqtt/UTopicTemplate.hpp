#pragma once
#include "common/Frame.hpp"

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace tessivor::ui {

// The template window: one Template cell edited in a plain multi-line text
// box beside the list of keywords. A double-click (or Enter) on a keyword
// inserts it at the cursor. OK and Cancel close it; neither checks the text.
//
// Texts: Set_Lang (at creation) sets the label, the keyword headers and the
// buttons; the caption, the title and the keyword descriptions are set at
// every showing (FormShow), so they follow the current string table.
class TFTopicTemplate : public TFFrameDialog {
    Q_OBJECT
public:
    explicit TFTopicTemplate(QWidget* parent = nullptr);

    void Set_Lang() override;

    // True when the cell edited is a Template cell (the keywords are listed
    // only then); set by the caller before showing.
    bool TopicTemplate = false;

    // Empties the text box and puts `text` into it, line breaks included.
    void setTemplateText(const std::string& text);
    // The text of the box. Unedited, it is the text given, byte for byte;
    // edited, its line breaks are CR LF.
    std::string templateText() const;
    // The text differs from the one given.
    bool isModified() const override { return templateText() != original_; }

    QPlainTextEdit* RE_TopicTemplate;
    QLabel* L_Keywords;
    QTableWidget* ASG_Keywords;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void Laod_Keywords();
    void insertKeyword(int row);

    std::string original_;
};

} // namespace tessivor::ui
