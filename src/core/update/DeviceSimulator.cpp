#include "update/DeviceSimulator.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "image/ImageReader.hpp"
#include "image/ParameterBlock.hpp"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace tessivor::update {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// How much memory each bank type offers, from address 0.
constexpr std::uint64_t kBankLimit = 16u << 20;
constexpr std::uint8_t kBootLoaderVersion = 1;
// After the last session the simulator keeps answering this long, for an
// updater whose last answer was lost on the way.
constexpr auto kLinger = std::chrono::milliseconds(1500);

std::string hex(std::uint32_t v, int digits = 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

std::string codesText(const ProtectionCodes& c) { return hex(c[0], 3) + " " + hex(c[1], 3) + " " + hex(c[2], 3); }

std::vector<std::uint8_t> status(Status s) { return {static_cast<std::uint8_t>(s)}; }

} // namespace

std::optional<ProtectionCodes> variantCodes(const std::string& variant) {
    if (variant == "ip") return kProtectionCodesIp;
    if (variant == "mstp") return kProtectionCodesMstp;
    return std::nullopt;
}

struct DeviceSimulator::Region {
    std::uint8_t bank = 0;
    std::uint32_t start = 0;
    std::vector<std::uint8_t> bytes; // erased flash reads 0xFF
    std::string name;
};

struct DeviceSimulator::Outgoing {
    UdpSocket* socket;
    Ipv4 ip;
    std::uint16_t port;
    std::vector<std::uint8_t> bytes;
    Clock::time_point due;
};

DeviceSimulator::DeviceSimulator(SimulatorOptions options, std::function<void(const std::string&)> out)
    : options_(std::move(options)), out_(std::move(out)), rng_(options_.seed) {
    const auto codes = variantCodes(options_.variant);
    if (!codes) throw Error("unknown variant \"" + options_.variant + "\" (ip or mstp)");
    codes_ = *codes;
}

DeviceSimulator::~DeviceSimulator() = default;

void DeviceSimulator::open() {
    std::error_code ec;
    fs::create_directories(options_.stateDir, ec);
    if (!fs::is_directory(options_.stateDir, ec))
        throw Error("the state folder \"" + options_.stateDir.string() + "\" cannot be created");
    app_.bind(options_.bind, options_.appPort);
    boot_.bind(options_.bind, options_.bootPort);
    bootSec_.bind(options_.bind, options_.bootPortSec);
}

std::uint16_t DeviceSimulator::appPort() const { return app_.localPort(); }
std::uint16_t DeviceSimulator::bootPort() const { return boot_.localPort(); }
std::uint16_t DeviceSimulator::bootPortSec() const { return bootSec_.localPort(); }

bool DeviceSimulator::chance(double p) {
    if (p <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(rng_) < p;
}

std::string DeviceSimulator::regionName(std::uint8_t bank, std::uint32_t start) const {
    if (bank == 2 && start == 0x07000) return "bank1.bin";
    if (bank == 2 && start == 0x80000) return "bank2.bin";
    if (bank == 1 && start == 0x08000) return "firmware.bin";
    return "bank" + std::to_string(bank) + "-" + hex(start, 5) + ".bin";
}

DeviceSimulator::Region* DeviceSimulator::findRegion(std::uint8_t bank, std::uint32_t start) {
    const auto key = std::make_pair(bank, start);
    if (auto it = regions_.find(key); it != regions_.end()) return it->second.get();
    // Memory written by an earlier run of the simulator.
    const fs::path file = options_.stateDir / regionName(bank, start);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    auto region = std::make_unique<Region>();
    region->bank = bank;
    region->start = start;
    region->name = regionName(bank, start);
    const std::string bytes = readFileBytes(file);
    region->bytes.assign(bytes.begin(), bytes.end());
    Region* r = region.get();
    regions_[key] = std::move(region);
    return r;
}

void DeviceSimulator::saveRegion(const Region& region) {
    // Replaced by rename so that a reader never sees half a file; not flushed
    // to disk, since the folder stands for the device's flash, not for a
    // user's document, and a flush would dominate the time of a transfer.
    const fs::path file = options_.stateDir / region.name;
    const fs::path temp = options_.stateDir / (region.name + ".new");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(region.bytes.data()),
                  static_cast<std::streamsize>(region.bytes.size()));
        if (!out) throw Error("cannot write \"" + temp.string() + "\"");
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) throw Error("cannot write \"" + file.string() + "\": " + ec.message());
}

