/*
 * Builds the communication-parameter window from the params tables, keeps each widget in step with
 * `editor_.values`, and places rows and panels as the core layout says. The constructor creates
 * every panel and control through buildPanels and makeControl, translates them in Set_Lang, then
 * lays them out. Each non-spontaneous show reloads the file in FormShow and copies the values into
 * the widgets. User edits pass through BoxValidator, then a change handler writes the editor's
 * value and may re-run Move_GroupBoxs. The `filling_` flag is the shared state that ties this
 * together: while it is set, handlers write nothing back and validators let any text through, so
 * every fill from code must set it first.
 */
#include "params/UParGen.hpp"

#include "common/CollapsiblePanel.hpp"
#include "common/MessageService.hpp"
#include "common/ProblemList.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/BrokerCheck.hpp"
#include "mqtt/UBrokerCheck.hpp"
#include "params/Certificates.hpp"
#include "params/ParGen.hpp"
#include "params/ParGenWindow.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

namespace tessivor::ui {

namespace {

namespace fs = std::filesystem;
using params::Encoding;

// Pixel sizes of the input column. An octet box is 45 wide and the next one starts 61 further on,
// which leaves a 16-pixel gap where placeRow centres the full-stop label.
constexpr int kInputWidth = 240;
constexpr int kOctetWidth = 45;
constexpr int kOctetPitch = 61;
constexpr int kButtonWidth = 31;
constexpr int kToggleWidth = 24;
// Dynamic property that makeControl sets on octet boxes; placeRow and eventFilter read it to tell
// them apart from other line edits.
constexpr char kOctetProperty[] = "octetBox";

// The typing limits of a box (see params::editBoxText), applied to what the
// user types; texts the window puts in itself pass unchanged.
//
// An octet box hands an edit that brings in a full stop to `address`
// instead: the full stop is never typed, so the text was pasted or dropped
// (the context menu's Paste, a middle click, a drag) and is taken as an
// address.
class BoxValidator : public QValidator {
public:
    using AddressEdit = std::function<void(const QString&)>;
    // The validator is parented to its box. `filling` is held by reference, so each validate call
    // sees the dialog's flag as it is at that moment.
    BoxValidator(std::string control, QLineEdit* box, const bool& filling, AddressEdit address = {})
        : QValidator(box), control_(std::move(control)), filling_(filling), address_(std::move(address)) {
        // `before_` follows every text change, including those made by code, so validate always
        // compares against what the box last held.
        before_ = box->text();
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
        // The selection length is kept because, by the time validate runs, the edit has already
        // replaced the selection; inserted needs it to work out how much was put in.
        connect(box, &QLineEdit::selectionChanged, this, [this, box] { selected_ = box->selectedText().size(); });
    }
    // Returns Invalid to leave the box unchanged, or Acceptable, possibly after rewriting `input`
    // to the form that editBoxText returns.
    State validate(QString& input, int& pos) const override {
        if (filling_ || input == before_) return Acceptable;
        if (address_ && input.count(QLatin1Char('.')) > before_.count(QLatin1Char('.'))) {
            address_(inserted(input, pos));
            return Invalid;
        }
        const std::optional<std::string> taken = params::editBoxText(control_, utf8(before_), utf8(input));
        if (!taken) return Invalid;
        const QString text = qs(*taken);
        if (text != input) {
            input = text;
            // The cursor is clamped to the rewritten text. For example, with input "1234", pos 4
            // and a returned text of "123", pos becomes 3.
            pos = std::min<int>(pos, static_cast<int>(input.size()));
        }
        return Acceptable;
    }

private:
    // What the edit put in: it replaced the selection and ends at the
    // cursor; failing that, the text between the common beginning and end.
    QString inserted(const QString& after, int cursor) const {
        const qsizetype length = after.size() - before_.size() + selected_;
        if (length > 0 && length <= cursor && cursor <= after.size()) return after.mid(cursor - length, length);
        // In the fallback, the common beginning and the common end are stripped. The end loop is
        // bounded by `shorter - prefix` so the two never overlap.
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(before_.size(), after.size());
        while (prefix < shorter && before_[prefix] == after[prefix]) ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && before_[before_.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        return after.mid(prefix, after.size() - prefix - suffix);
    }

    std::string control_;
    // A reference to the dialog's `filling_` member, which is read at each validate.
    const bool& filling_;
    AddressEdit address_;
    // The text the box last held, as reported by textChanged.
    QString before_;
    qsizetype selected_ = 0; // length of the box's selection
};

// True if the name appears in any octet chain, found by a linear search over all the chains.
bool isOctetBox(const std::string& name) {
    for (const auto& chain : params::octetChains())
        if (std::find(chain.begin(), chain.end(), name) != chain.end()) return true;
    return false;
}

// An eye; struck through while the password is shown (pressing hides it).
QIcon eyeIcon(bool struck) {
    // A 32-pixel transparent square. The lid is two quadratic curves joining (3,16) and (29,16),
    // the pupil is a filled circle of radius 4.5, and the strike is a diagonal line.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(80, 80, 80);
    p.setPen(QPen(grey, 2.4));
    QPainterPath lid;
    lid.moveTo(3, 16);
    lid.quadTo(16, 2, 29, 16);
    lid.quadTo(16, 30, 3, 16);
    p.drawPath(lid);
    p.setBrush(grey);
    p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    if (struck) p.drawLine(QPointF(6, 27), QPointF(26, 5));
    return QIcon(pixmap);
}

QIcon passwordIcon(bool shown) {
    // QIcon::fromTheme uses the platform theme's icon when there is one and the drawn eye
    // otherwise.
    return QIcon::fromTheme(shown ? QStringLiteral("view-conceal") : QStringLiteral("view-reveal"), eyeIcon(shown));
}

} // namespace

// `filling_` stays set while the controls are built and translated, so that filling the lists in
// Set_Lang writes nothing back through the change handlers.
TFParGen::TFParGen(AppContext& ctx, QWidget* parent) : TFFrameDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TFParGen"));
    editor_.namesDisablingSetting = true;
    filling_ = true;
    CPG = new QScrollArea(this);
    CPG->setObjectName(QStringLiteral("CPG"));
    CPG->setFrameShape(QFrame::NoFrame);
    CPG->setWidgetResizable(true);
    CPG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar is always shown so the column's width never changes, and one single step
    // scrolls exactly one row pitch.
    CPG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CPG->verticalScrollBar()->setSingleStep(kRowPitch);
    CPG->verticalScrollBar()->setTracking(true);
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("Column"));
    applyFrameLook(column_);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(4, 4, 4, 4);
    columnLayout_->setSpacing(4);
    buildPanels();
    // The stretch after the panels keeps them packed at the top when panels collapse.
    columnLayout_->addStretch(1);
    CPG->setWidget(column_);

