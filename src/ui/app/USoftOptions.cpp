/*
 * Builds a fixed-size options dialog with three tab pages: a paged grid of language slots, the
 * Internet and update options with a manual version check, and two grid settings. Every show calls
 * prepare, which reloads app::SoftOptionsEditor from the settings and sets the check boxes from
 * it. From then on the boxes, the language clicks and the paging act only on the editor. A
 * language click loads the string table at once and tells every window; done reloads the kept
 * language when the dialog ends without OK. Btn_OKClick alone copies the editor back into
 * ctx_.settings.
 */
#include "app/USoftOptions.hpp"

#include "app/Links.hpp"
#include "app/VersionCheck.hpp"
#include "common/AccessibleRole.hpp"
#include "common/AtomicFile.hpp"
#include "common/MessageService.hpp"
#include "lang/StringTable.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tessivor::ui {

namespace {
// The tab widget fills the height left between kTitleHeight and kButtonPanelHeight, 4 px in from
// each side.
constexpr int kClientWidth = 509;
constexpr int kClientHeight = 373;
constexpr int kFlagSize = 48;

// Pictures at (left, top) and name labels at (left, top) of the six slots.
constexpr QPoint kFlagPos[app::kLanguageSlots] = {{24, 40}, {26, 94}, {24, 148}, {254, 40}, {254, 94}, {254, 148}};
// Each name sits 16 px below its flag's top and 56 px right of the flag's left edge in the first
// column. Slot 0 has its flag at (24,40) and its name at (80,56).
constexpr QPoint kNamePos[app::kLanguageSlots] = {{80, 56}, {80, 110}, {80, 164}, {310, 56}, {310, 110}, {310, 164}};

// Returns the same pointer it was given, so a widget can be created and named in one expression.
template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Returns a null pixmap when the file cannot be read or decoded; Update_Lang_Page then leaves the
// flag hidden.
QPixmap flagPixmap(const std::filesystem::path& file) {
    // Read like every file from outside: a FIFO or a device is refused, the
    // size bounded (a flag is a few kilobytes).
    QPixmap picture;
    try {
        // The bound is 4u << 20, that is 4,194,304 bytes.
        const std::string bytes = readRegularFileBytes(file, 4u << 20);
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    } catch (const std::exception&) {
        return picture;
    }
    if (picture.isNull()) return picture;
    // The picture keeps its proportions inside 48 by 48, so a 96 by 64 picture becomes 48 by 32.
    return picture.scaled(kFlagSize, kFlagSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
} // namespace

TFSoftOptions::TFSoftOptions(AppContext& ctx, QWidget* parent) : TFFrameDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TFSoftOptions"));
    setFixedSize(kClientWidth, kClientHeight);

    PC_Options = named(new QTabWidget(this), "PC_Options");
    PC_Options->setGeometry(4, kTitleHeight, kClientWidth - 8, kClientHeight - kTitleHeight - kButtonPanelHeight);
    TS_Language = named(new QWidget, "TS_Language");
    TS_Con_Options = named(new QWidget, "TS_Con_Options");
    TS_Soft_Settings = named(new QWidget, "TS_Soft_Settings");
    PC_Options->addTab(TS_Language, QString());
    PC_Options->addTab(TS_Con_Options, QString());
    PC_Options->addTab(TS_Soft_Settings, QString());

    // Language page.
    L_Sel_Lang = named(new QLabel(TS_Language), "L_Sel_Lang");
    L_Sel_Lang->move(12, 11);
    // k is captured by value, so each flag and name pair reports its own slot number, 0 to 5, to
    // LangClick.
    for (int k = 0; k < app::kLanguageSlots; ++k) {
        auto* flag = new QToolButton(TS_Language);
        flag->setObjectName(QStringLiteral("I_L%1").arg(k + 1));
        flag->setGeometry(kFlagPos[k].x(), kFlagPos[k].y(), kFlagSize, kFlagSize);
        flag->setIconSize(QSize(kFlagSize, kFlagSize));
        flag->setAutoRaise(true);
        // The name beside it takes the keyboard and stands for the flag,
        // which a screen reader reads as the language's picture.
        flag->setFocusPolicy(Qt::NoFocus);
        presentAs(flag, QAccessible::Graphic);
        flag->setCursor(Qt::PointingHandCursor);
        auto* name = new QToolButton(TS_Language);
        name->setObjectName(QStringLiteral("L_L%1").arg(k + 1));
        name->move(kNamePos[k]);
        name->setAutoRaise(true);
        name->setCursor(Qt::PointingHandCursor);
        for (QToolButton* b : {flag, name})
            connect(b, &QToolButton::clicked, this, [this, k] { guarded(this, [this, k] { LangClick(k); }); });
        // I_L and L_L are indexed by slot; Update_Lang_Page relies on the same order.
        I_L[static_cast<std::size_t>(k)] = flag;
        L_L[static_cast<std::size_t>(k)] = name;
    }
    Btn_Prev = named(new QPushButton(TS_Language), "Btn_Prev");
    Btn_Prev->setGeometry(12, 204, 110, 28);
    L_Page_Lang = named(new QLabel(TS_Language), "L_Page_Lang");
    L_Page_Lang->move(220, 212);
    Btn_Next = named(new QPushButton(TS_Language), "Btn_Next");
    Btn_Next->setGeometry(379, 205, 110, 28);
    // The editor moves the page and Update_Lang_Page redraws the slots and the Prev and Next
    // visibility from it.
    connect(Btn_Next, &QPushButton::clicked, this, [this] {
        editor.nextPage();
        Update_Lang_Page();
    });
    connect(Btn_Prev, &QPushButton::clicked, this, [this] {
        editor.previousPage();
        Update_Lang_Page();
    });

    // Connection page.
    CB_En_Con = named(new QCheckBox(TS_Con_Options), "CB_En_Con");
    CB_En_Con->move(12, 16);
    CB_Update = named(new QCheckBox(TS_Con_Options), "CB_Update");
    CB_Update->move(36, 47);
    Btn_Check_Update = named(new QPushButton(TS_Con_Options), "Btn_Check_Update");
    Btn_Check_Update->setGeometry(36, 78, 204, 28);
    LL_Check_Update = named(new QLabel(TS_Con_Options), "LL_Check_Update");
    LL_Check_Update->move(40, 120);
    // A check that reached no service says why, in a sentence or two.
    LL_Check_Update->setWordWrap(true);
    // 509 - 8 - 40 - 24 gives a width of 437 px, so wrapped text stays inside the tab page.
    LL_Check_Update->setFixedWidth(kClientWidth - 8 - 40 - 24);
    LL_Check_Update->setTextFormat(Qt::RichText);
    LL_Check_Update->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(LL_Check_Update, &QLabel::linkActivated, this, [](const QString& url) { openLink(url); });
    connect(Btn_Check_Update, &QPushButton::clicked, this, [this] { Btn_Check_UpdateClick(); });

    // Software settings page.
    CB_Soft_Set_Jump_Table = named(new QCheckBox(TS_Soft_Settings), "CB_Soft_Set_Jump_Table");
    CB_Soft_Set_Jump_Table->move(12, 16);
    CB_DoubleClick_Auto_Size = named(new QCheckBox(TS_Soft_Settings), "CB_DoubleClick_Auto_Size");
    CB_DoubleClick_Auto_Size->move(12, 39);
    // Any toggle copies all four boxes into the editor, not only the one that changed.
    for (QCheckBox* box : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        connect(box, &QCheckBox::toggled, this, [this] { Update_CheckBox(); });

    Btn_OK = addPanelButton("Btn_OK", 16);
    Btn_Cancel = addPanelButton("Btn_Cancel", 134);
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { guarded(this, [this] { Btn_OKClick(); }); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The check is a child of the dialog, so Qt deletes it with the dialog; its finished signal
    // carries whether a newer version was found.
    check = new VersionCheck(this);
    connect(check, &VersionCheck::finished, this, [this](bool newer) { showCheckResult(newer); });

    // Keyboard order: the tabs, the six names in slot order, then Prev and Next. The flags are
    // left out because they take no focus.
    setTabOrder(PC_Options, L_L[0]);
    for (std::size_t k = 1; k < L_L.size(); ++k) setTabOrder(L_L[k - 1], L_L[k]);
    setTabOrder(L_L.back(), Btn_Prev);
    setTabOrder(Btn_Prev, Btn_Next);
    // The result line stays hidden until a check has answered.
    LL_Check_Update->hide();
    Set_Lang();
}

TFSoftOptions::~TFSoftOptions() = default;

void TFSoftOptions::Set_Lang() {
    setWindowTitle(msg(300));
    L_SW_Desc->setText(msg(301));
    L_SW_Desc->adjustSize();
    PC_Options->setTabText(0, msg(302));
    PC_Options->setTabText(1, msg(303));
    PC_Options->setTabText(2, msg(319));
    Btn_Prev->setText(msg(307));
    Btn_Next->setText(msg(308));
    CB_En_Con->setText(msg(309));
    CB_Update->setText(msg(310));
    Btn_Check_Update->setText(msg(311));
    Btn_OK->setText(msg(312));
    Btn_Cancel->setText(msg(313));
    CB_Soft_Set_Jump_Table->setText(msg(320));
    CB_DoubleClick_Auto_Size->setText(msg(321));
    for (QCheckBox* box : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size}) box->adjustSize();
    // The selected language and the page line in the new texts.
    Update_Lang_Page();
}

// Cancelling first keeps an answer from a check of an earlier opening from showing after the line
// is hidden again.
void TFSoftOptions::prepare() {
    check->cancel();
    editor.open(ctx_.settings, ctx_.folders.languageFolders());
    Update_Lang_Page();
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    for (auto [box, value] : {std::pair{CB_En_Con, editor.internet}, std::pair{CB_Update, editor.update},
                              std::pair{CB_Soft_Set_Jump_Table, editor.jumpFieldTables},
                              std::pair{CB_DoubleClick_Auto_Size, editor.doubleClickAutoSize}}) {
        // Signals are blocked because each toggle would run Update_CheckBox, which reads every
        // box. That would write the boxes not yet set, still holding their old states, over the
        // editor's fresh values. Update_CheckBox runs once at the end instead.
        box->blockSignals(true);
        box->setChecked(value);
        box->blockSignals(false);
    }
    Update_CheckBox();
}

void TFSoftOptions::Update_Lang_Page() {
    const app::LanguagePage page = editor.page();
    L_Sel_Lang->setText(msg(304) + qs(editor.Language_In_Use));
    L_Sel_Lang->adjustSize();
    // The page line is two numbers joined by texts 305 and 306, for example page 2 of 3.
    L_Page_Lang->setText(msg(305) + QString::number(page.page) + msg(306) + QString::number(page.pages));
    L_Page_Lang->adjustSize();
    Btn_Prev->setVisible(page.prevVisible);
    Btn_Next->setVisible(page.nextVisible);
    // Slots past the page's entries are hidden. A flag shows only when its file decodes to a
    // picture, and the file is read again at every redraw.
    for (std::size_t k = 0; k < L_L.size(); ++k) {
        const bool used = k < page.entries.size();
        QToolButton* flag = I_L[k];
        QToolButton* name = L_L[k];
        name->setVisible(used);
        flag->setVisible(false);
        if (!used) continue;
        const app::LanguageSlot& slot = page.entries[k];
        const QString language = qs(slot.name);
        name->setText(language);
        name->setAccessibleName(language);
        name->setToolTip(language);
        name->adjustSize();
        flag->setAccessibleName(language);
        flag->setToolTip(language);
        const QPixmap picture = slot.flag ? flagPixmap(*slot.flag) : QPixmap();
        if (!picture.isNull()) {
            flag->setIcon(QIcon(picture));
            flag->setVisible(true);
        }
    }
}

void TFSoftOptions::LangClick(int slot) {
    // An empty slot gives no language and the click does nothing.
    const std::optional<std::string> chosen = editor.slotLanguage(slot);
    if (!chosen) return;
    if (!MessageService::confirm(this, qs(editor.switchQuestion(*chosen)))) return;
    // The settings keep their language until OK; the table shows the new
    // one at once (a file gone meanwhile gives English).
    std::string loaded = *chosen;
    lang::Strings().loadTexts(ctx_.folders.languageFolders(), loaded);
    editor.Language_In_Use = loaded;
    ui::Change_Language();
    Update_Lang_Page();
}

// The editor takes the four box states before enabling() decides which dependent controls may be
// used.
void TFSoftOptions::Update_CheckBox() {
    editor.internet = CB_En_Con->isChecked();
    editor.update = CB_Update->isChecked();
    editor.jumpFieldTables = CB_Soft_Set_Jump_Table->isChecked();
    editor.doubleClickAutoSize = CB_DoubleClick_Auto_Size->isChecked();
    const app::ConnectionEnabling e = editor.enabling();
    CB_Update->setEnabled(e.updateEnabled);
    Btn_Check_Update->setEnabled(e.checkEnabled);
}

void TFSoftOptions::Btn_Check_UpdateClick() {
    // The answer arrives later; the dialog stays usable meanwhile.
    check->start(ctx_.settings.Version_Service);
}

// The label shows rich text, so plain texts are HTML-escaped; the link text is escaped too, while
// the URL goes into the href as it is.
void TFSoftOptions::showCheckResult(bool newer) {
    if (newer)
        LL_Check_Update->setText(
            QStringLiteral("<a href=\"%1\">%2</a>").arg(makerDownloadUrl(), msg(314).toHtmlEscaped()));
    else if (check->finding() == app::VersionFinding::NoService)
        // "No Update Available" only when the service said so.
        LL_Check_Update->setText(check->noServiceText().toHtmlEscaped());
    else
        LL_Check_Update->setText(msg(315).toHtmlEscaped());
    LL_Check_Update->adjustSize();
    LL_Check_Update->show();
}

// store only fills ctx_.settings; the Accepted result lets the main window write and apply the
// settings.
void TFSoftOptions::Btn_OKClick() {
    editor.store(ctx_.settings);
    accept();
}

void TFSoftOptions::showEvent(QShowEvent* event) {
    TFFrameDialog::showEvent(event);
    prepare();
}

// Every way out of the dialog ends here, since accept and reject both call done.
void TFSoftOptions::done(int result) {
    // A check still running when the dialog closes reports nothing.
    check->cancel();
    // Cancel after another language was chosen: every window goes back to
    // the language the settings keep.
    if (result != Accepted)
        if (std::optional<std::string> language = editor.languageToRestore(ctx_.settings)) {
            lang::Strings().loadTexts(ctx_.folders.languageFolders(), *language);
            editor.Language_In_Use = *language;
            ui::Change_Language();
        }
    // The base class closes the dialog only after the check is stopped and the language is
    // restored.
    TFFrameDialog::done(result);
}

} // namespace tessivor::ui
