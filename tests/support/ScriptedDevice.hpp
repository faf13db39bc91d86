#pragma once
// A scripted boot loader on 127.0.0.1 (a port the system chooses) for the
// updater's tests: it answers the update protocol correctly unless its
// script says to misbehave — lie in VERIFY, leave the CRC out, erase slowly,
// cut or double its answers, speak another version or another session. It
// serves on a thread of its own and stops with the object.
#include "update/Protocol.hpp"
#include "update/UdpSocket.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessivor::test {

struct DeviceScript {
    bool lyingVerify = false;                        // VERIFY: status 0 with another CRC
    bool verifyWithoutCrc = false;                   // VERIFY: status 0 and nothing else
    std::chrono::milliseconds eraseTime{0};          // ERASE answered only this long after it first arrived
    bool eraseNeverAnswered = false;                 // ERASE never answered
    bool truncated = false;                          // every answer loses its last byte
    bool duplicated = false;                         // every answer is sent twice
    std::uint8_t version = update::kProtocolVersion; // the version every answer carries
    bool otherSession = false;                       // every answer carries another session number
    bool commitRefused = false;                      // COMMIT answered "incomplete pair"
};

class ScriptedDevice {
public:
    explicit ScriptedDevice(DeviceScript script) : script_(script) {
        socket_.bind({127, 0, 0, 1}, 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedDevice() {
        stop_ = true;
        thread_.join();
    }
    ScriptedDevice(const ScriptedDevice&) = delete;
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    std::uint16_t port() const { return socket_.localPort(); }
    // The commands that arrived, in order (resends included).
    std::vector<update::Command> commands() {
        const std::lock_guard lock(mutex_);
        return commands_;
    }
    std::size_t count(update::Command c) {
        const std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (update::Command x : commands_) n += x == c;
        return n;
    }

private:
    using Clock = std::chrono::steady_clock;

    void serve() {
        while (!stop_) {
            if (pendingErase_ && Clock::now() >= eraseDue_) {
                send(*pendingErase_, {0});
                pendingErase_.reset();
            }
            auto r = socket_.receive(std::chrono::milliseconds(5));
            if (!r) continue;
            const auto d = update::decode(r->bytes);
            if (!d) continue;
            from_ = *r;
            {
                const std::lock_guard lock(mutex_);
                commands_.push_back(static_cast<update::Command>(d->type));
            }
            answer(*d);
        }
    }

    void answer(const update::Datagram& d) {
        using update::Command;
        update::PayloadReader r(d.payload);
        switch (static_cast<Command>(d.type)) {
        case Command::Hello: return send(d, update::PayloadWriter().u8(0).u8(2).u8(8).u16(1024).take());
        case Command::Erase: {
            r.u8();
            r.u8();
            r.u8();
            r.u32();
            const auto length = r.u32();
            memory_.assign(length.value_or(0), 0xFF);
            if (script_.eraseNeverAnswered) return;
            if (script_.eraseTime.count() > 0) {
                // A slow flash: answered once, when done; resends meanwhile
                // are not answered (the work is under way).
                if (!erasing_) {
                    erasing_ = true;
                    eraseDue_ = Clock::now() + script_.eraseTime;
                }
                pendingErase_ = d;
                return;
            }
            return send(d, {0});
        }
        case Command::Write: {
            const auto offset = r.u32();
            const auto data = r.rest();
            if (offset && *offset + data.size() <= memory_.size())
                std::copy(data.begin(), data.end(), memory_.begin() + *offset);
            return send(d, update::PayloadWriter()
                               .u8(0)
                               .u32(offset.value_or(0))
                               .u16(static_cast<std::uint32_t>(data.size()))
                               .take());
        }
        case Command::Verify: {
            std::uint32_t crc = update::crc32(memory_);
            if (script_.verifyWithoutCrc) return send(d, {0});
            if (script_.lyingVerify) crc ^= 0x5A5A5A5A;
            return send(d, update::PayloadWriter().u8(0).u32(crc).take());
        }
        case Command::Read: {
            r.u8();
            r.u32();
            const auto offset = r.u32().value_or(0);
            const auto count = r.u16().value_or(0);
            const std::size_t n = offset >= memory_.size() ? 0 : std::min<std::size_t>(count, memory_.size() - offset);
            std::vector<std::uint8_t> bytes(memory_.begin() + offset, memory_.begin() + offset + n);
            return send(d, update::PayloadWriter().u8(0).u32(offset).bytes(bytes).take());
        }
        case Command::Commit:
            return send(d, {static_cast<std::uint8_t>(script_.commitRefused ? update::Status::IncompletePair
                                                                            : update::Status::Ok)});
        default: return send(d, {0});
        }
    }

    void send(const update::Datagram& request, std::vector<std::uint8_t> payload) {
        update::Datagram reply{
            static_cast<std::uint8_t>(request.type | update::kReplyFlag),
            static_cast<std::uint16_t>(script_.otherSession ? request.session ^ 0x5555 : request.session), request.seq,
            std::move(payload)};
        std::vector<std::uint8_t> bytes = update::encode(reply);
        if (script_.version != update::kProtocolVersion) {
            // Another version's datagram: its own CRC, so only the version differs.
            bytes[2] = script_.version;
            bytes.resize(bytes.size() - 4);
            const std::uint32_t crc = update::crc32(bytes);
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
        }
        if (script_.truncated) bytes.pop_back();
        socket_.sendTo(from_.fromIp, from_.fromPort, bytes);
        if (script_.duplicated) socket_.sendTo(from_.fromIp, from_.fromPort, bytes);
    }

    DeviceScript script_;
    update::UdpSocket socket_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<update::Command> commands_;
    update::Received from_;
    std::vector<std::uint8_t> memory_;
    bool erasing_ = false;
    Clock::time_point eraseDue_;
    std::optional<update::Datagram> pendingErase_;
};

} // namespace tessivor::test
