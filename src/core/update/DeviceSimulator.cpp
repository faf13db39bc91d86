/*
 * Simulates a converter's boot loader over UDP so the updater can be tested against it. run()
 * polls three sockets: the application port and two boot ports. Each datagram goes through
 * handle(), then answer(), then sendReply(), with optional injected loss, bit flips and reply
 * delay. Memory is kept as ranges: held_ is what the device holds, mirrored as files in the state
 * folder, and staged_ is what the current session erased and wrote. A range outside the pair
 * becomes held on a matching VERIFY; the two banks become held only on COMMIT, which writes both
 * with the commit record. open() must run before run().
 */
#include "update/DeviceSimulator.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "image/ImageReader.hpp"
#include "image/ParameterBlock.hpp"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>

namespace tessivor::update {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Reported in the HELLO answer.
constexpr std::uint8_t kBootLoaderVersion = 2;
// After the last session the simulator keeps answering this long, for an
// updater whose last answer was lost on the way.
constexpr auto kLinger = std::chrono::milliseconds(1500);

// Pads to `digits` hex digits; 0 means no padding. Example: hex(0x1A000, 5) gives "0x1A000", and
// hex(0x2F, 3) gives "0x02F".
std::string hex(std::uint32_t v, int digits = 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

std::string codesText(const ProtectionCodes& c) { return hex(c[0], 3) + " " + hex(c[1], 3) + " " + hex(c[2], 3); }

// An answer that carries only a status byte.
std::vector<std::uint8_t> status(Status s) { return {static_cast<std::uint8_t>(s)}; }

// A view over the vector's bytes without copying; it stays valid only while the vector is
// unchanged.
std::string_view textOf(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

// Maps the option strings "ip" and "mstp"; any other string gives nothing and makes the
// constructor throw.
std::optional<ProtectionCodes> variantCodes(const std::string& variant) {
    if (variant == "ip") return kProtectionCodesIp;
    if (variant == "mstp") return kProtectionCodesMstp;
    return std::nullopt;
}

struct DeviceSimulator::Range {
    // The area the range lies in; activate() replaces only ranges of the same area.
    const MemoryArea* area = nullptr;
    std::uint8_t bank = 0;
    std::uint32_t start = 0;
    std::vector<std::uint8_t> bytes; // erased flash reads 0xFF
    std::string name;
    bool wholeArea = false; // erase the rest of the area when it becomes what the device holds
    // Set by a VERIFY whose CRC matches, or on loading from the state folder. WRITE is refused
    // once it is set, and COMMIT needs it on both banks.
    bool verified = false;
};

// A reply held back by the delay option until `due`; the socket points at one of the simulator's
// own sockets.
struct DeviceSimulator::Outgoing {
    UdpSocket* socket;
    Ipv4 ip;
    std::uint16_t port;
    std::vector<std::uint8_t> bytes;
    Clock::time_point due;
};

// The generator is seeded from the options, so the same seed injects the same faults for the same
// traffic.
DeviceSimulator::DeviceSimulator(SimulatorOptions options, std::function<void(const std::string&)> out)
    : options_(std::move(options)), out_(std::move(out)), rng_(options_.seed) {
    const auto codes = variantCodes(options_.variant);
    if (!codes) throw Error("unknown variant \"" + options_.variant + "\" (ip or mstp)");
    codes_ = *codes;
}

DeviceSimulator::~DeviceSimulator() = default;

// The state is loaded before any socket is bound, so a bad state folder throws before a port is
// taken.
void DeviceSimulator::open() {
    std::error_code ec;
    fs::create_directories(options_.stateDir, ec);
    if (!fs::is_directory(options_.stateDir, ec))
        throw Error("the state folder \"" + options_.stateDir.string() + "\" cannot be created");
    loadState();
    app_.bind(options_.bind, options_.appPort);
    boot_.bind(options_.bind, options_.bootPort);
    bootSec_.bind(options_.bind, options_.bootPortSec);
}

// The ports as read back from the bound sockets.
std::uint16_t DeviceSimulator::appPort() const { return app_.localPort(); }
std::uint16_t DeviceSimulator::bootPort() const { return boot_.localPort(); }
std::uint16_t DeviceSimulator::bootPortSec() const { return bootSec_.localPort(); }

// No number is drawn when p is 0 or less.
bool DeviceSimulator::chance(double p) {
    if (p <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(rng_) < p;
}

// A range that starts an area is named after that area's file. Any other gets a generated name:
// for example, bank 3 at 0x1A000 gives "bank3-0x1A000.bin", which loadState's pattern reads back.
std::string DeviceSimulator::rangeName(std::uint8_t bank, std::uint32_t start) const {
    for (const MemoryArea* a : kMemoryMap)
        if (a->bank == bank && a->first == start) return a->fileName;
    return "bank" + std::to_string(bank) + "-" + hex(start, 5) + ".bin";
}

void DeviceSimulator::loadState() {
    // Memory of an earlier run: one file per range, named as rangeName()
    // names it. Read like any file from outside: a FIFO, a device or a file
    // larger than its area is refused.
    static const std::regex other("bank([0-9]+)-0x([0-9A-F]{5,8})\\.bin");
    for (const fs::directory_entry& e : fs::directory_iterator(options_.stateDir)) {
        const std::string name = e.path().filename().string();
        std::uint8_t bank = 0;
        std::uint32_t start = 0;
        std::smatch m;
        if (const auto area = std::find_if(kMemoryMap.begin(), kMemoryMap.end(),
                                           [&](const MemoryArea* a) { return name == a->fileName; });
            area != kMemoryMap.end()) {
            bank = (*area)->bank;
            start = (*area)->first;
        } else if (std::regex_match(name, m, other) && std::stoul(m[1]) < 256) {
            bank = static_cast<std::uint8_t>(std::stoul(m[1]));
            start = static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16));
        } else {
            continue;
        }
        // The start must lie in an area; the read is then capped at the bytes left in that area.
        const MemoryArea* area = areaOf(bank, start, 1);
        if (!area) throw Error("\"" + e.path().string() + "\" lies outside the converter's memory");
        const std::string bytes = readRegularFileBytes(e.path(), area->end - start);
        // An empty file is refused, and the second check confirms that the whole length fits the
        // area.
        if (bytes.empty() || !areaOf(bank, start, bytes.size()))
            throw Error("\"" + e.path().string() + "\" does not fit the converter's memory");
        auto range = std::make_unique<Range>();
        range->area = area;
        range->bank = bank;
        range->start = start;
        range->name = name;
        range->bytes.assign(bytes.begin(), bytes.end());
        // Memory loaded from files counts as verified, like flash the device already holds.
        range->verified = true;
        held_[{bank, start}] = std::move(range);
    }

    // The bank's length and CRC mark, or nothing when the bank is not held.
    const auto heldMark = [&](const MemoryArea& a) -> std::optional<BankMark> {
        const auto it = held_.find({a.bank, a.first});
        if (it == held_.end()) return std::nullopt;
        return markOf(it->second->bytes);
    };
    const std::optional<BankMark> m1 = heldMark(kBank1Area), m2 = heldMark(kBank2Area);
    const fs::path record = options_.stateDir / kCommitRecordName;
    std::optional<CommitState> saved;
    if (fileExists(record)) {
        saved = parseCommitRecord(readRegularFileBytes(record, 64 * 1024));
        if (!saved) throw Error("\"" + record.string() + "\" is not a commit record");
    }
    commit_ = saved.value_or(CommitState{});
    // A committed record is consistent only when both banks' marks equal those recorded. Any other
    // record is consistent only when no bank file exists.
    const bool matches =
        commit_.pair == CommitState::Pair::Committed ? m1 == commit_.bank1 && m2 == commit_.bank2 : !m1 && !m2;
    // The record is rebuilt from the files when they disagree with it. Example: the record says
    // Committed but bank2.bin was replaced, so the marks differ; the pair becomes NeverCommitted
    // with the current marks, and None when no bank file exists.
    if (!matches || commit_.pair == CommitState::Pair::NeverCommitted) {
        commit_.pair = m1 || m2 ? CommitState::Pair::NeverCommitted : CommitState::Pair::None;
        commit_.bank1 = m1.value_or(BankMark{});
        commit_.bank2 = m2.value_or(BankMark{});
        if (m1 || m2)
            out_("state: bank1.bin and bank2.bin in " + options_.stateDir.string() +
                 " were never committed as a pair; an update commits a new one");
    }
    // Written back only when it was absent or changed.
    if (!saved || *saved != commit_) saveCommitState();
}

void DeviceSimulator::saveRange(const Range& range) {
    // Replaced by rename so that a reader never sees half a file; not flushed
    // to disk, since the folder stands for the device's flash, not for a
    // user's document, and a flush would dominate the time of a transfer.
    const fs::path file = options_.stateDir / range.name;
    const fs::path temp = options_.stateDir / (range.name + ".new");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(range.bytes.data()), static_cast<std::streamsize>(range.bytes.size()));
        // The write is checked before the rename, so a failed write never replaces the old file.
        if (!out) throw Error("cannot write \"" + temp.string() + "\"");
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) throw Error("cannot write \"" + file.string() + "\": " + ec.message());
}

