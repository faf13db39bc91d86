#pragma once
#include "bacnet/discovery/Discovery.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"

#include <QAbstractTableModel>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace tessivor::ui {

// The devices that answered Who-Is, one row each.
class DeviceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear();
    void add(const bacnet::discovery::FoundDevice& device);
    const std::vector<bacnet::discovery::FoundDevice>& devices() const { return devices_; }
    void refreshTexts();

private:
    std::vector<bacnet::discovery::FoundDevice> devices_;
};

// "Discover": finds BACnet/IP devices with Who-Is (to one address, or a
// broadcast on a chosen interface when the user ticks it), lists those
// that answer, and reads the objects of the chosen one with a progress
// bar and Cancel. Accepting hands the objects, as entries of the EDE
// import window, and the device's address to the access editor, which
// shows them in that window. The network work runs on a worker thread;
// its reports come back to this window's thread as queued calls. The
// decisions are the core's (bacnet::discovery).
class TFDiscoverBACnet : public TFFrameDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 640;
    static constexpr int kClientHeight = 430;

    explicit TFDiscoverBACnet(QWidget* parent = nullptr);
    // Ends a running search or read and waits for its worker.
    ~TFDiscoverBACnet() override;

    void Set_Lang() override;

    // The master type of the project; it decides the import address.
    int masterType = 0;
    // The local UDP port; nothing: the BACnet port when free (tests set 0).
    std::optional<std::uint16_t> localPort;
    // The APDU timeout and retries of the reads.
    std::chrono::milliseconds apduTimeout{3000};
    int retries = 3;

    // After an accepted read: the objects as import entries, and the
    // address the import window starts with.
    const std::vector<bacnet::TBACnet_Var>& entries() const { return entries_; }
    const std::string& deviceAddress() const { return deviceAddress_; }
    bool busy() const { return worker_.joinable(); }
    DeviceListModel* model() const { return model_; }

    void Btn_SearchClick();
    void Btn_ReadClick();

    QLabel* L_Address;
    QLineEdit* E_Address;
    QCheckBox* CB_Broadcast;
    QComboBox* CB_Interface;
    QLabel* L_Port;
    QLineEdit* E_Port;
    QLabel* L_Range;
    QLineEdit* E_RangeLow;
    QLabel* L_RangeTo;
    QLineEdit* E_RangeHigh;
    QLabel* L_Listen;
    QLineEdit* E_Listen;
    QPushButton* Btn_Search;
    QTableView* LV_Devices;
    QProgressBar* PB_Read;
    QLabel* L_Status;
    QPushButton* Btn_Read;
    QPushButton* Btn_Close;

public slots:
    // Escape and the close box end a running search or read, then close.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Btn_CloseClick();
    std::unique_ptr<bacnet::discovery::Client> makeClient(const bacnet::discovery::SearchRequest& request);
    void start(std::function<void()> work);
    void finished();
    void searchEnded(quint64 run, const bacnet::discovery::SearchResult& result);
    void readEnded(quint64 run, const bacnet::discovery::DeviceObjects& objects);
    void progress(quint64 run, const bacnet::discovery::ReadProgress& p);
    void fillInterfaces();
    void refresh();
    void joinWorker();

    DeviceListModel* model_;
    std::vector<bacnet::discovery::NetInterface> interfaces_;
    std::vector<bacnet::TBACnet_Var> entries_;
    std::string deviceAddress_;
    std::uint32_t readingDevice_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::thread worker_;
    quint64 run_ = 0;
    LanguageRegistration langReg_{LanguageOrder::Other, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