    // Show all problems at the left of the band, before OK in tab order.
    Btn_Show_Problems = new TProblemsButton(
        this, [this] { return editor_.problems(); }, [this](const Refusal& refusal) { showRefused(refusal); },
        buttonPanel());
    // OK and Cancel are right-aligned 116 pixels apart: OK at x 228 and Cancel at x 344 in the
    // 460-wide client.
    Btn_OK = addPanelButton("Btn_OK", kClientWidth - 2 * 116);
    Btn_Cancel = addPanelButton("Btn_Cancel", kClientWidth - 116);
    // With OK not the default button, pressing Enter in a box does not save.
    Btn_OK->setDefault(false);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFFrameDialog::closeDiscarding);

    // Wheel turns anywhere over the column scroll it; full stops and focus
    // in the octet boxes move along their chains.
    CPG->viewport()->installEventFilter(this);
    column_->installEventFilter(this);
    for (QWidget* w : column_->findChildren<QWidget*>()) w->installEventFilter(this);

    setClientSize(kClientWidth, kClientHeight);
    // The width is fixed at 460. The height may shrink to the title band, the button band and 120
    // pixels of column.
    setMinimumWidth(kClientWidth);
    setMaximumWidth(kClientWidth);
    setMinimumHeight(TFFrameDialog::kTitleHeight + TFFrameDialog::kButtonPanelHeight + 120);

    // The file dialog starts in the Certificates folder of the project open
    // when the window is made.
    if (ctx_.project.isOpen()) certificateStartDir_ = qs(params::certificatesFolder(ctx_.project.Project_Dir).string());

    // Set_Lang skips the layout while `filling_` is set, so the layout runs here, after the flag
    // is cleared.
    Set_Lang();
    filling_ = false;
    Move_GroupBoxs();
}

TFParGen::~TFParGen() = default;