void DeviceSimulator::endSession(const std::string& how) {
    if (!sessionActive_) return;
    sessionActive_ = false;
    ++sessionsEnded_;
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
    received_ = damaged_ = droppedIn_ = droppedOut_ = corruptedIn_ = corruptedOut_ = replies_ = 0;
    if (!sessionWroteImage_) return;
    sessionWroteImage_ = false;
    try {
        const image::DecodedImage img = image::readImageFolder(options_.stateDir);
        std::string s = "  configuration image: ";
        if (img.block) {
            const auto& b = *img.block;
            const auto dotted = [&](std::size_t o) {
                return std::to_string(b[o]) + "." + std::to_string(b[o + 1]) + "." + std::to_string(b[o + 2]) + "." +
                       std::to_string(b[o + 3]);
            };
            const char* type = (b[image::pb::Protocol_Flags1] & 0x04)   ? "BACnet/IP"
                               : (b[image::pb::Protocol_Flags2] & 0x20) ? "BACnet MS/TP"
                               : (b[image::pb::Protocol_Flags2] & 0x02) ? "BACnet type 2"
                                                                        : "no BACnet type";
            s += std::string("checksum ") + (img.checksumValid() ? "valid" : "INVALID") + " (" +
                 std::to_string(img.storedChecksum) + "), " + type + ", IP_Address " + dotted(image::pb::IP_Address) +
                 ", ";
        } else {
            s += "no parameter block, ";
        }
        s += std::to_string(img.records.size()) + " BACnet records";
        if (img.hasMqtt)
            s += ", " + std::to_string(img.mqtt.Publish_Data.size()) + " publish topics, " +
                 std::to_string(img.mqtt.Topic_Filters.size()) + " subscribe topics, broker \"" +
                 img.mqtt.Server_Address + "\" port " + std::to_string(img.mqtt.Server_Port);
        out_(s);
        if (img.valid()) {
            out_("  configuration image: well-formed");
        } else {
            out_("  configuration image: " + std::to_string(img.problems.size()) +
                 " problems, the first: " + img.problems.front());
        }
    } catch (const std::exception& e) {
        out_(std::string("  configuration image: cannot be read: ") + e.what());
    }
}

