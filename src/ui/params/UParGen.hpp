#pragma once
#include "app/AppContext.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"
#include "params/ParGenEditor.hpp"
#include "params/ParGenLayout.hpp"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class QFileDialog;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWheelEvent;

namespace tessivor::ui {

class TCollapsiblePanel;
class TFBrokerCheck;
class TProblemsButton;

// "Set Communication": the communication parameters of the active project
// in nine collapsible panels. The controls are generated from the parameter
// table; what is shown, enabled and where comes from the core layout, what
// OK does from params::ParGenEditor. Created on first use and kept.
class TFParGen : public TFFrameDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 460;
    static constexpr int kClientHeight = 700;
    static constexpr int kRowPitch = 28;
    static constexpr int kFirstRowTop = 8;
    static constexpr int kPanelMargin = 12;
    static constexpr int kLabelLeft = 14;
    static constexpr int kInputLeft = 191;
    static constexpr int kInputHeight = 22;

    explicit TFParGen(AppContext& ctx, QWidget* parent = nullptr);
    ~TFParGen() override;

    // Applies the string table to every caption, hint and list.
    void Set_Lang() override;
    // Every opening: reloads ParGen.xml and lays the window out.
    void FormShow();
    // Lays the window out for the current values (the core layout).
    void Move_GroupBoxs();
    // OK: checks, then saves and closes; a refusal shows its message and
    // brings the refused box into view.
    void Btn_OKClick();
    // Brings the box of a refused value into view: its panel opened, the
    // column scrolled to it, the box focused (OK's refusal, a line of the
    // list of every problem).
    void showRefused(const Refusal& refusal);
    // A "..." button of the TLS panel: picks a file and imports it into
    // the project's Certificates folder for the box `box`.
    void Btn_OnCertificate(const std::string& box);
    // "Test Connection": tries the MQTT and TLS values shown now (saved or
    // not) against the broker, in the connection test window.
    void Btn_MQTT_Test_ConnectionClick();

    // A control of the panels by its name (E_…, CB_…, L_…, Btn_…).
    QWidget* control(std::string_view name) const;
    TCollapsiblePanel* panel(params::Panel p) const { return panels_[static_cast<std::size_t>(p)]; }
    const params::ParGenValues& values() const { return editor_.values; }
    const params::Layout& currentLayout() const { return layout_; }
    // The file dialog of the "..." buttons (created on first use).
    QFileDialog* OD_Certificate();
    // The connection test window (created on first use and kept).
    TFBrokerCheck* brokerCheck();

    QScrollArea* CPG = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    TProblemsButton* Btn_Show_Problems = nullptr;

    // The values differ from those loaded, or a certificate was copied.
    bool isModified() const override { return editor_.isModified(); }

protected:
    // Certificates copied since the opening are taken out again.
    void discardChanges() override { editor_.discard(); }
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanels();
    QWidget* makeControl(const std::string& name, const std::string& rowId, QWidget* body);
    void placeRow(const params::Row& row, std::optional<int> shownAt);
    void placeButton(const std::string& name, std::optional<int> shownAt);
    void fillControls();
    void valueChanged(const std::string& control);
    void FormMouseWheel(QWheelEvent* event);
    bool fullStop(QWidget* box);
    // `text` pasted into the octet box `box`: an address goes to the four
    // boxes of its row, a text with a full stop that is not one is refused
    // in a message; false for any other text (the box takes it as usual).
    bool pasteAddress(QLineEdit* box, const QString& text);
    void reveal(const std::string& control);
    void setPasswordShown(const std::string& box, bool shown);

    AppContext& ctx_;
    params::ParGenEditor editor_;
    params::Layout layout_;
    params::PanelExpansion expansion_ = params::kAllExpanded;
    std::array<TCollapsiblePanel*, params::kPanelCount> panels_{};
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    std::map<std::string, QWidget*, std::less<>> controls_;
    // Widgets that belong to a row besides its controls (the full stops
    // between octets, the show / hide button of a password box).
    std::map<std::string, std::vector<QWidget*>, std::less<>> rowExtras_;
    QFileDialog* certificateDialog_ = nullptr;
    TFBrokerCheck* brokerCheck_ = nullptr;
    QString certificateStartDir_;
    bool filling_ = false;
    int wheelRemainder_ = 0;
    LanguageRegistration langReg_{LanguageOrder::ParGen, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