void DeviceSimulator::saveCommitState() {
    writeFileAtomic(options_.stateDir / kCommitRecordName, commitRecordText(commit_));
}

void DeviceSimulator::activate(std::unique_ptr<Range> range) {
    // The range replaces what it overlaps in its area (the whole area when
    // its ERASE asked for that).
    for (auto it = held_.begin(); it != held_.end();) {
        const Range& h = *it->second;
        // A half-open overlap test. Example: held 0x1000 with 0x100 bytes and new 0x1080 with
        // 0x100 bytes overlap, since 0x1000 < 0x1180 and 0x1080 < 0x1100.
        const bool overlaps = h.start < range->start + range->bytes.size() && range->start < h.start + h.bytes.size();
        if (h.area == range->area && (range->wholeArea || overlaps)) {
            // A file of the same name is not removed; it holds, or will hold, the new range's
            // bytes.
            if (h.name != range->name) {
                std::error_code ec;
                fs::remove(options_.stateDir / h.name, ec);
            }
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    // Inserted after the erase loop, so an entry at the same key is replaced.
    held_[{range->bank, range->start}] = std::move(range);
}

// open_ may point into a staged range, so it is cleared with them.
void DeviceSimulator::dropStaged() {
    staged_.clear();
    open_ = nullptr;
}

void DeviceSimulator::imageSummary() {
    const auto bytesAt = [&](const MemoryArea& a) -> const std::vector<std::uint8_t>* {
        const auto it = held_.find({a.bank, a.first});
        return it == held_.end() ? nullptr : &it->second->bytes;
    };
    const auto* b1 = bytesAt(kBank1Area);
    const auto* b2 = bytesAt(kBank2Area);
    // Nothing is printed when neither bank is held.
    if (!b1 && !b2) return;
    const image::DecodedImage img = image::decodeImage(
        b1 ? std::span<const std::uint8_t>(*b1) : std::span<const std::uint8_t>(),
        b2 ? std::span<const std::uint8_t>(*b2) : std::span<const std::uint8_t>(), b1 != nullptr, b2 != nullptr);
    std::string s = "  configuration image: ";
    if (img.block) {
        const auto& b = *img.block;
        const auto dotted = [&](std::size_t o) {
            return std::to_string(b[o]) + "." + std::to_string(b[o + 1]) + "." + std::to_string(b[o + 2]) + "." +
                   std::to_string(b[o + 3]);
        };
        // The flags are tested in this order; the first set bit names the type.
        const char* type = (b[image::pb::Protocol_Flags1] & 0x04)   ? "BACnet/IP"
                           : (b[image::pb::Protocol_Flags2] & 0x20) ? "BACnet MS/TP"
                           : (b[image::pb::Protocol_Flags2] & 0x02) ? "BACnet type 2"
                                                                    : "no BACnet type";
        s += std::string("checksum ") + (img.checksumValid() ? "valid" : "INVALID") + " (" +
             std::to_string(img.storedChecksum) + "), " + type + ", IP_Address " + dotted(image::pb::IP_Address) + ", ";
    } else {
        s += "no parameter block, ";
    }
    s += std::to_string(img.records.size()) + " BACnet records";
    if (img.hasMqtt)
        s += ", " + std::to_string(img.mqtt.Publish_Data.size()) + " publish topics, " +
             std::to_string(img.mqtt.Topic_Filters.size()) + " subscribe topics, broker \"" + img.mqtt.Server_Address +
             "\" port " + std::to_string(img.mqtt.Server_Port);
    out_(s);
    std::vector<std::string> problems = img.problems;
    // Each insert goes to the front, so when both banks are missing the bank2 line comes first.
    if (!b1) problems.insert(problems.begin(), "bank1.bin is missing");
    if (!b2) problems.insert(problems.begin(), "bank2.bin is missing");
    if (problems.empty())
        out_("  configuration image: well-formed");
    else
        out_("  configuration image: " + std::to_string(problems.size()) + " problems, the first: " + problems.front());
}

void DeviceSimulator::endSession(const std::string& how) {
    // Returns at once for a session already ended, so calling it again, as run() does on exit,
    // prints nothing twice.
    if (!sessionActive_) return;
    sessionActive_ = false;
    ++sessionsEnded_;
    // Banks of the pair written in this session but never committed: the
    // device keeps the pair it had.
    std::vector<std::string> uncommitted;
    // A bank of the pair still staged was never committed, since commit() removes both from
    // staged_.
    for (const MemoryArea* a : {&kBank1Area, &kBank2Area})
        if (staged_.count(a)) uncommitted.push_back(a->fileName);
    // An unverified range outside the pair is dropped with staged_ below, leaving held_ unchanged.
    for (const auto& [area, range] : staged_)
        if (!area->pairPart && range && !range->verified)
            sessionLog_.push_back(range->name + ": erased and written but never verified; the device keeps what it "
                                                "held there");
    if (!uncommitted.empty()) {
        commit_.interrupted = true;
        // A failure to save is logged rather than thrown, so the session summary is still printed.
        try {
            saveCommitState();
        } catch (const std::exception& e) {
            sessionLog_.push_back(std::string("cannot record the commit state: ") + e.what());
        }
        sessionLog_.push_back("configuration pair NOT committed: " +
                              (uncommitted.size() > 1 ? uncommitted.front() + " and " + uncommitted.back() + " were"
                                                      : uncommitted.front() + " was") +
                              " written in this session but never committed; the converter keeps its previous pair");
    }
    dropStaged();
    out_("session " + std::to_string(sessionNumber_) + ": " + how);
    for (const std::string& line : sessionLog_) out_("  " + line);
    sessionLog_.clear();
    std::string counts = "  datagrams: " + std::to_string(received_) + " received (" + std::to_string(damaged_) +
                         " damaged, dropped), " + std::to_string(replies_) + " answers";
    if (options_.loss > 0 || options_.corrupt > 0)
        counts += "; injected: " + std::to_string(droppedIn_) + " lost in, " + std::to_string(droppedOut_) +
                  " lost out, " + std::to_string(corruptedIn_) + " damaged in, " + std::to_string(corruptedOut_) +
                  " damaged out";
    out_(counts);
    // Counters are per session.
    received_ = damaged_ = droppedIn_ = droppedOut_ = corruptedIn_ = corruptedOut_ = replies_ = 0;
    // The image and pair are described only when this session committed or left a pair
    // uncommitted.
    if (sessionCommitted_ || !uncommitted.empty()) {
        imageSummary();
        out_("  configuration pair: " + describeCommitState(commit_));
    }
    sessionCommitted_ = false;
    // A COMMIT repeated in a later session is not treated as a resend.
    committedNow_.reset();
}

std::vector<std::uint8_t> DeviceSimulator::commit(PayloadReader& r) {
    // The length and CRC-32 of each bank, compared below as the banks' marks.
    const auto l1 = r.u32(), c1 = r.u32(), l2 = r.u32(), c2 = r.u32();
    if (!r.ok()) return status(Status::BadRequest);
    const std::array<std::uint32_t, 4> asked{*l1, *c1, *l2, *c2};
    // The same four values as the last successful COMMIT of this session are answered Ok without
    // doing the work again.
    if (committedNow_ == asked) return status(Status::Ok); // a resend: already done
    const auto s1 = staged_.find(&kBank1Area), s2 = staged_.find(&kBank2Area);
    // Both banks must be staged and verified in this session.
    if (s1 == staged_.end() || s2 == staged_.end() || !s1->second->verified || !s2->second->verified)
        return status(Status::IncompletePair);
    const BankMark m1 = markOf(s1->second->bytes), m2 = markOf(s2->second->bytes);
    if (m1 != BankMark{*l1, *c1} || m2 != BankMark{*l2, *c2}) return status(Status::CrcMismatch);

    // Both banks and the record replace the old ones in one step.
    CommitState next;
    next.pair = CommitState::Pair::Committed;
    next.bank1 = m1;
    next.bank2 = m2;
    const std::string record = commitRecordText(next);
    const FolderFile files[] = {{kBank1Area.fileName, textOf(s1->second->bytes)},
                                {kBank2Area.fileName, textOf(s2->second->bytes)},
                                {kCommitRecordName, record}};
    // Written before any in-memory state changes. If it throws, handle() answers with an error and
    // commit_ and held_ keep the old pair.
    writeFilesTogether(options_.stateDir, files);
    commit_ = next;
    // A later WRITE or VERIFY then finds no open range instead of acting on a committed bank.
    if (open_ == s1->second.get() || open_ == s2->second.get()) open_ = nullptr;
    activate(std::move(s1->second));
    activate(std::move(s2->second));
    staged_.erase(&kBank1Area);
    staged_.erase(&kBank2Area);
    committedNow_ = asked;
    sessionCommitted_ = true;
    sessionLog_.push_back("configuration pair committed: bank1.bin CRC-32 " + hex(m1.crc, 8) + ", bank2.bin CRC-32 " +
                          hex(m2.crc, 8));
    return status(Status::Ok);
}

std::vector<std::uint8_t> DeviceSimulator::answer(const Datagram& d, bool appPortSocket) {
    PayloadReader r(d.payload);
    const auto command = static_cast<Command>(d.type);

    // On the application port only GoToBoot is accepted.
    if (appPortSocket) {
        // The running application knows one request only.
        if (command != Command::GoToBoot) return status(Status::BadRequest);
        if (!inBoot_) sessionLog_.push_back("the application restarted into the boot loader");
        return status(Status::Ok);
    }

    if (command == Command::Hello) {
        ProtectionCodes codes{};
        // A missing field reads as 0 and leaves the reader not ok, which is refused below.
        for (auto& c : codes) c = r.u16().value_or(0);
        // These two fields are read and ignored.
        r.u32();
        r.u8();
        if (!r.ok()) return status(Status::BadRequest);
        if (codes != codes_) {
            out_("session refused: the protection codes " + codesText(codes) + " are not those of variant " +
                 options_.variant + " (" + codesText(codes_) + ")");
            return status(Status::BadProtection);
        }
        // A HELLO with the current session id while in boot is a resend: it is answered again
        // without starting a new session.
        if (!(inBoot_ && d.session == session_)) {
            if (sessionActive_) endSession("replaced by a new session before it went to the application");
            dropStaged();
            // Set to 1 so this session's count starts with this HELLO and leaves out datagrams
            // received between sessions.
            received_ = 1;
            session_ = d.session;
            inBoot_ = true;
            sessionActive_ = true;
            ++sessionNumber_;
            sessionLog_.push_back("protection codes accepted (variant " + options_.variant + ")");
        }
        // The answer carries status 0, the loader version, the window and the largest block.
        return PayloadWriter().u8(0).u8(kBootLoaderVersion).u8(options_.window).u16(kMaxBlock).take();
    }
    // Session id 0 is never valid.
    if (d.session != session_ || session_ == 0) return status(Status::NoSession);
    // Answered Ok even when already out of boot, so a resent request gets the same answer. The
    // session is ended in handle() after the answer is sent.
    if (command == Command::GoToApp) {
        if (inBoot_) {
            inBoot_ = false;
            sessionEnding_ = "went to the application"; // ended once the answer is out
        }
        return status(Status::Ok);
    }
    if (!inBoot_) return status(Status::NoSession);

    switch (command) {
    case Command::Erase: {
        const auto bank = r.u8(), memory = r.u8(), flags = r.u8();
        const auto start = r.u32(), length = r.u32();
        if (!r.ok()) return status(Status::BadRequest);
        (void)memory;
        // A length of 0, or a range not inside one area, is refused.
        const MemoryArea* area = *length == 0 ? nullptr : areaOf(*bank, *start, *length);
        if (!area) return status(Status::OutOfRange);
        // A resend of the ERASE that opened the current range: already done.
        if (open_ && open_->bank == *bank && open_->start == *start && open_->bytes.size() == *length &&
            open_->wholeArea == ((*flags & 1) != 0))
            return status(Status::Ok);
        auto range = std::make_unique<Range>();
        range->area = area;
        range->bank = *bank;
        range->start = *start;
        range->name = rangeName(*bank, *start);
        // Bytes never written stay 0xFF, like erased flash.
        range->bytes.assign(*length, 0xFF);
        range->wholeArea = (*flags & 1) != 0;
        open_ = range.get();
        // Keyed by area, so a second ERASE in the same area replaces the staged range.
        staged_[area] = std::move(range);
        return status(Status::Ok);
    }
    case Command::Write: {
        const auto offset = r.u32();
        const auto data = r.rest();
        if (!r.ok() || data.empty() || data.size() > kMaxBlock) return status(Status::BadRequest);
        // A verified range takes no more writes.
        if (!open_ || open_->verified) return status(Status::NoRange);
        // The sum is taken in 64 bits so an offset near 2^32 cannot wrap past the check.
        if (std::uint64_t{*offset} + data.size() > open_->bytes.size()) return status(Status::OutOfRange);
        std::copy(data.begin(), data.end(), open_->bytes.begin() + *offset);
        // The bad-flash option damages the first byte, so the CRC check at VERIFY fails.
        if (options_.badFlash && *offset == 0) open_->bytes[0] ^= 0x01;
        return PayloadWriter().u8(0).u32(*offset).u16(static_cast<std::uint32_t>(data.size())).take();
    }
    case Command::Verify: {
        const auto length = r.u32(), crc = r.u32();
        if (!r.ok()) return status(Status::BadRequest);
        if (!open_) return status(Status::NoRange);
        // The VERIFY length must equal the whole range.
        if (*length != open_->bytes.size()) return status(Status::OutOfRange);
        const std::uint32_t mine = crc32(open_->bytes);
        // A range already verified answers a resent VERIFY with its CRC again.
        if (open_->verified) return PayloadWriter().u8(0).u32(mine).take(); // a resend
        sessionLog_.push_back(open_->name + ": " + std::to_string(open_->bytes.size()) + " bytes at " +
                              hex(open_->start, 5) + " (bank " + std::to_string(open_->bank) + "), CRC-32 " +
                              hex(mine, 8) +
                              (mine == *crc ? " as sent" : " DIFFERENT from the updater's " + hex(*crc, 8)));
        // The answer carries the device's CRC; the range stays unverified, so it can be written
        // again.
        if (mine != *crc) return PayloadWriter().u8(static_cast<std::uint8_t>(Status::CrcMismatch)).u32(mine).take();
        open_->verified = true;
        // A range outside the pair is what the device holds from now on; a
        // bank of the pair waits for its commit.
        if (!open_->area->pairPart) {
            // (open_ stays on the range, now held: a resent VERIFY is answered again.)
            const auto it = staged_.find(open_->area);
            // The file is written before activate() removes the files of overlapping ranges.
            saveRange(*it->second);
            activate(std::move(it->second));
            staged_.erase(it);
        }
        return PayloadWriter().u8(0).u32(mine).take();
    }
    case Command::Commit: return commit(r);
    case Command::State: return PayloadWriter().u8(0).bytes(encodeCommitState(commit_)).take();
    case Command::Read: {
        const auto bank = r.u8();
        const auto start = r.u32(), offset = r.u32();
        const auto length = r.u16();
        if (!r.ok() || *length == 0 || *length > kMaxBlock) return status(Status::BadRequest);
        // This session reads what it wrote; any other reads what the device holds.
        const Range* range = nullptr;
        // Staged ranges are searched first; the last match wins.
        for (const auto& [area, staged] : staged_)
            if (staged->bank == *bank && staged->start == *start) range = staged.get();
        if (!range)
            if (const auto it = held_.find({*bank, *start}); it != held_.end()) range = it->second.get();
        if (!range) return status(Status::OutOfRange);
        // At the end of the range the answer is shorter (empty past it).
        const std::size_t n =
            *offset >= range->bytes.size() ? 0 : std::min<std::size_t>(*length, range->bytes.size() - *offset);
        std::vector<std::uint8_t> data(range->bytes.begin() + static_cast<std::ptrdiff_t>(n ? *offset : 0),
                                       range->bytes.begin() + static_cast<std::ptrdiff_t>(n ? *offset + n : 0));
        // The wrong-read-back option spoils the first byte of every non-empty answer.
        if (options_.wrongReadBack && !data.empty()) data[0] ^= 0xFF;
        return PayloadWriter().u8(0).u32(*offset).bytes(data).take();
    }
    case Command::WriteInternal: {
        const auto address = r.u32();
        const auto cmd = r.u8(), n = r.u8();
        const auto data = r.rest();
        // The count byte must equal the number of data bytes that follow.
        if (!r.ok() || data.size() != *n) return status(Status::BadRequest);
        std::string line = "internal data at " + hex(*address, 5) + ", command " + hex(*cmd, 2) + ":";
        char buf[4];
        for (std::uint8_t b : data) {
            std::snprintf(buf, sizeof buf, " %02X", b);
            line += buf;
        }
        // A line equal to the last one logged is not repeated, so resends add nothing.
        if (sessionLog_.empty() || sessionLog_.back() != line) sessionLog_.push_back(line);
        return status(Status::Ok);
    }
    default: return status(Status::BadRequest);
    }
}

void DeviceSimulator::sendReply(UdpSocket& socket, const Received& to, const Datagram& reply) {
    std::vector<std::uint8_t> bytes = encode(reply);
    // Loss is drawn before damage, and a lost reply is not counted as an answer.
    if (chance(options_.loss)) {
        ++droppedOut_;
        return;
    }
    if (chance(options_.corrupt)) {
        ++corruptedOut_;
        // Picks one bit anywhere in the encoded datagram and flips it.
        const std::size_t bit = std::uniform_int_distribution<std::size_t>(0, bytes.size() * 8 - 1)(rng_);
        bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    ++replies_;
    // The reply is queued for run() to send once it is due.
    if (options_.delayMs > 0) {
        outgoing_.push_back(
            std::make_unique<Outgoing>(Outgoing{&socket, to.fromIp, to.fromPort, std::move(bytes),
                                                Clock::now() + std::chrono::milliseconds(options_.delayMs)}));
        return;
    }
    socket.sendTo(to.fromIp, to.fromPort, bytes);
}

void DeviceSimulator::handle(UdpSocket& socket, const Received& r, bool appPortSocket) {
    ++received_;
    if (chance(options_.loss)) {
        ++droppedIn_;
        return;
    }
    std::vector<std::uint8_t> bytes = r.bytes;
    // An empty datagram is never damaged, since it has no bit to pick.
    if (!bytes.empty() && chance(options_.corrupt)) {
        ++corruptedIn_;
        const std::size_t bit = std::uniform_int_distribution<std::size_t>(0, bytes.size() * 8 - 1)(rng_);
        bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    const auto d = decode(bytes);
    // A datagram that cannot be decoded, or that carries the reply flag, is dropped without an
    // answer.
    if (!d || (d->type & kReplyFlag)) {
        ++damaged_;
        return;
    }
    Datagram reply;
    // The reply keeps the request's session and sequence number.
    reply.type = static_cast<std::uint8_t>(d->type | kReplyFlag);
    reply.session = d->session;
    reply.seq = d->seq;
    try {
        reply.payload = answer(*d, appPortSocket);
    } catch (const std::exception& e) {
        // The state folder could not be written: the device's flash failed.
        out_(std::string("error: ") + e.what());
        // The updater receives an error status for the failed command.
        reply.payload = status(Status::OutOfRange);
    }
    sendReply(socket, r, reply);
    // Ended after the answer is out, so the GO TO APPLICATION reply is sent before the summary.
    if (!sessionEnding_.empty()) {
        endSession(sessionEnding_);
        sessionEnding_.clear();
    }
}

void DeviceSimulator::run(const std::atomic<bool>& stop) {
    const auto start = Clock::now();
    std::optional<Clock::time_point> lingerUntil;
    UdpSocket* sockets[3] = {&app_, &boot_, &bootSec_};
    while (!stop.load()) {
        const auto now = Clock::now();
        // Stops after maxSeconds when that option is positive.
        if (options_.maxSeconds > 0 && std::chrono::duration<double>(now - start).count() > options_.maxSeconds) break;
        // Once enough sessions have ended, answers continue for kLinger and then stop.
        if (options_.sessions > 0 && sessionsEnded_ >= options_.sessions) {
            if (!lingerUntil) lingerUntil = now + kLinger;
            if (now > *lingerUntil) break;
        }
        // Every reply is queued with the same delay, so the front is always the earliest due.
        while (!outgoing_.empty() && outgoing_.front()->due <= now) {
            const Outgoing& o = *outgoing_.front();
            o.socket->sendTo(o.ip, o.port, o.bytes);
            outgoing_.pop_front();
        }
        // Waits at most 50 ms, or less when a queued reply is due sooner, so the stop flag and
        // limits are checked often.
        int waitMs = 50;
        if (!outgoing_.empty())
            waitMs = static_cast<int>(std::clamp<std::int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(outgoing_.front()->due - now).count(), 0, 50));
        pollfd fds[3];
        for (int i = 0; i < 3; ++i) fds[i] = {sockets[i]->fd(), POLLIN, 0};
        // On a timeout or a poll error, the loop goes back to the checks.
        if (::poll(fds, 3, waitMs) <= 0) continue;
        for (int i = 0; i < 3; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            // Bounded, so that one busy port cannot starve the others.
            for (int k = 0; k < 64; ++k) {
                auto r = sockets[i]->receiveNow();
                if (!r) break;
                // Index 0 is the application socket.
                handle(*sockets[i], *r, i == 0);
            }
        }
    }
    // Does nothing when the last session already ended.
    endSession("ended without going to the application");
}

} // namespace tessivor::update