// Each panel is stored at its enum index. Its rows' controls are registered in `controls_` by
// name; a repeated name would replace the earlier pointer.
void TFParGen::buildPanels() {
    for (const params::PanelInfo& info : params::panelInfos()) {
        auto* panel = new TCollapsiblePanel(column_);
        panel->setObjectName(QString::fromLatin1(info.name));
        panels_[static_cast<std::size_t>(info.panel)] = panel;
        columnLayout_->addWidget(panel);
        const std::size_t index = static_cast<std::size_t>(info.panel);
        const std::string name = info.name;
        // `index` and `name` are copied into the lambda because `info` belongs to the loop. A user
        // toggle is recorded in `expansion_`, and expanding a layout-changing panel re-runs the
        // layout.
        connect(panel, &TCollapsiblePanel::toggledByUser, this, [this, index, name](bool expanded) {
            expansion_[index] = expanded;
            if (expanded && params::changesLayout(name)) Move_GroupBoxs();
        });
        for (const params::Row& row : params::panelRows(info.panel))
            for (const std::string& c : row.controls) controls_[c] = makeControl(c, row.id, panel->body());
        // The panel's buttons follow its inputs, in the layout and for Tab.
        for (const params::PanelButton& b : params::panelButtons()) {
            if (b.panel != info.panel) continue;
            auto* button = new QPushButton(panel->body());
            button->setObjectName(QString::fromLatin1(b.name));
            button->setAutoDefault(false);
            button->setFocusPolicy(Qt::StrongFocus);
            controls_[b.name] = button;
        }
    }
    // The cast yields null when no such control exists, so the connection is then simply skipped.
    if (auto* test = qobject_cast<QPushButton*>(control("Btn_MQTT_Test_Connection")))
        connect(test, &QPushButton::clicked, this, [this] { Btn_MQTT_Test_ConnectionClick(); });
}

// The name's prefix picks the widget: "L_" makes a label, "Btn_" makes a "..." button, and
// anything else follows the element's encoding. An encoding not handled by the switch returns
// nullptr.
QWidget* TFParGen::makeControl(const std::string& name, const std::string& rowId, QWidget* body) {
    const QString objectName = qs(name);
    if (name.starts_with("L_")) {
        auto* label = new QLabel(body);
        label->setObjectName(objectName);
        if (name == "L_WiFi2_IP1" || name == "L_WiFi2_IP2") {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        if (name.ends_with("_Note")) { // which interface the panel's addresses set
            QFont italic = label->font();
            italic.setItalic(true);
            label->setFont(italic);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, QColor(90, 90, 90));
            label->setPalette(palette);
        }
        return label;
    }
    if (name.starts_with("Btn_")) {
        auto* button = new QPushButton(QStringLiteral("..."), body);
        button->setObjectName(objectName);
        button->setAutoDefault(false);
        // A "..." button is wired to each certificate entry whose button name matches, passing the
        // box that entry names.
        for (const params::CertificateButton& b : params::kCertificateButtons)
            if (name == b.button) {
                const std::string box = b.box;
                connect(button, &QPushButton::clicked, this, [this, box] { Btn_OnCertificate(box); });
            }
        return button;
    }
    const params::Element& e = params::element(name);
    switch (e.encoding) {
    case Encoding::Text: {
        auto* box = new QLineEdit(body);
        box->setObjectName(objectName);
        BoxValidator::AddressEdit address;
        // Only octet boxes get the address handler. Giving the box as the timer's context drops
        // the deferred paste if the box is destroyed first.
        if (isOctetBox(name))
            address = [this, box](const QString& text) {
                // After the edit has been refused, outside the validator.
                QTimer::singleShot(0, box, [this, box, text] { pasteAddress(box, text); });
            };
        box->setValidator(new BoxValidator(name, box, filling_, std::move(address)));
        // textChanged also fires for text set by code, so the `filling_` guard keeps fills from
        // writing back and relaying out.
        connect(box, &QLineEdit::textChanged, this, [this, name](const QString& text) {
            if (filling_) return;
            editor_.values.setText(name, utf8(text));
            valueChanged(name);
        });
        if (isOctetBox(name)) {
            box->setProperty(kOctetProperty, true);
            // Every octet box whose name does not end in '4' gets a dot after it, giving three
            // dots for four boxes. The dots are kept in row order for placeRow to count.
            if (!name.ends_with('4')) {
                auto* dot = new QLabel(QStringLiteral("."), body);
                dot->setObjectName(objectName + QStringLiteral("_Dot"));
                rowExtras_[rowId].push_back(dot);
            }
        }
        // A password box starts masked, and its toggle is stored as a row extra so placeRow puts
        // it at the end of the box.
        if (params::isPasswordBox(name)) {
            box->setEchoMode(QLineEdit::Password);
            auto* toggle = new QToolButton(body);
            toggle->setObjectName(objectName + QStringLiteral("_Show"));
            toggle->setCheckable(true);
            toggle->setAutoRaise(true);
            toggle->setFocusPolicy(Qt::StrongFocus);
            connect(toggle, &QToolButton::toggled, this, [this, name](bool shown) { setPasswordShown(name, shown); });
            rowExtras_[rowId].push_back(toggle);
        }
        return box;
    }
    case Encoding::Flag:
    case Encoding::NumericFlag: {
        auto* check = new QCheckBox(body);
        check->setObjectName(objectName);
        connect(check, &QCheckBox::toggled, this, [this, name](bool checked) {
            if (filling_) return;
            editor_.values.setChecked(name, checked);
            valueChanged(name);
        });
        return check;
    }
    case Encoding::Index:
    case Encoding::ItemText: {
        auto* list = new QComboBox(body);
        list->setObjectName(objectName);
        list->setFocusPolicy(Qt::StrongFocus);
        // Lists of fixed items get them now; the translated ones in Set_Lang.
        if (e.firstItemRow == 0)
            for (std::string_view item : e.items) list->addItem(qs(std::string(item)));
        connect(list, &QComboBox::currentIndexChanged, this, [this, name](int index) {
            // clear() reports index -1, which is ignored like fills from code.
            if (filling_ || index < 0) return;
            editor_.values.setIndex(name, index);
            valueChanged(name);
        });
        return list;
    }
    }
    return nullptr;
}

