/*
 * Runs the discovery dialog: a table model of the devices that answered, and a window that checks
 * the search fields through the core, runs a search or an object read on one worker thread, and
 * takes the worker's reports back as queued calls on the window's thread. Each run takes a new
 * number from run_; every queued report carries it and is ignored once run_ has moved on, which
 * happens when another run starts or reject ends one. busy() stays true until the worker is
 * joined, so refresh() enables the fields from it. An accepted read leaves entries() and
 * deviceAddress() for the caller.
 */
#include "bacnet/UDiscoverBACnet.hpp"

#include "common/Error.hpp"
#include "common/MessageService.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace tessivor::ui {

namespace d = bacnet::discovery;
namespace t = bacnet::discovery::texts;

namespace {

constexpr int kMargin = 10;
constexpr int kRowHeight = 30;

// Unsigned numbers of a found device shown as decimal text.
QString number(std::uint64_t n) { return QString::number(n); }

// The label is resized to its text because resizeEvent places each edit box right after its
// label's width.
void label(QLabel* l, int row) {
    l->setText(msg(row));
    l->adjustSize();
}

// The default nameRow of -1 leaves the accessible name as it is; any other row sets it from that
// string-table row.
void hint(QWidget* w, int row, int nameRow = -1) {
    w->setToolTip(msg(row));
    if (nameRow >= 0) w->setAccessibleName(msg(nameRow));
}

} // namespace

// ---------------------------------------------------------------- device list

int DeviceListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children, so only the root reports rows.
    return parent.isValid() ? 0 : static_cast<int>(devices_.size());
}

// Five columns, in the order data() fills them: instance, address, vendor, max APDU and
// segmentation.
int DeviceListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
    // Only the display role has values, so the cells carry no check state, edit value or
    // decoration.
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    // at() throws on a row past the end instead of reading outside the vector.
    const d::FoundDevice& f = devices_.at(static_cast<std::size_t>(index.row()));
    switch (index.column()) {
    case 0: return number(f.iam.device);
    case 1: return qs(d::addressText(f.address));
    case 2: return number(f.iam.vendor);
    case 3: return number(f.iam.maxApdu);
    case 4: return qs(d::segmentationName(f.iam.segmentation));
    default: return {};
    }
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Headers are consecutive string-table rows from ColumnInstance, so section 3 reads
    // ColumnInstance + 3; vertical headers and sections outside 0 to 4 are empty.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 4) return {};
    return msg(t::ColumnInstance + section);
}

// A model reset, so the view drops every row and its selection at once.
void DeviceListModel::clear() {
    beginResetModel();
    devices_.clear();
    endResetModel();
}

// Appends one row with an insert notice, so a selection made on earlier rows while the search runs
// is kept.
void DeviceListModel::add(const d::FoundDevice& device) {
    const int row = static_cast<int>(devices_.size());
    beginInsertRows({}, row, row);
    devices_.push_back(device);
    endInsertRows();
}

// Only the header texts depend on the language; the cells are numbers and core texts, so only the
// headers are re-read.
void DeviceListModel::refreshTexts() { emit headerDataChanged(Qt::Horizontal, 0, 4); }

// ---------------------------------------------------------------- window

