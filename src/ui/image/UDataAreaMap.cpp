/*
 * Draws the input and output data areas as byte grids, with the map's findings and the rows of a
 * selected byte listed beneath them. AreaModel serves each grid's cells on demand from one
 * image::DataAreaMap that TFDataAreaMap rebuilds in recompute(); LineHeader labels the lines and
 * ByteDelegate paints each byte. The dialog shows the project's topic and access files through
 * showFiles(), or follows an open table editor. When following, one table set points at the
 * editor's live tables, and a zero-delay single-shot timer recomputes the map after the editor's
 * models report changes. Selection flows both ways: the editor's current row is highlighted here,
 * and activating a listed row selects it in that editor or hands it to rowRequested.
 */
#include "image/UDataAreaMap.hpp"

#include "bacnet/AccessEditor.hpp"
#include "common/Dialogs.hpp"
#include "common/MessageService.hpp"
#include "grid/UTableEditor.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicFile.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace tessivor::ui {

namespace mt = image::maptext;
using image::Area;
using image::ByteUse;
using image::RowRef;
using image::RowTable;

namespace {

// Left and right margin of the body's grid layout; top and bottom use 4.
constexpr int kMargin = 8;

// Nobody is asked anything while the files are read for the map.
class Silent : public Dialogs {
public:
    // Errors met while the access file is read are dropped.
    void error(const std::string&) override {}
    // Every question is answered No, so reading never waits on the user.
    bool askYesNo(const std::string&) override { return false; }
};

// Plain names used as the accessible description of a byte, independent of the language; a value
// outside the enum gives an empty name.
const char* useName(ByteUse use) {
    switch (use) {
    case ByteUse::Free: return "free";
    case ByteUse::Written: return "written";
    case ByteUse::Read: return "read";
    case ByteUse::WrittenAndRead: return "written-and-read";
    case ByteUse::Conflict: return "conflict";
    }
    return "";
}

// Assumes the message rows of the uses follow mt::Free in the enum's order. Set_Lang labels the
// legend the same way, with mt::Free + i.
int legendRow(ByteUse use) { return mt::Free + static_cast<int>(use); }

// The lines' header: the byte each line starts at. The lines are often
// lower than a text, so the header labels every line, or every second,
// third or fifth line, whichever leaves room for the text, drawn over the
// sections rather than cut to one of them.
class LineHeader : public QHeaderView {
public:
    explicit LineHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

protected:
    // Draws only the section's frame, with its text cleared; paintEvent draws the labels
    // afterwards so they may span several short sections.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        option.text.clear();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
    }

    void paintEvent(QPaintEvent* event) override {
        QHeaderView::paintEvent(event);
        if (count() == 0) return;
        QPainter painter(viewport());
        painter.setFont(font());
        const int textHeight = fontMetrics().height();
        int step = 1;
        for (int s : {1, 2, 3, 5, 6, 10, 15}) {
            step = s;
            if (sectionSize(0) * s >= textHeight) break;
        }
        const int bottom = viewport()->height();
        for (int line = 0; line < count(); line += step) {
            const int middle = sectionViewportPosition(line) + sectionSize(line) / 2;
            // Keeps the label inside the viewport at the top and bottom lines; the max(0, ...)
            // keeps the upper bound from dropping below the lower one when the viewport is lower
            // than a text.
            const int top = std::clamp(middle - textHeight / 2, 0, std::max(0, bottom - textHeight));
            const QRect box(0, top, viewport()->width() - 3, textHeight);
            const QString label = model()->headerData(line, Qt::Vertical, Qt::DisplayRole).toString();
            // The button-coloured fill under the label hides the section borders it crosses; it is
            // widened to the right to meet the viewport's edge.
            painter.fillRect(box.adjusted(1, 0, 2, 0), palette().button());
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
        }
    }
};

