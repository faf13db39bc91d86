#pragma once
// What a converter holds, as the update protocol sees it: its memory map,
// and the commit state of its configuration pair.
//
// The configuration is a pair: bank1.bin (the parameter block) and
// bank2.bin (BACnet table and MQTT section) only make sense together, since
// the parameter block carries the record count and the section addresses of
// the other bank. A device therefore keeps the pair it runs until both new
// banks have been written and verified, and switches to the new pair in one
// step when the updater commits it (COMMIT). An update that stops before
// its commit leaves the previous pair active.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::update {

// One area of the converter's memory: a bank type (Ope_Bank_Type) and an
// address range. A range the updater erases and writes lies inside one area.
struct MemoryArea {
    std::uint8_t bank;
    std::uint32_t first;  // first address
    std::uint32_t end;    // one past the last address
    const char* fileName; // what the simulator keeps a range starting at `first` as
    bool pairPart;        // one of the two banks of the configuration pair
    std::uint32_t size() const { return end - first; }
};

// The firmware (program flash, bank type 1), the parameter block (bank1.bin,
// exactly one 2048-byte block at 0x07000, followed by the internal data at
// 0x07800) and the BACnet table with the MQTT section (bank2.bin, up to
// 512 KiB at 0x80000).
inline constexpr MemoryArea kFirmwareArea{1, 0x08000, 0x80000, "firmware.bin", false};
inline constexpr MemoryArea kBank1Area{2, 0x07000, 0x07800, "bank1.bin", true};
inline constexpr MemoryArea kBank2Area{2, 0x80000, 0x100000, "bank2.bin", true};
inline constexpr std::array<const MemoryArea*, 3> kMemoryMap{&kFirmwareArea, &kBank1Area, &kBank2Area};

// The area that holds the whole range [start, start + length) of `bank`;
// nothing when no area does. A range of a pair area must start at the
// area's first address (a bank is always written whole).
const MemoryArea* areaOf(std::uint8_t bank, std::uint32_t start, std::uint64_t length);
// Whether (bank, start) is where bank1.bin or bank2.bin of the pair starts.
bool isPairStart(std::uint8_t bank, std::uint32_t start);

// The length and CRC-32 of one bank of a pair.
struct BankMark {
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    bool operator==(const BankMark&) const = default;
};
BankMark markOf(std::span<const std::uint8_t> bytes);

// The configuration state of a device.
struct CommitState {
    enum class Pair : std::uint8_t {
        None = 0,           // no configuration at all
        Committed = 1,      // bank1 and bank2 were committed together
        NeverCommitted = 2, // a bank1/bank2 that no commit joined (half a pair, or a mixed one)
    };
    Pair pair = Pair::None;
    BankMark bank1, bank2; // of the pair the device runs (zero when it holds none)
    // The latest update wrote a new pair but ended before its commit: the
    // device still runs the pair above.
    bool interrupted = false;
    bool operator==(const CommitState&) const = default;
};

// The STATE reply's payload after the status byte: u8 pair, u8 flags (bit 0
// interrupted), then length and CRC-32 of bank1 and of bank2, u32 each.
std::vector<std::uint8_t> encodeCommitState(const CommitState& state);
std::optional<CommitState> decodeCommitState(std::span<const std::uint8_t> payload);

// One line for people: "committed pair (bank1.bin 2048 bytes, CRC-32 ...)".
std::string describeCommitState(const CommitState& state);

// The commit record the simulator keeps beside its memory files
// ("commit.txt", key=value lines); the state folder then shows what READ
// answers (bank1.bin, bank2.bin, firmware.bin) and, beside it, the state.
inline constexpr const char* kCommitRecordName = "commit.txt";
std::string commitRecordText(const CommitState& state);
// Nothing when the text is not a commit record.
std::optional<CommitState> parseCommitRecord(std::string_view text);

// What a folder holding a device's memory says about its configuration
// pair, for `inspect`: nothing when the folder holds no commit record (it is
// not a device's memory, a project's bin folder for example). Otherwise
// `lines` describe the state and `problems` name a bank1.bin/bank2.bin that
// is not the committed pair.
struct PairReport {
    CommitState state;
    std::vector<std::string> lines;
    std::vector<std::string> problems;
};
std::optional<PairReport> pairReport(const std::filesystem::path& folder);

} // namespace tessivor::update
