#pragma once
// Discovery of BACnet/IP devices and of their objects, for access rules
// made without an EDE file: Who-Is over a chosen address (a broadcast
// only when the user asks for one), then, for the device chosen, its
// object list and the name, description and units of every object.
//
// The reader takes the standard fallbacks: the whole object-list first;
// when the device cannot send it in one piece (segmentation not supported,
// buffer overflow) its length (index 0) and then each element; when
// ReadPropertyMultiple is not supported, ReadProperty for each property.
// A device that stops answering ends the read with what was read so far,
// which the caller may offer or drop.
#include "bacnet/EdeFile.hpp"
#include "bacnet/discovery/Client.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::bacnet::discovery {

// ---------------------------------------------------------------- Who-Is

// Where Who-Is goes and how long the answers are awaited.
struct SearchRequest {
    Ipv4 to{};
    std::uint16_t port = kBacnetPort;
    bool broadcast = false;
    std::optional<InstanceRange> range;
    std::chrono::milliseconds listen{3000};
};

// The text fields of a search as the dialog and the command line take
// them, checked: the address (or a broadcast on an interface), the port,
// the instance range ("" for all, "A-B", or a single instance) and the
// time to listen in seconds.
struct SearchInput {
    std::string address;
    bool broadcast = false;
    std::optional<Ipv4> interfaceBroadcast; // the chosen interface's broadcast address
    std::string port = "47808";
    std::string rangeLow;
    std::string rangeHigh;
    std::string listenSeconds = "3";
};
// The request, or the text of the first field that is wrong.
struct SearchCheck {
    std::optional<SearchRequest> request;
    std::string refusal;
    std::string field; // "address", "port", "range", "listen"
};
SearchCheck checkSearchInput(const SearchInput& input);
// "A-B" or "A" into its limits; nothing for text that is neither.
std::optional<InstanceRange> parseInstanceRange(std::string_view text);

struct SearchResult {
    std::vector<FoundDevice> devices;
    bool cancelled = false;
};
SearchResult searchDevices(Client& client, const SearchRequest& request,
                           const std::function<void(const FoundDevice&)>& found = {});

// ---------------------------------------------------------------- objects

// One object of a device, as read.
struct DiscoveredObject {
    ObjectId id;
    std::string name;
    std::string description;
    std::optional<std::uint32_t> units;
    bool operator==(const DiscoveredObject&) const = default;
};

enum class ReadStatus {
    Complete,
    NoAnswer,  // the device never answered
    Stopped,   // the device stopped answering during the read
    Refused,   // the device refused to give its object list
    Cancelled, // the user stopped the read
};

struct DeviceObjects {
    FoundDevice device;
    ReadStatus status = ReadStatus::Complete;
    // The objects read in full, in the order of the device's object list.
    std::vector<DiscoveredObject> objects;
    // How many objects the device's object list holds (0 when unknown).
    std::size_t listed = 0;
    // What the device answered last when the read did not complete.
    std::string detail;
    // How the read went: ReadPropertyMultiple used, the object list read
    // element by element, answers that came in segments.
    bool usedReadPropertyMultiple = false;
    bool readListByIndex = false;
    bool sawSegments = false;
};

struct ReadProgress {
    enum class Phase { ObjectList, Properties };
    Phase phase = Phase::ObjectList;
    std::size_t done = 0;
    std::size_t total = 0; // 0 while unknown
};

// Largest object list read; a device claiming more is refused.
inline constexpr std::size_t kMaxObjects = 100000;

// Reads the objects of `device`. Never throws for what the device sends.
DeviceObjects readDeviceObjects(Client& client, const FoundDevice& device,
                                const std::function<void(const ReadProgress&)>& progress = {});

// Finds one device by its instance (Who-Is for that instance alone to
// `to`:`port`) and reads its objects; NoAnswer when it did not answer
// within `listen`.
DeviceObjects discoverDeviceObjects(Client& client, const Ipv4& to, std::uint16_t port, bool broadcast,
                                    std::uint32_t instance, std::chrono::milliseconds listen,
                                    const std::function<void(const ReadProgress&)>& progress = {});

// ---------------------------------------------------------------- to rules

// Whether the present value of an object type can be written: outputs
// and values, not inputs, accumulators or life-safety objects.
bool settableObjectType(int objectType);
// Whether objects of the type carry units.
bool hasUnits(int objectType);

// A text from the device as a rule may hold it: control characters and
// the non-characters U+FFFE and U+FFFF become blanks, blanks at either end
// are removed.
std::string cleanDeviceText(std::string_view utf8);

// The objects as entries of the import window, in the form an EDE file of
// the device gives them: only object types the access rules know (unless
// `allTypes`), texts cleaned, settable from the object type, marks at
// their defaults.
std::vector<TBACnet_Var> toEdeEntries(const DeviceObjects& objects, bool allTypes = false);

// What the import window's device address starts with: the device's IP
// address for BACnet/IP; for MS/TP its MAC address behind the router when
// that is one byte, else nothing.
std::string importAddress(const DeviceAddress& address, int masterType);

// ---------------------------------------------------------------- texts

// The texts of discovery: rows of the string table, %1, %2 replaced.
namespace texts {
enum Row : int {
    Caption = 4900,
    Title = 4901,
    AddressLabel = 4902,
    AddressHint = 4903,
    BroadcastLabel = 4904,
    BroadcastHint = 4905,
    PortLabel = 4906,
    PortHint = 4907,
    RangeLabel = 4908,
    RangeHint = 4909,
    ListenLabel = 4910,
    ListenHint = 4911,
    SearchButton = 4912,
    SearchHint = 4913,
    ReadButton = 4914,
    ReadHint = 4915,
    CloseButton = 4916,
    CloseHint = 4917,
    CancelButton = 4918,
    CancelHint = 4919,
    ColumnInstance = 4920,
    ColumnAddress = 4921,
    ColumnVendor = 4922,
    ColumnMaxApdu = 4923,
    ColumnSegmentation = 4924,
    DeviceListName = 4925,
    Searching = 4926,
    NoDevice = 4927,
    DevicesFound = 4928,
    SearchCancelled = 4929,
    ReadingList = 4930,
    ReadingProperties = 4931,
    ReadComplete = 4932,
    ReadNoAnswer = 4933,
    ReadStopped = 4934,
    ReadRefused = 4935,
    ReadCancelled = 4936,
    ImportPartial = 4937,
    BadAddress = 4938,
    BadPort = 4939,
    BadRange = 4940,
    BadListen = 4941,
    NoInterface = 4942,
    SocketFailed = 4943,
    ChooseDevice = 4944,
    NoObjectsToImport = 4945,
    DiscoverButton = 4946,
    DiscoverHint = 4947,
    ProgressName = 4948,
    RangeToLabel = 4949,
};
std::string say(int row, std::initializer_list<std::string_view> args = {});
} // namespace texts

// What the read came to, for the user (ReadComplete, ReadStopped, ...).
std::string readSummary(const DeviceObjects& objects);
// What the search came to (NoDevice, DevicesFound, SearchCancelled).
std::string searchSummary(const SearchResult& result);

} // namespace tessivor::bacnet::discovery
