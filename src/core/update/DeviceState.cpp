/*
 * Implements the device-state helpers declared beside it: placing a range in the converter's
 * memory map, marking a bank by length and CRC-32, and carrying a CommitState in three forms.
 * encodeCommitState and decodeCommitState give the binary STATE payload, commitRecordText and
 * parseCommitRecord the key=value commit.txt record, and describeCommitState the line for people.
 * pairReport joins them: it parses a folder's commit.txt, marks the bank1 and bank2 files found
 * beside it and compares those marks with the recorded pair.
 */
#include "update/DeviceState.hpp"

#include "common/AtomicFile.hpp"
#include "common/FileGuard.hpp"
#include "update/JobReader.hpp"
#include "update/Protocol.hpp"

#include <cstdio>

namespace tessivor::update {

namespace fs = std::filesystem;

namespace {

// Formats as eight upper-case hex digits after a 0x prefix, e.g. 0x1A gives 0x0000001A; the ten
// characters and the terminator fit the buffer.
std::string hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string markText(const char* name, const BankMark& m) {
    return std::string(name) + " " + std::to_string(m.length) + " bytes, CRC-32 " + hex8(m.crc);
}

// A byte view of the string's own storage, valid only while the string lives; markOfFile passes a
// temporary that lasts until markOf has returned.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

// Takes the first area of the bank whose address range contains start; the areas of one bank do
// not overlap, so at most one can. Example: bank 2, start 0x07000, length 2048 gives kBank1Area,
// since 0x07000 + 0x800 equals its end; length 2049, or start 0x07004, gives nothing.
const MemoryArea* areaOf(std::uint8_t bank, std::uint32_t start, std::uint64_t length) {
    for (const MemoryArea* a : kMemoryMap) {
        if (a->bank != bank || start < a->first || start >= a->end) continue;
        if (a->pairPart && start != a->first) return nullptr;
        // The sum is taken in 64 bits, so a start near 0xFFFFFFFF plus a large length cannot wrap
        // round and pass.
        if (std::uint64_t{start} + length > a->end) return nullptr;
        return a;
    }
    return nullptr;
}

bool isPairStart(std::uint8_t bank, std::uint32_t start) {
    return (bank == kBank1Area.bank && start == kBank1Area.first) ||
           (bank == kBank2Area.bank && start == kBank2Area.first);
}

BankMark markOf(std::span<const std::uint8_t> bytes) {
    return {static_cast<std::uint32_t>(bytes.size()), crc32(bytes)};
}

std::vector<std::uint8_t> encodeCommitState(const CommitState& s) {
    return PayloadWriter()
        .u8(static_cast<std::uint8_t>(s.pair))
        .u8(s.interrupted ? 1 : 0)
        .u32(s.bank1.length)
        .u32(s.bank1.crc)
        .u32(s.bank2.length)
        .u32(s.bank2.crc)
        .take();
}

// Layout: 1 + 1 + 4 × 4 = 18 bytes. The fields are read first and used only once the reader
// reports ok(); a pair code above 2 is refused, and only bit 0 of the flags is kept.
std::optional<CommitState> decodeCommitState(std::span<const std::uint8_t> payload) {
    PayloadReader r(payload);
    const auto pair = r.u8(), flags = r.u8();
    const auto l1 = r.u32(), c1 = r.u32(), l2 = r.u32(), c2 = r.u32();
    if (!r.ok() || *pair > 2) return std::nullopt;
    CommitState s;
    s.pair = static_cast<CommitState::Pair>(*pair);
    s.interrupted = (*flags & 1) != 0;
    s.bank1 = {*l1, *c1};
    s.bank2 = {*l2, *c2};
    return s;
}

std::string describeCommitState(const CommitState& s) {
    std::string text;
    switch (s.pair) {
    case CommitState::Pair::None: text = "no configuration pair"; break;
    case CommitState::Pair::Committed:
        text = "committed pair (" + markText("bank1.bin", s.bank1) + "; " + markText("bank2.bin", s.bank2) + ")";
        break;
    case CommitState::Pair::NeverCommitted:
        text = "a bank1.bin and bank2.bin that were never committed as a pair";
        break;
    }
    if (s.interrupted)
        text += "; the latest update was interrupted before its commit, so the device still runs this pair, not "
                "the new one";
    return text;
}

std::string commitRecordText(const CommitState& s) {
    const char* pair = s.pair == CommitState::Pair::Committed        ? "committed"
                       : s.pair == CommitState::Pair::NeverCommitted ? "never-committed"
                                                                     : "none";
    return "# The configuration pair this simulated converter runs (bank1.bin, bank2.bin beside this file)\n"
           "pair=" +
           std::string(pair) + "\nbank1_bytes=" + std::to_string(s.bank1.length) +
           "\nbank1_crc32=" + hex8(s.bank1.crc) + "\nbank2_bytes=" + std::to_string(s.bank2.length) +
           "\nbank2_crc32=" + hex8(s.bank2.crc) + "\nlast_update_interrupted=" + (s.interrupted ? "1" : "0") + "\n";
}

// Reads line by line; blank and # lines are skipped, and a line without = refuses the whole text.
// A pair line and four number lines are required, so a record missing a bank value is refused.
std::optional<CommitState> parseCommitRecord(std::string_view text) {
    CommitState s;
    bool havePair = false;
    int numbers = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty() || line[0] == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "pair") {
            if (value == "committed")
                s.pair = CommitState::Pair::Committed;
            else if (value == "never-committed")
                s.pair = CommitState::Pair::NeverCommitted;
            else if (value == "none")
                s.pair = CommitState::Pair::None;
            else
                return std::nullopt;
            havePair = true;
            continue;
        }
        if (key == "last_update_interrupted") {
            if (value != "0" && value != "1") return std::nullopt;
            s.interrupted = value == "1";
            continue;
        }
        // Maps a number key to its field; an unknown key gets nullptr and is passed over.
        std::uint32_t* target = key == "bank1_bytes"   ? &s.bank1.length
                                : key == "bank1_crc32" ? &s.bank1.crc
                                : key == "bank2_bytes" ? &s.bank2.length
                                : key == "bank2_crc32" ? &s.bank2.crc
                                                       : nullptr;
        if (!target) continue; // a later simulator may say more
        // Each number is decimal or 0x hex, trimmed, up to 0xFFFFFFFF, read as job values are.
        const std::optional<std::uint32_t> v = parseJobNumber(value, 0xFFFFFFFFu);
        if (!v) return std::nullopt;
        *target = *v;
        ++numbers;
    }
    if (!havePair || numbers != 4) return std::nullopt;
    return s;
}