// Paints a byte: its use's colour; a conflict crossed as well (never colour
// alone); the highlighted row's bytes framed in black; the current byte
// framed in the focus colour.
class ByteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The cell is shrunk by one pixel at right and bottom so the view's grid line stays visible.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto use = static_cast<ByteUse>(index.data(AreaModel::UseRole).toInt());
        const QRect r = option.rect.adjusted(0, 0, -1, -1);
        p->save();
        p->fillRect(r, useColour(use));
        if (use == ByteUse::Conflict) {
            p->setPen(QPen(Qt::black, 1));
            p->drawLine(r.topLeft(), r.bottomRight());
            p->drawLine(r.topRight(), r.bottomLeft());
        }
        // The highlight and focus frames share one inset; focus is drawn last, so on a highlighted
        // current byte the focus colour covers the black frame.
        if (index.data(AreaModel::HighlightRole).toBool()) {
            p->setPen(QPen(Qt::black, 2));
            p->drawRect(r.adjusted(1, 1, -1, -1));
        }
        if (option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected) {
            p->setPen(QPen(QColor(40, 100, 180), 2));
            p->drawRect(r.adjusted(1, 1, -1, -1));
        }
        p->restore();
    }
};

} // namespace

// The same colours fill the legend's swatches; a value outside the enum gives an invalid QColor.
QColor useColour(ByteUse use) {
    switch (use) {
    case ByteUse::Free: return QColor(255, 255, 255);
    case ByteUse::Written: return QColor(140, 180, 235);
    case ByteUse::Read: return QColor(245, 215, 110);
    case ByteUse::WrittenAndRead: return QColor(130, 200, 130);
    case ByteUse::Conflict: return QColor(230, 90, 80);
    }
    return QColor();
}

// ---------------------------------------------------------------------
// AreaModel

AreaModel::AreaModel(Area area, QObject* parent) : QAbstractTableModel(parent), area_(area) {}

// The map is not owned and must outlive its use here; TFDataAreaMap passes its own map_ member,
// which recompute() reassigns in place, so the pointer stays valid. Every cell is reported
// changed.
void AreaModel::setMap(const image::DataAreaMap* map) {
    map_ = map;
    emit dataChanged(index(0, 0), index(kRows - 1, kColumns - 1));
}

void AreaModel::setHighlight(int first, int last) {
    const int oldFirst = highlightFirst_, oldLast = highlightLast_;
    highlightFirst_ = first;
    highlightLast_ = last;
    for (auto [a, b] : {std::pair{oldFirst, oldLast}, std::pair{first, last}}) {
        if (a > b) continue;
        const int lo = std::max(a, 0) / kColumns, hi = std::min(b, kDataAreaSize - 1) / kColumns;
        if (lo <= hi) emit dataChanged(index(lo, 0), index(hi, kColumns - 1), {HighlightRole});
    }
}

// Every role is read from the map on each call; with no map set, every cell is empty.
QVariant AreaModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !map_) return {};
    const int byte = byteOf(index);
    const ByteUse use = map_->byteUse(area_, byte);
    switch (role) {
    case UseRole: return static_cast<int>(use);
    // With the empty marker (1, 0), no byte is ever highlighted.
    case HighlightRole: return byte >= highlightFirst_ && byte <= highlightLast_;
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        // The tooltip is the use's legend text followed by one line per row using the byte, set
        // into the ByteTip message together with the byte number.
        QString text = msg(legendRow(use));
        for (const image::AreaUse& u : map_->usesOfByte(area_, byte)) text += QLatin1Char('\n') + qs(image::useText(u));
        return qs(lang::say(mt::ByteTip, {std::to_string(byte), utf8(text)}));
    }
    case Qt::AccessibleDescriptionRole: return QString::fromLatin1(useName(use));
    default: return {};
    }
}

QVariant AreaModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Each line starts at the byte its header names.
    return orientation == Qt::Vertical ? QVariant(section * kColumns) : QVariant(section);
}

// ---------------------------------------------------------------------
// TFDataAreaMap