TFDiscoverBACnet::TFDiscoverBACnet(QWidget* parent) : TFFrameDialog(parent) {
    setObjectName(QStringLiteral("TFDiscoverBACnet"));
    setSizeGripEnabled(true);

    // Names the widget and hands it back, so each widget is made and named in one expression.
    const auto named = [this](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    L_Address = named(new QLabel(this), "L_Address");
    E_Address = named(new QLineEdit(this), "E_Address");
    CB_Broadcast = named(new QCheckBox(this), "CB_Broadcast");
    CB_Interface = named(new QComboBox(this), "CB_Interface");
    L_Port = named(new QLabel(this), "L_Port");
    // The port box starts at 47808 and the listen box at 3; checkSearchInput checks both like any
    // typed text.
    E_Port = named(new QLineEdit(QStringLiteral("47808"), this), "E_Port");
    L_Range = named(new QLabel(this), "L_Range");
    E_RangeLow = named(new QLineEdit(this), "E_RangeLow");
    L_RangeTo = named(new QLabel(this), "L_RangeTo");
    E_RangeHigh = named(new QLineEdit(this), "E_RangeHigh");
    L_Listen = named(new QLabel(this), "L_Listen");
    E_Listen = named(new QLineEdit(QStringLiteral("3"), this), "E_Listen");
    Btn_Search = named(new QPushButton(this), "Btn_Search");
    // Buddies make each label's mnemonic move focus into its edit box.
    L_Address->setBuddy(E_Address);
    L_Port->setBuddy(E_Port);
    L_Range->setBuddy(E_RangeLow);
    L_RangeTo->setBuddy(E_RangeHigh);
    L_Listen->setBuddy(E_Listen);

    model_ = new DeviceListModel(this);
    LV_Devices = named(new QTableView(this), "LV_Devices");
    LV_Devices->setModel(model_);
    LV_Devices->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_Devices->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_Devices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Devices->verticalHeader()->hide();
    LV_Devices->horizontalHeader()->setStretchLastSection(true);
    // Column 1, the address, is 200 wide, columns 0, 2 and 3 are 90, and column 4 stretches to the
    // edge.
    for (int c = 0; c < 4; ++c) LV_Devices->setColumnWidth(c, c == 1 ? 200 : 90);

    PB_Read = named(new QProgressBar(this), "PB_Read");
    PB_Read->setTextVisible(true);
    L_Status = named(new QLabel(this), "L_Status");
    L_Status->setWordWrap(true);

    Btn_Read = addPanelButton("Btn_Read", 10);
    Btn_Close = addPanelButton("Btn_Close", kClientWidth - 120);
    // Every click handler runs inside guarded, as do the double-click and Enter connections below.
    const auto on = [this](QPushButton* button, void (TFDiscoverBACnet::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); });
    };
    on(Btn_Search, &TFDiscoverBACnet::Btn_SearchClick);
    on(Btn_Read, &TFDiscoverBACnet::Btn_ReadClick);
    on(Btn_Close, &TFDiscoverBACnet::Btn_CloseClick);
    // A double-click on a device row does what Read does.
    connect(LV_Devices, &QAbstractItemView::doubleClicked, this,
            [this] { guarded(this, [this] { Btn_ReadClick(); }); });
    // Ticking Broadcast only swaps which of the address box and the interface list is enabled.
    connect(CB_Broadcast, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(E_Address, &QLineEdit::returnPressed, this, [this] { guarded(this, [this] { Btn_SearchClick(); }); });
    // Read is enabled only while a row is selected, so each selection change re-runs refresh().
    connect(LV_Devices->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { refresh(); });

    setTabOrder(E_Address, CB_Broadcast);
    setTabOrder(CB_Broadcast, CB_Interface);
    setTabOrder(CB_Interface, E_Port);
    setTabOrder(E_Port, E_RangeLow);
    setTabOrder(E_RangeLow, E_RangeHigh);
    setTabOrder(E_RangeHigh, E_Listen);
    setTabOrder(E_Listen, Btn_Search);
    setTabOrder(Btn_Search, LV_Devices);
    setTabOrder(LV_Devices, Btn_Read);
    setTabOrder(Btn_Read, Btn_Close);

    setMinimumSize(560, 360);
    setClientSize(kClientWidth, kClientHeight);
    // Set_Lang comes last, once every widget it texts and lays out exists.
    Set_Lang();
}

// The cancel flag is what the client's cancelled() callback reads. The join is required:
// destroying a joinable std::thread calls std::terminate, and the worker captures this.
TFDiscoverBACnet::~TFDiscoverBACnet() {
    if (cancel_) *cancel_ = true;
    joinWorker();
}

