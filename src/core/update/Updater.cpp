/*
 * Runs a parsed job against a device through DeviceLink. checkFiles reads every operation's file
 * into data_, which has the same index as the operations, and refuses jobs that do not fit the
 * memory map or that split the configuration pair. run then calls runOperation for each operation
 * in order. runOperation opens or reuses a session, erases, writes in pipelined blocks, checks the
 * device's CRC-32, and optionally reads the data back. Once both banks are verified it calls
 * commitPair. bank1_, bank2_, pairStarted_ and pairCommitted_ persist across operations, and run
 * uses them to explain a failure.
 */
#include "update/Updater.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"

#include <algorithm>
#include <cstdio>

namespace tessivor::update {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The largest file a single operation transfers (far more than any area of
// the memory map holds; the map decides).
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

// The "%0*X" format pads to `digits` hex digits, so hex(0x7000, 5) gives "0x07000". With digits 0
// there is no padding.
std::string hex(std::uint32_t v, int digits = 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// A view into the string's own storage, valid only while that string lives; data_ keeps the
// strings alive for the whole run.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Any start other than bank 1's is named as bank 2. This is called only for operations that
// isPairStart accepted.
const char* pairName(const JobOperation& op) {
    return op.startAddress == kBank1Area.first ? kBank1Area.fileName : kBank2Area.fileName;
}

} // namespace

Updater::Updater(Job job, UpdaterOptions options, UpdateProgress& progress)
    : job_(std::move(job)), options_(options), progress_(progress), link_(job_.ip, options, cancelled_) {}

// Clearing data_ first lets a second call rebuild it from scratch. firstPair and secondPair hold
// the indexes of the pair-start operations found so far.
void Updater::checkFiles() {
    data_.clear();
    std::optional<std::size_t> firstPair, secondPair;
    for (std::size_t i = 0; i < job_.operations.size(); ++i) {
        const JobOperation& op = job_.operations[i];
        const std::string where = "operation " + std::to_string(i + 1) + ": ";
        std::string bytes;
        try {
            if (!fileExists(op.file))
                throw UpdateFailed(where + "the file \"" + op.file.string() + "\" (Ope_FileName) does not exist");
            // Reading is bounded by kMaxFileSize. A read error is rethrown with the operation
            // number and the field name.
            bytes = readRegularFileBytes(op.file, kMaxFileSize);
        } catch (const Error& e) {
            throw UpdateFailed(where + "Ope_FileName: " + e.what());
        }
        if (bytes.empty()) throw UpdateFailed(where + "the file \"" + op.file.string() + "\" is empty");
        if (!areaOf(op.bankType, op.startAddress, bytes.size()))
            throw UpdateFailed(where + "the file \"" + op.file.string() + "\" (" + std::to_string(bytes.size()) +
                               " bytes) does not fit the device's memory at " + hex(op.startAddress, 5) + " of bank " +
                               std::to_string(op.bankType) + " (Ope_Start_Address, Ope_Bank_Type)");
        data_.push_back(std::move(bytes));
        // Only operations that start a bank of the configuration pair take part in the pairing
        // checks below.
        if (!isPairStart(op.bankType, op.startAddress)) continue;
        // A second write to the same bank as the first pair operation is refused. Otherwise the
        // first pair operation fills firstPair and each later one fills secondPair.
        if (firstPair && job_.operations[*firstPair].startAddress == op.startAddress)
            throw UpdateFailed(where + "writes " + pairName(op) +
                               " a second time; a job writes each bank of the "
                               "configuration pair once");
        (firstPair ? secondPair : firstPair) = i;
    }
    // Exactly one bank of the pair is refused, since the device commits the two banks only
    // together.
    if (firstPair && !secondPair) {
        const JobOperation& op = job_.operations[*firstPair];
        throw UpdateFailed("operation " + std::to_string(*firstPair + 1) + " writes " + pairName(op) +
                           ", but no operation writes " +
                           (op.startAddress == kBank1Area.first ? kBank2Area.fileName : kBank1Area.fileName) +
                           ": a converter takes its configuration only as a pair");
    }
    if (firstPair) {
        // Both banks in one session: nothing between them may end it.
        for (std::size_t i = *firstPair; i <= *secondPair; ++i) {
            const JobOperation& op = job_.operations[i];
            // For example, with the pair at indexes 1 and 3: operation 1 may go to boot or
            // application before it (that opens the session) but not to the application after it.
            // Operation 2 may use none of the three flags. Operation 3 may return to the
            // application after it, but may not use either flag before it.
            const bool ends =
                (i < *secondPair && op.goToAppAfter) || (i > *firstPair && (op.goToBootBefore || op.goToAppBefore));
            if (ends)
                throw UpdateFailed("operation " + std::to_string(i + 1) +
                                   " ends the device's session between the two banks of the configuration pair "
                                   "(Ope_GoToApp_After, Ope_GoToBoot_Before or Ope_GoToApp_Before): both banks must "
                                   "be written in one session to be committed together");
        }
    }
    // This lets run skip the reading when checkFiles was already called.
    filesRead_ = true;
}

void Updater::runOperation(std::size_t i) {
    const JobOperation& op = job_.operations[i];
    const int index = static_cast<int>(i) + 1, count = static_cast<int>(job_.operations.size());
    const std::string& data = data_[i];
    const auto bytes = bytesOf(data);
    const std::string name = op.file.filename().string();
    const std::string where = "operation " + std::to_string(index) + " (" + name + ")";
    progress_.operation(index, count, name + " to " + hex(op.startAddress, 5) + ", bank " + std::to_string(op.bankType),
                        data.size());
    progress_.message("operation " + std::to_string(index) + "/" + std::to_string(count) + ": " + op.file.string() +
                      " (" + std::to_string(data.size()) + " bytes) to " + hex(op.startAddress, 5) + ", bank " +
                      std::to_string(op.bankType));

    // The application is still running at this point, so the request goes to the job's application
    // port, not to the operation's boot port.
    if (op.goToBootBefore) {
        link_.goToBoot(job_.applicationPort, where + ", go to boot");
        progress_.message("  the application restarts into the boot loader");
    }
    if (op.goToAppBefore && link_.sessionOpen()) link_.goToApplication(op.port, where + ", go to application");
    // A session is opened only when none is left open, so operations that do not leave the boot
    // loader share one session.
    if (!link_.sessionOpen()) {
        const SessionInfo s =
            link_.openSession(op.port, job_.protections, job_.addressProtection, op.protectionEnabled);
        progress_.message("session started: boot loader version " + std::to_string(s.bootLoaderVersion) + ", " +
                          std::to_string(s.window) + " blocks of " + std::to_string(s.block) + " bytes in flight");
    }
    // The boot loader chooses the block size when the session opens; writes and reads are cut to
    // it.
    const std::size_t block = link_.session().block;

    const bool pairPart = isPairStart(op.bankType, op.startAddress);
    // This is set before the erase, so a failure from the erase onward tells run that the pair was
    // begun.
    if (pairPart) pairStarted_ = true;
    // The erase payload carries bank, memory type, whole-memory flag, start address and data
    // length, so the device can limit the erase to the range.
    PayloadWriter erase;
    erase.u8(op.bankType)
        .u8(op.memoryType)
        .u8(op.eraseMemory ? 1 : 0)
        .u32(op.startAddress)
        .u32(static_cast<std::uint32_t>(data.size()));
    link_.request(Command::Erase, op.port, erase.take(), where + ", erase");
    progress_.message(op.eraseMemory ? "  bank erased" : "  range erased");

    // Write the blocks, a window at a time.
    std::vector<DeviceLink::Pending> blocks;
    // For example, 1000 bytes with 256-byte blocks give offsets 0, 256, 512 and 768, and the last
    // block holds 232 bytes. Each block's offset is stored in tag so that its acknowledgement can
    // be matched.
    for (std::size_t off = 0; off < data.size(); off += block) {
        DeviceLink::Pending p;
        p.command = Command::Write;
        p.port = op.port;
        p.retries = link_.retries();
        p.tag = off;
        const std::size_t n = std::min(block, data.size() - off);
        p.payload = PayloadWriter().u32(static_cast<std::uint32_t>(off)).bytes(bytes.subspan(off, n)).take();
        blocks.push_back(std::move(p));
    }
    std::size_t done = 0;
    link_.pipeline(blocks, where + ", write", [&](DeviceLink::Pending& p, const Datagram& d) {
        PayloadReader r(d.payload);
        // The answer's first byte is skipped, and the offset that follows must equal the block's
        // tag.
        r.u8();
        const auto off = r.u32();
        if (!r.ok() || *off != p.tag) throw UpdateFailed(where + ": the device acknowledged the wrong block");
        // The payload's first 4 bytes are the offset, so the rest is the count of data bytes in
        // this block.
        done += p.payload.size() - 4;
        link_.stats().bytesWritten += p.payload.size() - 4;
        progress_.bytes(done, data.size());
    });

    // The device's CRC-32 of what it holds must be the file's: an answer
    // without it, or with another one, is no confirmation.
    const BankMark mark = markOf(bytes);
    // The request carries the file's length and CRC-32, and the answer must carry the device's own
    // CRC-32 after one leading byte.
    const Datagram verified = link_.request(
        Command::Verify, op.port, PayloadWriter().u32(mark.length).u32(mark.crc).take(), where + ", CRC check");
    PayloadReader vr(verified.payload);
    vr.u8();
    const auto deviceCrc = vr.u32();
    if (!vr.ok())
        throw UpdateFailed(where + ", CRC check: the device's answer carries no CRC-32, so nothing confirms that it "
                                   "holds the file");
    if (*deviceCrc != mark.crc)
        throw UpdateFailed(where + ", CRC check: the device reports CRC-32 " + hex(*deviceCrc, 8) +
                           " for the written data, the file has " + hex(mark.crc, 8));
    progress_.message("  written, CRC-32 " + hex(mark.crc, 8) + " verified by the device");

    // Read-back requests go to the secondary port, in the same block size as the write.
    if (op.readBack) {
        progress_.message("  reading back");
        std::vector<DeviceLink::Pending> reads;
        for (std::size_t off = 0; off < data.size(); off += block)
            reads.push_back(link_.readRequest(op.bankType, op.startAddress, static_cast<std::uint32_t>(off),
                                              std::min(block, data.size() - off), op.portSec));
        std::size_t readDone = 0;
        link_.pipeline(reads, where + ", read-back", [&](DeviceLink::Pending& p, const Datagram& d) {
            PayloadReader r(d.payload);
            r.u8();
            const auto off = r.u32();
            const auto got = r.rest();
            // The expected length is recomputed from the offset the same way the write cut its
            // blocks.
            const std::size_t n = std::min(block, data.size() - p.tag);
            if (!r.ok() || *off != p.tag || got.size() != n)
                throw UpdateFailed(where + ": the device answered the read-back of offset " + std::to_string(p.tag) +
                                   " with the wrong block");
            // At the first differing byte the message gives both the device address (start plus
            // offset) and the position in the file.
            for (std::size_t k = 0; k < n; ++k) {
                if (got[k] != bytes[p.tag + k]) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf,
                                  ": read-back mismatch at address 0x%05zX (byte %zu of the file): the device holds "
                                  "0x%02X, the file 0x%02X",
                                  op.startAddress + p.tag + k, p.tag + k, got[k], bytes[p.tag + k]);
                    throw UpdateFailed(where + buf);
                }
            }
            readDone += n;
            link_.stats().bytesRead += n;
            progress_.bytes(readDone, data.size());
        });
        progress_.message("  read back, identical to the file");
    }
    // A bank's mark is recorded only after CRC and read-back passed. The commit therefore goes out
    // in the operation of the second bank, before that operation's check-sum, internal-data or
    // go-to-application steps.
    if (pairPart) {
        (op.startAddress == kBank1Area.first ? bank1_ : bank2_) = mark;
        if (bank1_ && bank2_) commitPair(where, op.port);
    }
    if (op.writeCss) {
        PayloadWriter w;
        // The check-sum record is the address, the command, a length of 8, then the CRC-32 and the
        // file length, 4 bytes each.
        w.u32(op.addressCss).u8(op.commandCss).u8(8).u32(mark.crc).u32(mark.length);
        link_.request(Command::WriteInternal, op.port, w.take(), where + ", check sum");
        progress_.message("  check sum stored at " + hex(op.addressCss, 5));
    }
    if (op.writeInternalData) {
        PayloadWriter w;
        // The data length is sent in a single byte.
        w.u32(op.widAddress).u8(op.widCommand).u8(static_cast<std::uint32_t>(op.widData.size())).bytes(op.widData);
        link_.request(Command::WriteInternal, op.port, w.take(), where + ", internal data");
        progress_.message("  internal data written at " + hex(op.widAddress, 5));
    }
    if (op.goToAppAfter) {
        link_.goToApplication(op.port, where + ", go to application");
        progress_.message("  the device starts its application");
    }
}