// The `std::less<>` comparator allows a lookup by string_view without building a string. Unknown
// names give nullptr.
QWidget* TFParGen::control(std::string_view name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

// The dialog is created lazily and picks existing files only. Set_Lang refreshes its filter once
// it exists.
QFileDialog* TFParGen::OD_Certificate() {
    if (!certificateDialog_) {
        certificateDialog_ = new QFileDialog(this);
        certificateDialog_->setObjectName(QStringLiteral("OD_Certificate"));
        certificateDialog_->setFileMode(QFileDialog::ExistingFile);
        certificateDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        certificateDialog_->setNameFilter(msg(6205));
        if (!certificateStartDir_.isEmpty()) certificateDialog_->setDirectory(certificateStartDir_);
    }
    return certificateDialog_;
}

// This runs from the constructor and again through `langReg_` on each language change.
// `wasFilling` restores whatever state the caller had.
void TFParGen::Set_Lang() {
    const bool wasFilling = filling_;
    setWindowTitle(msg(400));
    L_SW_Desc->setText(msg(401));
    L_SW_Desc->adjustSize();
    Btn_OK->setText(msg(402));
    Btn_OK->setToolTip(msg(404));
    Btn_Cancel->setText(msg(403));
    Btn_Cancel->setToolTip(msg(405));
    Btn_Show_Problems->Set_Lang();
    // As wide as its text needs, never into OK.
    Btn_Show_Problems->setGeometry(6, 6, std::clamp(Btn_Show_Problems->sizeHint().width(), 110, Btn_OK->x() - 12), 28);
    for (const params::PanelInfo& info : params::panelInfos())
        panel(info.panel)->setTitle(qs(params::panelTitle(info.panel)));
    if (certificateDialog_) certificateDialog_->setNameFilter(msg(6205));

    // A caption goes only to labels and check boxes. An empty hint leaves the tool tip that was
    // already there.
    for (const params::ControlTexts& t : params::parGenControlTexts()) {
        QWidget* w = control(t.control);
        if (t.captionRow) {
            if (auto* label = qobject_cast<QLabel*>(w)) {
                label->setText(msg(t.captionRow));
                label->adjustSize();
            } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
                check->setText(msg(t.captionRow));
            }
        }
        if (const QString hint = qs(params::controlHint(t)); !hint.isEmpty()) {
            w->setToolTip(hint);
            w->setAccessibleDescription(hint);
        }
    }

    // The lists whose items are texts of the table: refilled. The Wi-Fi
    // lists, whose items are rows of the original table, go back to their
    // first item; the lists whose items were added to the table keep their
    // choice (their values never depend on the language).
    filling_ = true;
    for (const params::Element& e : params::parGenElements()) {
        if (e.firstItemRow == 0) continue;
        auto* list = qobject_cast<QComboBox*>(control(e.control));
        // Lists at or after the extra rows keep their stored index; the others fall back to 0.
        const int kept = e.firstItemRow >= lang::kExtraRowsFirst ? editor_.values.index(e.control) : 0;
        list->clear();
        for (std::size_t i = 0; i < e.items.size(); ++i) list->addItem(msg(e.firstItemRow + static_cast<int>(i)));
        list->setCurrentIndex(kept);
        // The value is written directly because `filling_` silences the list's change handler.
        editor_.values.setIndex(e.control, kept);
    }
    filling_ = wasFilling;

    // Every input is named after the caption that leads its row (the label
    // is its buddy) and described by its hint.
    for (const params::PanelInfo& info : params::panelInfos())
        for (const params::Row& row : params::panelRows(info.panel)) {
            // A row's first control leads it and supplies the caption. A button takes the hint of
            // the control before it, and the first non-button input becomes the label's buddy.
            QWidget* lead = control(row.id);
            QString caption;
            if (auto* label = qobject_cast<QLabel*>(lead)) caption = label->text();
            if (auto* check = qobject_cast<QCheckBox*>(lead)) caption = check->text();
            bool buddySet = false;
            for (std::size_t i = 1; i < row.controls.size(); ++i) {
                QWidget* input = control(row.controls[i]);
                input->setAccessibleName(caption);
                if (row.controls[i].starts_with("Btn_")) {
                    const std::string box = row.controls[i - 1];
                    if (auto t = params::controlTexts(box)) input->setToolTip(qs(params::controlHint(*t)));
                } else if (!buddySet) {
                    if (auto* label = qobject_cast<QLabel*>(lead)) label->setBuddy(input);
                    buddySet = true;
                }
            }
        }
    // The panels' buttons are named by their captions.
    for (const params::PanelButton& b : params::panelButtons()) {
        auto* button = qobject_cast<QPushButton*>(control(b.name));
        button->setText(msg(b.captionRow));
        button->setAccessibleName(msg(b.captionRow));
        button->setToolTip(msg(b.hintRow));
        button->setAccessibleDescription(msg(b.hintRow));
    }
    // This runs after the accessible names are set, so each toggle's description picks up its
    // box's new name while the box's shown or masked state stays as it is.
    for (const auto& [name, widget] : controls_)
        if (params::isPasswordBox(name)) {
            auto* box = qobject_cast<QLineEdit*>(widget);
            setPasswordShown(name, box->echoMode() == QLineEdit::Normal);
        }
    if (!filling_) Move_GroupBoxs();
}