// refresh() is needed here because Close reads Close or Cancel depending on busy();
// resizeEvent(nullptr) lays out again because the label widths changed with the texts.
void TFDiscoverBACnet::Set_Lang() {
    setWindowTitle(msg(t::Caption));
    L_SW_Desc->setText(msg(t::Title));
    L_SW_Desc->adjustSize();
    label(L_Address, t::AddressLabel);
    hint(E_Address, t::AddressHint);
    CB_Broadcast->setText(msg(t::BroadcastLabel));
    hint(CB_Broadcast, t::BroadcastHint);
    hint(CB_Interface, t::BroadcastHint, t::BroadcastLabel);
    label(L_Port, t::PortLabel);
    hint(E_Port, t::PortHint);
    label(L_Range, t::RangeLabel);
    hint(E_RangeLow, t::RangeHint);
    label(L_RangeTo, t::RangeToLabel);
    hint(E_RangeHigh, t::RangeHint);
    label(L_Listen, t::ListenLabel);
    hint(E_Listen, t::ListenHint);
    Btn_Search->setText(msg(t::SearchButton));
    hint(Btn_Search, t::SearchHint);
    LV_Devices->setAccessibleName(msg(t::DeviceListName));
    PB_Read->setAccessibleName(msg(t::ProgressName));
    Btn_Read->setText(msg(t::ReadButton));
    hint(Btn_Read, t::ReadHint);
    model_->refreshTexts();
    refresh();
    resizeEvent(nullptr);
}

// A run that is still going keeps its entries, its bar and its focus; only an idle window clears
// the last read's entries, lists the interfaces again and empties the bar.
void TFDiscoverBACnet::showEvent(QShowEvent* event) {
    TFFrameDialog::showEvent(event);
    if (!busy()) {
        entries_.clear();
        fillInterfaces();
        PB_Read->setRange(0, 1);
        PB_Read->setValue(0);
        E_Address->setFocus(Qt::OtherFocusReason);
    }
}

// The choice is kept across reopenings by matching the item text; if that text is gone, the
// refilled list keeps whatever current item it has after refilling. Items are shown as "name  ip
// -> broadcast".
void TFDiscoverBACnet::fillInterfaces() {
    const QString chosen = CB_Interface->currentText();
    interfaces_ = d::listInterfaces();
    CB_Interface->clear();
    for (const d::NetInterface& i : interfaces_)
        CB_Interface->addItem(qs(i.name + "  " + update::ipText(i.address) + " -> " + update::ipText(i.broadcast)));
    const int again = CB_Interface->findText(chosen);
    if (again >= 0) CB_Interface->setCurrentIndex(again);
}

// While busy every input is disabled. Otherwise the address box is enabled only without Broadcast,
// the interface list only with it, and Read only with a selected row; Close becomes Cancel for the
// length of a run.
void TFDiscoverBACnet::refresh() {
    const bool idle = !busy();
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Broadcast, E_Port, E_RangeLow, E_RangeHigh, E_Listen,
                                                      Btn_Search, LV_Devices})
        w->setEnabled(idle);
    E_Address->setEnabled(idle && !CB_Broadcast->isChecked());
    CB_Interface->setEnabled(idle && CB_Broadcast->isChecked());
    Btn_Read->setEnabled(idle && LV_Devices->selectionModel()->hasSelection());
    Btn_Close->setText(msg(idle ? t::CloseButton : t::CancelButton));
    hint(Btn_Close, idle ? t::CloseHint : t::CancelHint);
}