// The payload holds the length and CRC-32 of both verified banks. pairCommitted_ becomes true only
// after the device answered the commit.
void Updater::commitPair(const std::string& where, std::uint16_t port) {
    PayloadWriter w;
    w.u32(bank1_->length).u32(bank1_->crc).u32(bank2_->length).u32(bank2_->crc);
    link_.request(Command::Commit, port, w.take(), where + ", commit of the configuration pair");
    pairCommitted_ = true;
    progress_.message("  configuration pair committed: the converter now uses the new bank1.bin and bank2.bin");
}

void Updater::run() {
    // The files are checked before link_.start(), so a refused job sends no datagram.
    if (!filesRead_) checkFiles();
    const auto start = Clock::now();
    try {
        link_.start();
        // Every error thrown while operations run, including those from DeviceLink, is rethrown as
        // UpdateFailed. When the pair was begun but not committed, the reason adds that the old
        // configuration stays.
        for (std::size_t i = 0; i < job_.operations.size(); ++i) runOperation(i);
    } catch (const std::exception& e) {
        std::string reason = e.what();
        if (pairStarted_ && !pairCommitted_)
            reason += "; the converter keeps its previous configuration (the new bank1.bin and bank2.bin were not "
                      "committed)";
        throw UpdateFailed(reason);
    }
    // The duration is recorded only when every operation succeeded.
    link_.stats().seconds = std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace tessivor::update