TFDataAreaMap::TFDataAreaMap(AppContext& ctx, QWidget* parent) : TFFrameDialog(parent), ctx_(ctx), home_(parent) {
    setObjectName(QStringLiteral("TFDataAreaMap"));
    // The body holds everything between the frame's title and its button panel; resizeEvent places
    // it there.
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("P_Body"));
    auto* layout = new QGridLayout(body_);
    layout->setContentsMargins(kMargin, 4, kMargin, 4);
    layout->setHorizontalSpacing(12);

    L_Input = new QLabel(body_);
    L_Input->setObjectName(QStringLiteral("L_Input"));
    ACG_Input = makeGrid("ACG_Input", Area::Input, L_Input);
    L_Output = new QLabel(body_);
    L_Output->setObjectName(QStringLiteral("L_Output"));
    ACG_Output = makeGrid("ACG_Output", Area::Output, L_Output);
    layout->addWidget(L_Input, 0, 0);
    layout->addWidget(L_Output, 0, 1);
    layout->addWidget(ACG_Input, 1, 0);
    layout->addWidget(ACG_Output, 1, 1);
    // The grids get 3 parts of spare height and the lists (row 4) get 2.
    layout->setRowStretch(1, 3);

    // The legend: a swatch and a text per use, then the highlighted row's mark.
    auto* legend = new QWidget(body_);
    legend->setObjectName(QStringLiteral("P_Legend"));
    auto* legendLayout = new QHBoxLayout(legend);
    legendLayout->setContentsMargins(0, 2, 0, 2);
    // Each swatch appends its text label to legend_, so Set_Lang can label legend_[i] by position.
    const auto swatch = [&](const QString& style) {
        auto* s = new QLabel(legend);
        s->setFixedSize(14, 14);
        s->setStyleSheet(style);
        legendLayout->addWidget(s);
        auto* text = new QLabel(legend);
        legendLayout->addWidget(text);
        legendLayout->addSpacing(10);
        legend_.push_back(text);
    };
    for (ByteUse use : {ByteUse::Free, ByteUse::Written, ByteUse::Read, ByteUse::WrittenAndRead, ByteUse::Conflict})
        swatch(QStringLiteral("background-color: %1; border: 1px solid rgb(160,160,160);")
                   .arg(useColour(use).name()));
    // The sixth swatch marks the highlighted row's bytes; Set_Lang labels it with message row
    // mt::Free + 5.
    swatch(QStringLiteral("background-color: white; border: 2px solid black;"));
    legendLayout->addStretch(1);
    layout->addWidget(legend, 2, 0, 1, 2);

    L_Findings = new QLabel(body_);
    L_Findings->setObjectName(QStringLiteral("L_Findings"));
    LB_Findings = new QListWidget(body_);
    LB_Findings->setObjectName(QStringLiteral("LB_Findings"));
    LB_Findings->setWordWrap(true);
    L_Findings->setBuddy(LB_Findings);
    L_Rows = new QLabel(body_);
    L_Rows->setObjectName(QStringLiteral("L_Rows"));
    LB_Rows = new QListWidget(body_);
    LB_Rows->setObjectName(QStringLiteral("LB_Rows"));
    L_Rows->setBuddy(LB_Rows);
    layout->addWidget(L_Findings, 3, 0);
    layout->addWidget(L_Rows, 3, 1);
    layout->addWidget(LB_Findings, 4, 0);
    layout->addWidget(LB_Rows, 4, 1);
    layout->setRowStretch(4, 2);
    // Activating a finding selects its first byte, which also lists that byte's rows.
    connect(LB_Findings, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showFinding(LB_Findings->row(item)); });
    connect(LB_Rows, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { guarded(this, [&] { activateListedRow(LB_Rows->row(item)); }); });

    Btn_Close = addPanelButton("Btn_Close", 16);
    connect(Btn_Close, &QPushButton::clicked, this, [this] { closeDiscarding(); });

    // Restarting a pending single-shot timer schedules only one timeout, so a burst of model
    // signals yields one recompute once the event loop is free.
    recomputeSoon_ = new QTimer(this);
    recomputeSoon_->setSingleShot(true);
    recomputeSoon_->setInterval(0);
    connect(recomputeSoon_, &QTimer::timeout, this, [this] { guarded(this, [this] { recompute(); }); });

    // Tab: the input grid, the output grid, the findings, the rows, Close.
    setTabOrder(ACG_Input, ACG_Output);
    setTabOrder(ACG_Output, LB_Findings);
    setTabOrder(LB_Findings, LB_Rows);
    setTabOrder(LB_Rows, Btn_Close);

    // recompute() needs the models, lists and timer made above; at this point topics_ and access_
    // point at the still-empty file copies.
    setClientSize(kClientWidth, kClientHeight);
    setLeastSize(QSize(640, 480));
    recompute();
    Set_Lang();
}