// A null result means the error was already shown and the caller must stop. Indexing interfaces_
// by the combo index relies on fillInterfaces adding exactly one item per interface, in order.
std::unique_ptr<d::Client> TFDiscoverBACnet::makeClient(const d::SearchRequest& request) {
    d::ClientOptions o;
    o.localPort = localPort;
    o.apduTimeout = apduTimeout;
    o.retries = retries;
    o.broadcast = request.broadcast;
    // A broadcast leaves through the chosen interface.
    if (request.broadcast && CB_Interface->currentIndex() >= 0)
        o.bindAddress = interfaces_.at(static_cast<std::size_t>(CB_Interface->currentIndex())).address;
    // An Error thrown while the client is made is shown as the SocketFailed message carrying its
    // text.
    try {
        return std::make_unique<d::Client>(o);
    } catch (const Error& e) {
        MessageService::error(this, qs(t::say(t::SocketFailed, {e.what()})));
        return nullptr;
    }
}

// All fields go to the core as raw text. A refusal names a field; "port", "range" and "listen"
// pick their box, and any other name, including empty, falls back to the address box.
void TFDiscoverBACnet::Btn_SearchClick() {
    if (busy()) return;
    d::SearchInput in;
    in.address = utf8(E_Address->text());
    in.broadcast = CB_Broadcast->isChecked();
    if (in.broadcast && CB_Interface->currentIndex() >= 0)
        in.interfaceBroadcast = interfaces_.at(static_cast<std::size_t>(CB_Interface->currentIndex())).broadcast;
    in.port = utf8(E_Port->text());
    in.rangeLow = utf8(E_RangeLow->text());
    in.rangeHigh = utf8(E_RangeHigh->text());
    in.listenSeconds = utf8(E_Listen->text());
    const d::SearchCheck check = d::checkSearchInput(in);
    if (!check.request) {
        MessageService::error(this, qs(check.refusal));
        QLineEdit* field = check.field == "port"     ? E_Port
                           : check.field == "range"  ? E_RangeLow
                           : check.field == "listen" ? E_Listen
                                                     : E_Address;
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return;
    }
    // Shared, so the worker's lambda owns the client for as long as it runs.
    std::shared_ptr<d::Client> client = makeClient(*check.request);
    if (!client) return;
    model_->clear();
    // Integer division: a listen count of 2500 shows as 2.
    L_Status->setText(qs(t::say(t::Searching, {std::to_string(check.request->listen.count() / 1000)})));
    // A 0 to 0 range makes QProgressBar show an indeterminate busy bar.
    PB_Read->setRange(0, 0);
    // The run number is taken before the worker exists, so every report it queues carries it.
    const quint64 run = ++run_;
    const d::SearchRequest request = *check.request;
    // Each run gets its own flag, captured by value, so the worker keeps it alive even after
    // cancel_ is replaced by a later run.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    start([this, run, client, request, cancel = cancel_] {
        client->cancelled = [cancel] { return cancel->load(); };
        // Runs on the worker: each device is copied into a queued call, so the model changes only
        // on the window's thread, and only while this run is still current.
        const d::SearchResult result = d::searchDevices(*client, request, [this, run](const d::FoundDevice& f) {
            QMetaObject::invokeMethod(
                this,
                [this, run, f] {
                    if (run == run_) model_->add(f);
                },
                Qt::QueuedConnection);
        });
        // Queued from the same thread after every device report, so it arrives after all of them.
        QMetaObject::invokeMethod(
            this, [this, run, result] { searchEnded(run, result); }, Qt::QueuedConnection);
    });
}