// The QSignalBlocker keeps setChecked from emitting toggled and calling this function again.
void TFParGen::setPasswordShown(const std::string& box, bool shown) {
    auto* edit = qobject_cast<QLineEdit*>(control(box));
    auto* toggle = findChild<QToolButton*>(qs(box) + QStringLiteral("_Show"));
    edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    const QSignalBlocker block(toggle);
    toggle->setChecked(shown);
    toggle->setIcon(passwordIcon(shown));
    toggle->setToolTip(msg(shown ? 407 : 406));
    toggle->setAccessibleName(msg(shown ? 407 : 406));
    toggle->setAccessibleDescription(edit->accessibleName());
}

// `editor_.values` is indexed in the same order as `parGenElements`. std::get throws if the stored
// alternative does not match the widget kind: a string for line edits, a bool for check boxes, an
// int for lists. Callers set `filling_` first.
void TFParGen::fillControls() {
    const auto elements = params::parGenElements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        QWidget* w = control(elements[i].control);
        const params::Value& v = editor_.values.at(i);
        if (auto* box = qobject_cast<QLineEdit*>(w))
            box->setText(qs(std::get<std::string>(v)));
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            check->setChecked(std::get<bool>(v));
        else if (auto* list = qobject_cast<QComboBox*>(w))
            list->setCurrentIndex(std::get<int>(v));
    }
}

void TFParGen::FormShow() {
    guarded(this, [this] {
        filling_ = true;
        // `filling_` stays set through the load and the fill so that none of the setters writes
        // back.
        const LoadResult load = params::openParGen(editor_, ctx_.project.File_ParGen);
        // The passwords are masked again at every opening.
        for (const auto& [name, widget] : controls_)
            if (params::isPasswordBox(name)) setPasswordShown(name, false);
        fillControls();
        filling_ = false;
        Move_GroupBoxs();
        // Each opening starts scrolled to the top.
        CPG->verticalScrollBar()->setValue(0);
        // What the load has to report is shown over the opened window.
        QString report;
        bool failed = false;
        if (!load) {
            report = qs(load.message);
            failed = true;
        } else {
            // Each replaced value adds a line ending in ".\n"; trimmed() later drops the final
            // line break.
            for (const ReplacedValue& r : load.replaced) report += qs(params::replacedValueText(r)) + ".\n";
        }
        if (!report.isEmpty())
            QTimer::singleShot(0, this, [this, report, failed] {
                if (failed)
                    MessageService::error(this, report);
                else
                    MessageService::warning(this, report.trimmed());
            });
    });
}