// Drops the connections to a followed editor that may outlive the map.
TFDataAreaMap::~TFDataAreaMap() { stopFollowing(); }

QTableView* TFDataAreaMap::makeGrid(const char* name, Area area, QLabel* label) {
    auto* view = new QTableView(body_);
    view->setObjectName(QString::fromLatin1(name));
    auto* model = new AreaModel(area, view);
    // Slot 0 holds the input model and slot 1 the output model, matching areaModel().
    models_[area == Area::Input ? 0 : 1] = model;
    view->setModel(model);
    view->setItemDelegate(new ByteDelegate(view));
    view->setVerticalHeader(new LineHeader(view));
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(4);
    // Stretched sections fit the whole area into the view, which is why both scroll bars are off.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->setMinimumSectionSize(4);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = view->verticalHeader()->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    view->verticalHeader()->setFont(small);
    view->setShowGrid(true);
    view->setGridStyle(Qt::SolidLine);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the grid; the arrow keys move from byte to byte.
    view->setTabKeyNavigation(false);
    // At least 5 px per byte, plus 30 px of width for the line header.
    view->setMinimumSize(AreaModel::kColumns * 5 + 30, AreaModel::kRows * 5);
    label->setBuddy(view);
    // Moving the current byte, by mouse or arrow key, lists that byte's rows.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, area](const QModelIndex& current) {
                if (current.isValid()) selectByte(area, AreaModel::byteOf(current));
            });
    return view;
}

void TFDataAreaMap::Set_Lang() {
    setWindowTitle(msg(mt::Caption));
    L_SW_Desc->setText(msg(mt::Title));
    L_SW_Desc->adjustSize();
    L_Input->setText(msg(mt::InputLabel));
    L_Output->setText(msg(mt::OutputLabel));
    for (QTableView* g : {ACG_Input, ACG_Output}) {
        g->setToolTip(msg(mt::GridHint));
        g->setAccessibleDescription(msg(mt::GridHint));
    }
    ACG_Input->setAccessibleName(msg(mt::InputLabel));
    ACG_Output->setAccessibleName(msg(mt::OutputLabel));
    for (std::size_t i = 0; i < legend_.size(); ++i) legend_[i]->setText(msg(mt::Free + static_cast<int>(i)));
    L_Findings->setText(msg(mt::Findings));
    LB_Findings->setToolTip(msg(mt::FindingsHint));
    LB_Findings->setAccessibleName(msg(mt::Findings));
    LB_Rows->setToolTip(msg(mt::RowsHint));
    LB_Rows->setAccessibleName(msg(mt::Rows));
    Btn_Close->setText(msg(mt::Close));
    Btn_Close->setToolTip(msg(mt::CloseHint));
    // The lists are rebuilt because their lines are made from messages of the current language.
    fillFindings();
    fillRows();
}

void TFDataAreaMap::showFiles() {
    // Ends any following first, so both table pointers point back at the file copies before the
    // files are read.
    stopFollowing();
    topics_ = &fileTopics_;
    access_ = &fileAccess_;
    mqtt::loadTopicFile(ctx_.project.File_MQTT_Set_Topic, fileTopics_);
    bacnet::AccessEditor access;
    Silent silent; // the master type's messages are the editor's business
    // The access editor reads the access file against the ParGen file, and its tables are copied
    // out; its messages go to the Silent dialogs.
    access.show(ctx_.project.File_BACnet_Master_Access, ctx_.project.File_ParGen, silent);
    fileAccess_ = access.tables;
    recompute();
}