// A stale end is dropped. The bar shows 1 of 1 when any device answered and 0 otherwise. The first
// row is selected and focused, so Read and a double-click work at once.
void TFDiscoverBACnet::searchEnded(quint64 run, const d::SearchResult& result) {
    if (run != run_) return;
    finished();
    PB_Read->setRange(0, 1);
    PB_Read->setValue(result.devices.empty() ? 0 : 1);
    L_Status->setText(qs(d::searchSummary(result)));
    if (model_->rowCount() > 0) {
        LV_Devices->selectRow(0);
        LV_Devices->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

void TFDiscoverBACnet::Btn_ReadClick() {
    if (busy()) return;
    const QModelIndexList rows = LV_Devices->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        MessageService::information(this, msg(t::ChooseDevice));
        return;
    }
    // The device is copied before the worker starts because the next search clears the model.
    const d::FoundDevice device = model_->devices().at(static_cast<std::size_t>(rows.front().row()));
    d::SearchRequest request;
    // A read is always unicast to the device, so makeClient sets no bind address.
    request.broadcast = false;
    std::shared_ptr<d::Client> client = makeClient(request);
    if (!client) return;
    // Kept for the status texts of progress(), which carry only counts.
    readingDevice_ = device.iam.device;
    PB_Read->setRange(0, 0);
    L_Status->setText(qs(t::say(t::ReadingList, {std::to_string(device.iam.device), "0", "?"})));
    const quint64 run = ++run_;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    start([this, run, client, device, cancel = cancel_] {
        client->cancelled = [cancel] { return cancel->load(); };
        const d::DeviceObjects objects = d::readDeviceObjects(*client, device, [this, run](const d::ReadProgress& p) {
            QMetaObject::invokeMethod(
                this, [this, run, p] { progress(run, p); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this, [this, run, objects] { readEnded(run, objects); }, Qt::QueuedConnection);
    });
}

// Reports from a stale run, or arriving once the window is no longer busy, are dropped. An unknown
// total keeps the bar indeterminate and shows "?" as the count.
void TFDiscoverBACnet::progress(quint64 run, const d::ReadProgress& p) {
    if (run != run_ || !busy()) return;
    const bool list = p.phase == d::ReadProgress::Phase::ObjectList;
    if (p.total == 0) {
        PB_Read->setRange(0, 0);
    } else {
        // The list is the first fifth of the bar, the objects the rest.
        PB_Read->setRange(0, 1000);
        const double share = static_cast<double>(p.done) / static_cast<double>(p.total);
        // On a 0 to 1000 bar, 30 of 120 objects in the properties phase gives a share of 0.25, so
        // 200 + 0.25 * 800 = 400; the list phase fills only 0 to 200.
        PB_Read->setValue(static_cast<int>(list ? share * 200 : 200 + share * 800));
    }
    L_Status->setText(qs(
        t::say(list ? t::ReadingList : t::ReadingProperties, {std::to_string(readingDevice_), std::to_string(p.done),
                                                              p.total ? std::to_string(p.total) : std::string("?")})));
}

void TFDiscoverBACnet::readEnded(quint64 run, const d::DeviceObjects& objects) {
    if (run != run_) return;
    finished();
    PB_Read->setRange(0, 1000);
    // Only a complete read fills the bar; otherwise it stays where the last progress report left
    // it.
    PB_Read->setValue(objects.status == d::ReadStatus::Complete ? 1000 : PB_Read->value());
    const QString summary = qs(d::readSummary(objects));
    L_Status->setText(summary);
    refresh();
    std::vector<bacnet::TBACnet_Var> entries = d::toEdeEntries(objects);
    if (objects.status != d::ReadStatus::Complete) {
        // A partial read with nothing to import ends with the error alone, and entries_ keeps what
        // it held before.
        if (entries.empty()) {
            MessageService::error(this, summary);
            return;
        }
        // Nothing is imported unless the user takes what was read.
        const QString question =
            summary + "\n\n" +
            qs(t::say(t::ImportPartial, {std::to_string(objects.objects.size()), std::to_string(objects.listed),
                                         std::to_string(objects.device.iam.device)}));
        if (!MessageService::confirm(this, question)) return;
    } else if (entries.empty()) {
        MessageService::information(this,
                                    qs(t::say(t::NoObjectsToImport, {std::to_string(objects.device.iam.device)})));
        return;
    }
    // Entries and the import address are set only on the path that accepts; the core derives the
    // address from the device's address and masterType.
    entries_ = std::move(entries);
    deviceAddress_ = d::importAddress(objects.device.address, masterType);
    accept();
}

// Joins any finished worker first, because assigning to a joinable std::thread calls
// std::terminate.
void TFDiscoverBACnet::start(std::function<void()> work) {
    joinWorker();
    // The worker only talks to the network; every report is handed to this
    // window's thread. The window waits for the worker before it goes, so
    // `this` outlives every call queued here.
    worker_ = std::thread(std::move(work));
    // busy() is now true, so refresh() disables the inputs and turns Close into Cancel; focus
    // moves there so a press stops the run.
    refresh();
    Btn_Close->setFocus(Qt::OtherFocusReason);
}

void TFDiscoverBACnet::finished() { joinWorker(); }

void TFDiscoverBACnet::joinWorker() {
    if (worker_.joinable()) worker_.join();
}

// While busy, Close only raises the cancel flag; the window stays open and the run's end report
// re-enables it.
void TFDiscoverBACnet::Btn_CloseClick() {
    if (busy()) {
        if (cancel_) *cancel_ = true;
        return;
    }
    TFFrameDialog::reject();
}

// The join waits for the worker to stop, and the increment below drops the end report it may
// already have queued.
void TFDiscoverBACnet::reject() {
    if (busy()) {
        if (cancel_) *cancel_ = true;
        joinWorker();
        ++run_; // reports still queued are dropped
        refresh();
    }
    TFFrameDialog::reject();
}

// A null event means a layout pass only, as Set_Lang asks for.
void TFDiscoverBACnet::resizeEvent(QResizeEvent* event) {
    if (event) TFFrameDialog::resizeEvent(event);
    const int w = width();
    const int editHeight = E_Address->sizeHint().height();
    const auto place = [&](QLabel* l, QWidget* edit, int x, int y, int editWidth) {
        l->move(x, y + (editHeight - l->height()) / 2);
        edit->setGeometry(x + l->width() + 6, y, editWidth, editHeight);
        // Returns the next x: with x at 10, a 50-wide label and a 150-wide edit it gives 10 + 50 +
        // 6 + 150 + 16 = 232.
        return x + l->width() + 6 + editWidth + 16;
    };
    int y = kTitleHeight + 10;
    int x = place(L_Address, E_Address, kMargin, y, 150);
    CB_Broadcast->adjustSize();
    CB_Broadcast->move(x, y + (editHeight - CB_Broadcast->height()) / 2);
    x += CB_Broadcast->width() + 6;
    // The interface list fills the rest of the first row, but is never narrower than 120.
    CB_Interface->setGeometry(x, y, std::max(120, w - x - kMargin), editHeight);

    y += kRowHeight + 4;
    x = place(L_Port, E_Port, kMargin, y, 60);
    x = place(L_Range, E_RangeLow, x, y, 70);
    // The "to" label starts 10 pixels left of the usual gap, close to the low bound it joins.
    x = place(L_RangeTo, E_RangeHigh, x - 10, y, 70);
    place(L_Listen, E_Listen, x, y, 36);
    Btn_Search->setGeometry(w - kMargin - 110, y - 1, 110, editHeight + 2);

    y += kRowHeight + 8;
    const int statusHeight = 44;
    // The list ends 44 pixels for the bar and status plus 8 above the button panel; the bar sits 6
    // below it and the status 26 below it.
    const int listBottom = height() - kButtonPanelHeight - statusHeight - 8;
    LV_Devices->setGeometry(kMargin, y, w - 2 * kMargin, listBottom - y);
    PB_Read->setGeometry(kMargin, listBottom + 6, w - 2 * kMargin, 18);
    L_Status->setGeometry(kMargin, listBottom + 26, w - 2 * kMargin, statusHeight - 22);
    // Close stays 120 pixels from the right edge as the window is resized.
    Btn_Close->move(w - 120, Btn_Close->y());
}

} // namespace tessivor::ui