void TFParGen::valueChanged(const std::string& control) {
    // Only controls that the params tables mark as layout-changing trigger a relayout.
    if (params::changesLayout(control)) Move_GroupBoxs();
}

void TFParGen::Move_GroupBoxs() {
    // The core computes the layout from the values and the expansion states. The states it returns
    // are written back to `expansion_`, so the layout can override the user's choice.
    layout_ = params::Move_GroupBoxs(editor_.values, expansion_);
    for (const params::PanelInfo& info : params::panelInfos()) {
        const auto i = static_cast<std::size_t>(info.panel);
        const params::PanelState& state = layout_.panels[i];
        for (const params::Row& row : params::panelRows(info.panel)) placeRow(row, state.lineOf(row.id));
        for (const params::PanelButton& b : params::panelButtons())
            if (b.panel == info.panel) placeButton(b.name, state.lineOf(b.name));
        const int lines = state.lineCount();
        // For n lines, the bottom is 8 + (n - 1) × 28 + 22. With 3 lines that is 86, giving a body
        // of 98; with no lines the body is just the 12-pixel margin.
        const int bottom = lines > 0 ? kFirstRowTop + (lines - 1) * kRowPitch + kInputHeight : 0;
        TCollapsiblePanel* panel = panels_[i];
        panel->setBodyHeight(bottom + kPanelMargin);
        panel->setEnabled(state.enabled);
        panel->setExpanded(state.expanded);
        expansion_[i] = state.expanded;
    }
    for (const auto& [name, caption] : layout_.captions)
        if (auto* label = qobject_cast<QLabel*>(control(name))) {
            label->setText(qs(caption));
            label->adjustSize();
            // A note is read in full in its tool tip should it not fit.
            if (name.ends_with("_Note")) label->setToolTip(qs(caption));
        }
}

void TFParGen::placeRow(const params::Row& row, std::optional<int> shownAt) {
    const int top = kFirstRowTop + shownAt.value_or(0) * kRowPitch;
    const bool shown = shownAt.has_value();
    const bool hasButton = std::any_of(row.controls.begin(), row.controls.end(),
                                       [](const std::string& c) { return c.starts_with("Btn_"); });
    int octet = 0;
    for (std::size_t i = 0; i < row.controls.size(); ++i) {
        const std::string& name = row.controls[i];
        QWidget* w = control(name);
        const params::ControlState& state = layout_.control(name);
        w->setVisible(shown && state.visible);
        w->setEnabled(state.enabled);
        if (!shown) continue;
        if (i == 0) {
            if (qobject_cast<QLabel*>(w)) {
                // The label is moved down 3 pixels to line its text up with the 22-pixel inputs.
                w->move(kLabelLeft, top + 3);
            } else {
                // A leading check box ends 4 pixels before the input column, or spans to x 420
                // (406 wide) when it is alone in its row.
                const int width = row.controls.size() > 1 ? kInputLeft - kLabelLeft - 4 : 420 - kLabelLeft;
                w->setGeometry(kLabelLeft, top, width, kInputHeight);
            }
        } else if (w->property(kOctetProperty).toBool()) {
            // The octet boxes are placed by their own counter at x 191, 252, 313 and 374.
            w->setGeometry(kInputLeft + octet * kOctetPitch, top, kOctetWidth, kInputHeight);
            ++octet;
        } else if (name.starts_with("Btn_")) {
            // The "..." button ends flush with the column's right edge at x 431, starting at x
            // 400.
            w->setGeometry(kInputLeft + kInputWidth - kButtonWidth, top, kButtonWidth, kInputHeight);
        } else {
            // A plain input is 240 wide. It loses 35 pixels when the row has a button and 26 when
            // it is a password box, which makes room for the toggle.
            int width = kInputWidth;
            if (hasButton) width -= kButtonWidth + 4;
            if (params::isPasswordBox(name)) width -= kToggleWidth + 2;
            w->setGeometry(kInputLeft, top, width, kInputHeight);
        }
    }
    const auto extras = rowExtras_.find(row.id);
    if (extras == rowExtras_.end()) return;
    int dot = 0;
    for (QWidget* extra : extras->second) {
        extra->setVisible(shown);
        if (!shown) continue;
        if (qobject_cast<QLabel*>(extra)) {
            extra->adjustSize();
            // The dot is centred in the gap. For dot 0 and a 4-pixel label: 191 + 45 + (16 - 4) /
            // 2 = 242.
            extra->move(kInputLeft + dot * kOctetPitch + kOctetWidth + (kOctetPitch - kOctetWidth - extra->width()) / 2,
                        top + 3);
            ++dot;
        } else { // the show / hide button beside its password box
            extra->setGeometry(kInputLeft + kInputWidth - kToggleWidth, top, kToggleWidth, kInputHeight);
            // The toggle is enabled exactly when the row's last control, its password box, is
            // enabled.
            extra->setEnabled(layout_.control(row.controls.back()).enabled);
        }
    }
}

