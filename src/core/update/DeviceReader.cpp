/*
 * Reads back what a converter holds without writing to it. It first opens a session, trying each
 * protection code set in turn, then asks STATE, reads both banks, and sends the device back to its
 * application. readRange walks one memory area with pipelined READ requests, a window of blocks at
 * a time. It finds the end of the range from a short answer or an out-of-range status. The link's
 * statistics are copied into the result only after the last exchange, so they include it.
 */
#include "update/DeviceReader.hpp"

#include <cstdio>
#include <map>

namespace tessivor::update {

namespace {

// Passed to openSession with every code set tried.
constexpr std::uint32_t kAddressProtection = 0x07800;

// The range of `area` the device holds, read a window of blocks at a time
// until an answer is shorter than asked (the end of the range); nothing when
// the device holds no range there.
std::optional<std::string> readRange(DeviceLink& link, const MemoryArea& area, std::uint16_t port) {
    // Block and window size come from the session the device opened.
    const std::size_t block = link.session().block;
    // Clamped to at least 1 so each pass queues a read; with a window of 0 the loop would never
    // advance.
    const std::size_t window = std::max<std::size_t>(1, link.session().window);
    std::string out;
    std::size_t offset = 0;
    while (offset < area.size()) {
        std::vector<DeviceLink::Pending> reads;
        // Queues at most `window` reads, stopping at the area's end. Example: block 512, window 4,
        // area 3000 bytes: the first pass reads offsets 0, 512, 1024 and 1536, each 512 bytes; the
        // second pass reads 2048 (512 bytes) and 2560 (440 bytes).
        for (std::size_t i = 0; i < window && offset + i * block < area.size(); ++i) {
            const std::size_t off = offset + i * block;
            reads.push_back(link.readRequest(area.bank, area.first, static_cast<std::uint32_t>(off),
                                             std::min(block, area.size() - off), port));
            reads.back().anyStatus = true; // status 3: nothing there (at offset 0), or past the end
        }
        // Keyed by the pending read's tag, which the callback requires to equal the offset the
        // device echoes. The ordered map lets the append loop below walk blocks in address order.
        std::map<std::size_t, std::vector<std::uint8_t>> got;
        bool absent = false;
        link.pipeline(reads, std::string("the read of ") + area.fileName,
                      [&](DeviceLink::Pending& p, const Datagram& d) {
                          PayloadReader r(d.payload);
                          const auto status = r.u8();
                          // Out of range on the read at area offset 0 means the device holds
                          // nothing there. On a later block it means the read is past the end, and
                          // the block is recorded as empty.
                          if (*status == static_cast<std::uint8_t>(Status::OutOfRange)) {
                              if (p.tag == 0) absent = true;
                              got[p.tag].clear();
                              return;
                          }
                          if (*status != 0)
                              throw DeviceRefused(std::string("the read of ") + area.fileName + ": " +
                                                      statusText(static_cast<Status>(*status)),
                                                  static_cast<Status>(*status));
                          const auto off = r.u32();
                          const auto bytes = r.rest();
                          // Refuses a malformed answer, one for another offset, or more bytes than
                          // were asked for that block.
                          if (!r.ok() || *off != p.tag || bytes.size() > std::min(block, area.size() - p.tag))
                              throw UpdateFailed(std::string("the device answered the read of ") + area.fileName +
                                                 " at offset " + std::to_string(p.tag) + " with the wrong block");
                          got[p.tag].assign(bytes.begin(), bytes.end());
                          link.stats().bytesRead += bytes.size();
                      });
        // A single out-of-range answer at offset 0 makes the whole bank absent, whatever the other
        // blocks returned.
        if (absent) return std::nullopt;
        // Joins blocks only while each starts where the previous one ended. A block shorter than
        // `block`, including an empty one, ends the range. Example: if the block at 512 returns
        // 300 bytes, offset becomes 812 and the result is returned at once.
        for (const auto& [off, bytes] : got) {
            if (off != offset) break; // the range ended before this block
            out.append(bytes.begin(), bytes.end());
            offset += bytes.size();
            if (bytes.size() < block) return out;
        }
        // Stops when the blocks joined so far do not end on a block boundary.
        if (offset % block != 0) return out;
    }
    // Reached when the area's size is a whole number of blocks and every block came back full.
    return out;
}

} // namespace

// Any codes other than the two known variants are shown as three hex numbers.
std::string variantName(const ProtectionCodes& codes) {
    if (codes == kProtectionCodesIp) return "BACnet/IP";
    if (codes == kProtectionCodesMstp) return "BACnet MS/TP";
    char buf[40];
    std::snprintf(buf, sizeof buf, "protection codes 0x%03X 0x%03X 0x%03X", codes[0], codes[1], codes[2]);
    return buf;
}

DeviceConfiguration readDeviceConfiguration(const Ipv4& ip, std::uint16_t port,
                                            const std::vector<ProtectionCodes>& codes, const UpdaterOptions& options,
                                            const std::atomic<bool>& cancelled) {
    DeviceLink link(ip, options, cancelled);
    link.start();
    DeviceConfiguration config;
    std::string refused;
    // Tries the code sets in the given order. Only a BadProtection refusal moves on to the next
    // set; any other failure propagates at once. Each refused variant is named for the final
    // message.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        try {
            link.openSession(port, codes[i], kAddressProtection, false);
            config.acceptedCodes = codes[i];
            break;
        } catch (const DeviceRefused& e) {
            if (e.status() != Status::BadProtection) throw;
            refused += (refused.empty() ? "" : ", ") + variantName(codes[i]);
        }
    }
    // Also reached when `codes` is empty, in which case the refused list is empty.
    if (!link.sessionOpen())
        throw UpdateFailed("the device at " + ipText(ip) + " refused the protection codes of " + refused +
                           ": it is a converter of another variant");
    const Datagram state = link.request(Command::State, port, {}, "the question for the configuration state");
    // Skips the leading status byte; the commit state is encoded after it.
    const auto decoded = decodeCommitState(std::span<const std::uint8_t>(state.payload).subspan(1));
    if (!decoded) throw UpdateFailed("the device's answer about its configuration state is not readable");
    config.state = *decoded;
    // Each bank is nothing when the device answered out of range at its start.
    config.bank1 = readRange(link, kBank1Area, port);
    config.bank2 = readRange(link, kBank2Area, port);
    // The device is sent back to its application before the statistics are copied, so this
    // exchange is counted.
    link.goToApplication(port, "the end of the session");
    config.stats = link.stats();
    return config;
}

} // namespace tessivor::update