std::vector<std::uint8_t> DeviceSimulator::answer(const Datagram& d, bool appPortSocket, bool secondPort) {
    PayloadReader r(d.payload);
    const auto command = static_cast<Command>(d.type);

    if (appPortSocket) {
        // The running application knows one request only.
        if (command != Command::GoToBoot) return status(Status::BadRequest);
        if (!inBoot_) sessionLog_.push_back("the application restarted into the boot loader");
        return status(Status::Ok);
    }

    if (command == Command::Hello) {
        ProtectionCodes codes{};
        for (auto& c : codes) c = r.u16().value_or(0);
        r.u32();
        r.u8();
        if (!r.ok()) return status(Status::BadRequest);
        if (codes != codes_) {
            out_("session refused: the protection codes " + codesText(codes) + " are not those of variant " +
                 options_.variant + " (" + codesText(codes_) + ")");
            return status(Status::BadProtection);
        }
        if (!(inBoot_ && d.session == session_)) {
            if (sessionActive_) endSession("replaced by a new session before it went to the application");
            received_ = 1;
            session_ = d.session;
            inBoot_ = true;
            sessionActive_ = true;
            ++sessionNumber_;
            open_ = nullptr;
            sessionLog_.push_back("protection codes accepted (variant " + options_.variant + ")");
        }
        return PayloadWriter().u8(0).u8(kBootLoaderVersion).u8(options_.window).u16(kMaxBlock).take();
    }
    if (d.session != session_ || session_ == 0) return status(Status::NoSession);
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
        if (std::uint64_t{*start} + *length > kBankLimit || *length == 0) return status(Status::OutOfRange);
        // A resend of the ERASE that opened the current range: already done.
        if (open_ && open_->bank == *bank && open_->start == *start && open_->bytes.size() == *length && !(*flags & 1))
            return status(Status::Ok);
        if (*flags & 1) {
            for (auto it = regions_.begin(); it != regions_.end();) {
                if (it->first.first == *bank) {
                    std::error_code ec;
                    fs::remove(options_.stateDir / it->second->name, ec);
                    it = regions_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        auto region = std::make_unique<Region>();
        region->bank = *bank;
        region->start = *start;
        region->name = regionName(*bank, *start);
        region->bytes.assign(*length, 0xFF);
        open_ = region.get();
        regions_[{*bank, *start}] = std::move(region);
        (void)memory;
        return status(Status::Ok);
    }
    case Command::Write: {
        const auto offset = r.u32();
        const auto data = r.rest();
        if (!r.ok() || data.empty() || data.size() > kMaxBlock) return status(Status::BadRequest);
        if (!open_) return status(Status::NoRange);
        if (std::uint64_t{*offset} + data.size() > open_->bytes.size()) return status(Status::OutOfRange);
        std::copy(data.begin(), data.end(), open_->bytes.begin() + *offset);
        if (options_.badFlash && *offset == 0) open_->bytes[0] ^= 0x01;
        return PayloadWriter().u8(0).u32(*offset).u16(static_cast<std::uint32_t>(data.size())).take();
    }
    case Command::Verify: {
        const auto length = r.u32(), crc = r.u32();
        if (!r.ok()) return status(Status::BadRequest);
        if (!open_) return status(Status::NoRange);
        if (*length != open_->bytes.size()) return status(Status::OutOfRange);
        const std::uint32_t mine = crc32(open_->bytes);
        saveRegion(*open_);
        if (open_->name == "bank1.bin" || open_->name == "bank2.bin") sessionWroteImage_ = true;
        sessionLog_.push_back(open_->name + ": " + std::to_string(open_->bytes.size()) + " bytes at " +
                              hex(open_->start, 5) + " (bank " + std::to_string(open_->bank) + "), CRC-32 " +
                              hex(mine, 8) +
                              (mine == *crc ? " as sent" : " DIFFERENT from the updater's " + hex(*crc, 8)));
        if (mine != *crc) return PayloadWriter().u8(static_cast<std::uint8_t>(Status::CrcMismatch)).u32(mine).take();
        return PayloadWriter().u8(0).u32(mine).take();
    }
    case Command::Read: {
        const auto bank = r.u8();
        const auto start = r.u32(), offset = r.u32();
        const auto length = r.u16();
        if (!r.ok() || *length == 0 || *length > kMaxBlock) return status(Status::BadRequest);
        Region* region = findRegion(*bank, *start);
        if (!region || std::uint64_t{*offset} + *length > region->bytes.size()) return status(Status::OutOfRange);
        std::vector<std::uint8_t> data(region->bytes.begin() + *offset, region->bytes.begin() + *offset + *length);
        if (options_.wrongReadBack) data[0] ^= 0xFF;
        (void)secondPort;
        return PayloadWriter().u8(0).u32(*offset).bytes(data).take();
    }
    case Command::WriteInternal: {
        const auto address = r.u32();
        const auto cmd = r.u8(), n = r.u8();
        const auto data = r.rest();
        if (!r.ok() || data.size() != *n) return status(Status::BadRequest);
        std::string line = "internal data at " + hex(*address, 5) + ", command " + hex(*cmd, 2) + ":";
        char buf[4];
        for (std::uint8_t b : data) {
            std::snprintf(buf, sizeof buf, " %02X", b);
            line += buf;
        }
        if (sessionLog_.empty() || sessionLog_.back() != line) sessionLog_.push_back(line);
        return status(Status::Ok);
    }
    default: return status(Status::BadRequest);
    }
}

void DeviceSimulator::sendReply(UdpSocket& socket, const Received& to, const Datagram& reply) {
    std::vector<std::uint8_t> bytes = encode(reply);
    if (chance(options_.loss)) {
        ++droppedOut_;
        return;
    }
    if (chance(options_.corrupt)) {
        ++corruptedOut_;
        const std::size_t bit = std::uniform_int_distribution<std::size_t>(0, bytes.size() * 8 - 1)(rng_);
        bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    ++replies_;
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
    if (!bytes.empty() && chance(options_.corrupt)) {
        ++corruptedIn_;
        const std::size_t bit = std::uniform_int_distribution<std::size_t>(0, bytes.size() * 8 - 1)(rng_);
        bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    const auto d = decode(bytes);
    if (!d || (d->type & kReplyFlag)) {
        ++damaged_;
        return;
    }
    Datagram reply;
    reply.type = static_cast<std::uint8_t>(d->type | kReplyFlag);
    reply.session = d->session;
    reply.seq = d->seq;
    reply.payload = answer(*d, appPortSocket, &socket == &bootSec_);
    sendReply(socket, r, reply);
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
        if (options_.maxSeconds > 0 && std::chrono::duration<double>(now - start).count() > options_.maxSeconds) break;
        if (options_.sessions > 0 && sessionsEnded_ >= options_.sessions) {
            if (!lingerUntil) lingerUntil = now + kLinger;
            if (now > *lingerUntil) break;
        }
        while (!outgoing_.empty() && outgoing_.front()->due <= now) {
            const Outgoing& o = *outgoing_.front();
            o.socket->sendTo(o.ip, o.port, o.bytes);
            outgoing_.pop_front();
        }
        int waitMs = 50;
        if (!outgoing_.empty())
            waitMs = static_cast<int>(std::clamp<std::int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(outgoing_.front()->due - now).count(), 0, 50));
        pollfd fds[3];
        for (int i = 0; i < 3; ++i) fds[i] = {sockets[i]->fd(), POLLIN, 0};
        if (::poll(fds, 3, waitMs) <= 0) continue;
        for (int i = 0; i < 3; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            // Bounded, so that one busy port cannot starve the others.
            for (int k = 0; k < 64; ++k) {
                auto r = sockets[i]->receiveNow();
                if (!r) break;
                handle(*sockets[i], *r, i == 0);
            }
        }
    }
    endSession("ended without going to the application");
}

} // namespace tessivor::update