void TFParGen::placeButton(const std::string& name, std::optional<int> shownAt) {
    QWidget* button = control(name);
    button->setVisible(shownAt.has_value());
    if (!shownAt) return;
    // In the inputs' column, as wide as a box.
    button->setGeometry(kInputLeft, kFirstRowTop + *shownAt * kRowPitch, kInputWidth, kInputHeight);
}

// editor_.ok checks and saves the values. Its dialogs reveal a refused box before showing its
// message, and the window closes only after a save.
void TFParGen::Btn_OKClick() {
    guarded(this, [this] {
        // The refused box is brought into view before its message.
        UiDialogs dialogs(this, [this](const Refusal& refusal) { showRefused(refusal); });
        const OkResult result = editor_.ok(ctx_.project.File_ParGen, dialogs);
        if (!result.saved) return;
        if (result.backup) MessageService::information(this, qs(editor_.backupKeptMessage(*result.backup)));
        accept();
    });
}

void TFParGen::showRefused(const Refusal& refusal) {
    if (const auto refused = params::refusedControl(refusal)) reveal(*refused);
}

void TFParGen::reveal(const std::string& name) {
    // Nothing happens when the name has no panel or no widget.
    const auto p = params::panelOf(name);
    QWidget* w = control(name);
    if (!p || !w) return;
    // The refused value is shown even in a panel the device type disables,
    // so the user sees what to fix; a disabled box does not take the focus.
    const auto i = static_cast<std::size_t>(*p);
    panels_[i]->setExpanded(true);
    expansion_[i] = true;
    // The layout is activated and the column resized so that the expanded panel's geometry is
    // current before ensureWidgetVisible computes the scroll position, with margins of 40 and 60.
    columnLayout_->activate();
    column_->adjustSize();
    CPG->ensureWidgetVisible(w, 40, 60);
    if (w->isVisible() && w->isEnabled()) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto* box = qobject_cast<QLineEdit*>(w)) box->selectAll();
    }
}

void TFParGen::Btn_OnCertificate(const std::string& box) {
    guarded(this, [this, &box] {
        const fs::path projectDir = ctx_.project.Project_Dir;
        // The folder is created before the dialog opens, so it exists when the dialog starts in
        // it.
        params::ensureCertificatesFolder(projectDir);
        QFileDialog* dialog = OD_Certificate();
        if (dialog->exec() != QDialog::Accepted) return;
        const QStringList files = dialog->selectedFiles();
        if (files.isEmpty()) return;
        UiDialogs dialogs(this);
        // Only the first selected file is used. On a successful import, the returned name is put
        // in the box, and its textChanged handler records the value.
        const auto name = editor_.importCertificate(projectDir, box, fs::path(utf8(files.front())), dialogs);
        if (name) qobject_cast<QLineEdit*>(control(box))->setText(qs(*name));
    });
}

TFBrokerCheck* TFParGen::brokerCheck() {
    // Created on first use as the dialog's child and reused after that.
    if (!brokerCheck_) brokerCheck_ = new TFBrokerCheck(this);
    return brokerCheck_;
}

void TFParGen::Btn_MQTT_Test_ConnectionClick() {
    guarded(this, [this] {
        // The values shown in the window, not the saved file; the topics
        // are the project's saved ones.
        mqtt::ConnectionSettings settings = mqtt::connectionSettings(editor_.values);
        const fs::path projectDir = ctx_.project.Project_Dir;
        // The project's saved topics are added to settings taken from the unsaved values in the
        // window.
        mqtt::addProjectTopics(projectDir, settings);
        brokerCheck()->start(std::move(settings), params::certificatesFolder(projectDir));
    });
}