void TFDataAreaMap::follow(TFTableEditor* editor, const mqtt::TopicTables& editorTables) {
    // showFiles() ends any earlier following and reloads the other file as saved before one
    // pointer is redirected to the editor's tables, which must live until stopFollowing().
    showFiles();
    topics_ = &editorTables;
    follow(editor, true);
}

void TFDataAreaMap::follow(TFTableEditor* editor, const bacnet::AccessTables& editorTables) {
    showFiles();
    access_ = &editorTables;
    follow(editor, false);
}

// Listens to both of the editor's tables. Table 0 is Publish (topics) or Read (access), and table
// 1 is Subscribe or Write.
void TFDataAreaMap::follow(TFTableEditor* editor, bool topics) {
    editor_ = editor;
    editorHoldsTopics_ = topics;
    // Every change the editor's grids report, coalesced into one
    // recomputation when the event loop is free again.
    const auto soon = [this] { recomputeSoon_->start(); };
    for (int t = 0; t < 2; ++t) {
        QAbstractItemModel* m = editor->model(t);
        followLinks_.push_back(connect(m, &QAbstractItemModel::dataChanged, this, soon));
        followLinks_.push_back(connect(m, &QAbstractItemModel::modelReset, this, soon));
        followLinks_.push_back(connect(m, &QAbstractItemModel::layoutChanged, this, soon));
        followLinks_.push_back(connect(m, &QAbstractItemModel::rowsInserted, this, soon));
        followLinks_.push_back(connect(m, &QAbstractItemModel::rowsRemoved, this, soon));
        GridTableView* view = editor->view(t);
        const RowTable table = topics ? (t == 0 ? RowTable::Publish : RowTable::Subscribe)
                                      : (t == 0 ? RowTable::Read : RowTable::Write);
        followLinks_.push_back(connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                       [this, view, table] {
                                           const int row = view->currentGridRow();
                                           // Only grid rows above 0 are highlighted; a current row
                                           // of 0 or less clears the highlight.
                                           highlightRow(row > 0 ? std::optional<RowRef>(RowRef{table, row})
                                                                : std::nullopt);
                                       }));
    }
    // The editor closed: the map closes with it.
    followLinks_.push_back(connect(editor, &QDialog::finished, this, [this] {
        stopFollowing();
        hide();
        // Returns the map to its home window if it was reparented; passing windowFlags() keeps it
        // a separate window, since setParent otherwise resets the flags.
        if (home_ && parentWidget() != home_) setParent(home_, windowFlags());
    }));
    const int t = editor->currentTable();
    const int row = editor->view(t)->currentGridRow();
    const RowTable table = topics ? (t == 0 ? RowTable::Publish : RowTable::Subscribe)
                                  : (t == 0 ? RowTable::Read : RowTable::Write);
    // The editor's current row is taken at once; recompute() then applies it through showMap().
    highlighted_ = row > 0 ? std::optional<RowRef>(RowRef{table, row}) : std::nullopt;
    recompute();
}

void TFDataAreaMap::stopFollowing() {
    for (const QMetaObject::Connection& c : followLinks_) disconnect(c);
    followLinks_.clear();
    // Only while an editor is still followed are the pointers moved back to the file copies.
    if (editor_) {
        // The editor's tables stay with the editor; the map shows the files.
        topics_ = &fileTopics_;
        access_ = &fileAccess_;
    }
    editor_ = nullptr;
}

void TFDataAreaMap::recompute() {
    // Stops a pending timed recompute so the map is not rebuilt twice.
    recomputeSoon_->stop();
    map_ = image::DataAreaMap(*topics_, *access_);
    showMap();
}

void TFDataAreaMap::showMap() {
    // The highlight is applied after the lists, against the new map, so a row whose bytes moved is
    // framed where it now is.
    for (AreaModel* m : models_) m->setMap(&map_);
    fillFindings();
    fillRows();
    highlightRow(highlighted_);
}