// Nothing when commit.txt is absent; a record that does not parse yields a report with that one
// problem and no lines.
std::optional<PairReport> pairReport(const fs::path& folder) {
    const fs::path record = folder / kCommitRecordName;
    if (!fileExists(record)) return std::nullopt;
    PairReport report;
    const auto state = parseCommitRecord(readRegularFileBytes(record, 64 * 1024));
    if (!state) {
        report.problems.push_back(std::string(kCommitRecordName) + " is not a commit record");
        return report;
    }
    report.state = *state;
    report.lines.push_back("device: " + describeCommitState(*state));
    // A missing bank file gives no mark; an existing one is read up to its area's size.
    const auto markOfFile = [&](const MemoryArea& area) -> std::optional<BankMark> {
        const fs::path file = folder / area.fileName;
        if (!fileExists(file)) return std::nullopt;
        return markOf(bytesOf(readRegularFileBytes(file, area.size())));
    };
    const std::optional<BankMark> m1 = markOfFile(kBank1Area), m2 = markOfFile(kBank2Area);
    const std::string never = "bank1.bin and bank2.bin were never committed as a pair: ";
    switch (state->pair) {
    case CommitState::Pair::None:
        // With no committed pair, any bank file beside the record is a problem; with neither file
        // there is none.
        if (m1 || m2) report.problems.push_back(never + "the device holds no committed configuration");
        break;
    case CommitState::Pair::NeverCommitted:
        report.problems.push_back(never + "the device would run banks of different updates together");
        break;
    case CommitState::Pair::Committed:
        // A missing file compares unequal to the recorded mark, so under a committed record a
        // deleted bank1.bin or bank2.bin is reported as differing, just like changed contents.
        if (m1 != state->bank1 || m2 != state->bank2)
            report.problems.push_back(never + "they differ from the committed pair (" +
                                      markText("bank1.bin", state->bank1) + "; " + markText("bank2.bin", state->bank2) +
                                      ")");
        break;
    }
    return report;
}

} // namespace tessivor::update