void TFParGen::showEvent(QShowEvent* event) {
    // Only shows the application asks for reload the file. Spontaneous ones from the window
    // system, such as restoring a minimized window, keep the current edits.
    if (!event->spontaneous()) FormShow();
    TFFrameDialog::showEvent(event);
}

void TFParGen::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    // The scroll area fills the space between the title band and the button band.
    CPG->setGeometry(0, kTitleHeight, width(), height() - kTitleHeight - kButtonPanelHeight);
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // Every wheel event reaching a filtered widget is consumed and scrolls the column, so no box
    // or list inside it takes the wheel.
    case QEvent::Wheel: FormMouseWheel(static_cast<QWheelEvent*>(event)); return true;
    case QEvent::KeyPress:
        if (watched->property(kOctetProperty).toBool()) {
            auto* key = static_cast<QKeyEvent*>(event);
            // fullStop always consumes the key, so a typed full stop never reaches an octet box.
            if (key->text() == QStringLiteral(".")) return fullStop(static_cast<QWidget*>(watched));
            // Ctrl+V, Shift+Insert: an address is spread over the row's boxes.
            if (key->matches(QKeySequence::Paste))
                return pasteAddress(static_cast<QLineEdit*>(watched), QGuiApplication::clipboard()->text());
        }
        break;
    case QEvent::FocusIn:
        // Entering an octet box selects its text, so the next digits replace it.
        // A click places the cursor after the focus arrives: select after it,
        // unless a key was typed meanwhile (selecting then would have the
        // next key replace what was just typed).
        if (auto* box = qobject_cast<QLineEdit*>(watched); box && box->property(kOctetProperty).toBool()) {
            // With mouse focus the selection is deferred. If the text changed or the focus left in
            // the meantime, nothing is selected.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
                const QString before = box->text();
                QTimer::singleShot(0, box, [box, before] {
                    if (box->hasFocus() && box->text() == before) box->selectAll();
                });
            } else {
                box->selectAll();
            }
        }
        break;
    default: break;
    }
    return TFFrameDialog::eventFilter(watched, event);
}

// Returns false when the text has no full stop. A refused address shows its message and is
// consumed.
bool TFParGen::pasteAddress(QLineEdit* box, const QString& text) {
    const std::string name = utf8(box->objectName());
    const auto paste = params::pasteIntoOctetBox(name, utf8(text));
    if (!paste) return false; // no full stop: pasted into the box as it stands
    if (paste->refusal) {
        MessageService::error(this, qs(paste->refusal->text));
        return true;
    }
    // The four boxes are filled with `filling_` set, so their validators and handlers let the
    // octets through unchanged. The values are written directly, and each box's layout effect then
    // runs once the flag is cleared.
    filling_ = true;
    for (std::size_t i = 0; i < 4; ++i) {
        editor_.values.setText(paste->boxes[i], paste->octets[i]);
        qobject_cast<QLineEdit*>(control(paste->boxes[i]))->setText(qs(paste->octets[i]));
    }
    filling_ = false;
    for (const std::string& b : paste->boxes) valueChanged(b);
    // As after typing the address: the cursor behind its last octet.
    auto* last = qobject_cast<QLineEdit*>(control(paste->boxes[3]));
    // The focus moves to the fourth box with no selection and the cursor at the end.
    last->setFocus(Qt::OtherFocusReason);
    last->deselect();
    last->end(false);
    return true;
}

bool TFParGen::fullStop(QWidget* box) {
    // The full stop is never typed; it moves to the next box of the chain
    // when that box can take the focus.
    if (const auto next = params::nextOctetBox(utf8(box->objectName()))) {
        QWidget* target = control(*next);
        if (target && target->isVisible() && target->isEnabled()) target->setFocus(Qt::TabFocusReason);
    }
    return true;
}

void TFParGen::FormMouseWheel(QWheelEvent* event) {
    event->accept();
    // Wheel deltas are accumulated; 120 units make one notch. Three high-resolution events of 40
    // give one notch with nothing left over, while -50 gives none (division truncates) and is kept
    // for later.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    const int lines = QApplication::wheelScrollLines();
    if (lines < 1 || notches == 0) return;
    QScrollBar* bar = CPG->verticalScrollBar();
    // A positive delta, from rolling away from the user, scrolls up. Each notch triggers as many
    // single steps as the system's wheel-lines setting, so 3 lines move 84 pixels.
    const auto action = notches > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
    for (int n = 0; n < std::abs(notches) * lines; ++n) bar->triggerAction(action);
}

} // namespace tessivor::ui