void TFDataAreaMap::fillFindings() {
    LB_Findings->clear();
    for (const image::AreaFinding& f : map_.findings()) {
        const int row = f.findingClass() == image::FindingClass::Error     ? mt::ErrorLine
                        : f.findingClass() == image::FindingClass::Warning ? mt::WarningLine
                                                                           : mt::NoteLine;
        LB_Findings->addItem(qs(lang::say(row, {image::findingText(f)})));
    }
    if (map_.findings().empty()) {
        auto* none = new QListWidgetItem(msg(mt::NoFindings), LB_Findings);
        // Enabled but not selectable; activating it does nothing because showFinding rejects any
        // index when there are no findings.
        none->setFlags(Qt::ItemIsEnabled);
    }
}

void TFDataAreaMap::selectByte(Area area, int byte) {
    selected_ = std::pair{area, byte};
    QTableView* g = grid(area);
    const QModelIndex index = areaModel(area)->indexOf(byte);
    // setCurrentIndex emits currentChanged, which calls selectByte again; the check ends that loop
    // after one pass.
    if (g->currentIndex() != index) g->setCurrentIndex(index);
    fillRows();
}

void TFDataAreaMap::fillRows() {
    LB_Rows->clear();
    // listed_ is kept parallel to LB_Rows' items, so an item's row number indexes listed_ in
    // activateListedRow.
    listed_.clear();
    if (!selected_) {
        L_Rows->setText(msg(mt::Rows));
        return;
    }
    const auto [area, byte] = *selected_;
    L_Rows->setText(qs(lang::say(mt::RowsOfByte, {lang::Msg(area == Area::Input ? mt::InputWord : mt::OutputWord),
                                                   std::to_string(byte)})));
    listed_ = map_.usesOfByte(area, byte);
    for (const image::AreaUse& u : listed_) LB_Rows->addItem(qs(image::useText(u)));
}

void TFDataAreaMap::highlightRow(std::optional<RowRef> row) {
    highlighted_ = row;
    // A row the map does not know, or no row, clears both grids' highlights.
    const image::AreaUse* use = row ? map_.useOf(*row) : nullptr;
    for (AreaModel* m : models_) {
        // Only the grid of the row's area is marked, with the last byte clamped to the area. Bytes
        // 40..1500 of Output mark 40..1439 there and clear Input.
        if (use && use->area() == m->area())
            m->setHighlight(static_cast<int>(use->firstByte()),
                            static_cast<int>(std::min<std::int64_t>(use->lastByte(), kDataAreaSize - 1)));
        else
            m->setHighlight(1, 0);
    }
    // No scrolling when the row starts beyond the area.
    if (use && use->firstByte() < kDataAreaSize)
        grid(use->area())->scrollTo(areaModel(use->area())->indexOf(static_cast<int>(use->firstByte())));
}

void TFDataAreaMap::showFinding(int index) {
    if (index < 0 || index >= static_cast<int>(map_.findings().size())) return;
    const image::AreaFinding& f = map_.findings()[static_cast<std::size_t>(index)];
    // A finding that starts past the area selects its last byte.
    const int byte = static_cast<int>(std::min<std::int64_t>(f.firstByte(), kDataAreaSize - 1));
    selectByte(f.area, byte);
}

void TFDataAreaMap::activateListedRow(int index) {
    if (index < 0 || index >= static_cast<int>(listed_.size())) return;
    const RowRef row = listed_[static_cast<std::size_t>(index)].row;
    const bool topicRow = row.table == RowTable::Publish || row.table == RowTable::Subscribe;
    // A row of the kind of table the followed editor holds is shown there, by bringing its cell
    // into view, and that editor is raised. Any other row goes to rowRequested, and without it
    // nothing happens.
    if (editor_ && topicRow == editorHoldsTopics_) {
        editor_->showRefused(Refusal{-1, image::tableElement(row.table), row.row, {}, {}});
        editor_->raise();
        editor_->activateWindow();
        return;
    }
    if (rowRequested) rowRequested(row);
}

void TFDataAreaMap::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    // The body fills the width between the title and the button panel.
    body_->setGeometry(0, kTitleHeight, event->size().width(),
                       event->size().height() - kTitleHeight - kButtonPanelHeight);
}

} // namespace tessivor::ui
