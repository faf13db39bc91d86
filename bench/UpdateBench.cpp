// Transfer speed of the updater against the device simulator over loopback:
// the example project's bank1.bin and bank2.bin plus a 512 KiB firmware
// stand-in, without read-back, with no loss and with 20 % loss each way.
#include "image/USaveBincc.hpp"
#include "update/DeviceSimulator.hpp"
#include "update/Updater.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace tessivor;

// Receives the updater's progress reports and drops every one, so no output is produced while
// transfers are timed.
struct Quiet : update::UpdateProgress {
    void message(const std::string&) override {}
    void operation(int, int, const std::string&, std::size_t) override {}
    void bytes(std::size_t, std::size_t) override {}
};

// Owns a temporary folder holding the three files one update sends. They are written once per
// benchmark and removed with the folder on destruction, with removal errors ignored. totalBytes
// adds up every written file's size, which is the payload of one update.
struct Files {
    fs::path dir;
    std::size_t totalBytes = 0;
    Files() {
        std::random_device rd;
        // The random suffix keeps benchmarks that run at the same time from sharing a folder.
        dir = fs::temp_directory_path() / ("tessivor-update-bench-" + std::to_string(rd()));
        fs::create_directories(dir);
        image::ImageCompiler c(fs::path(TESSIVOR_SOURCE_DIR) / "examples" / "demo");
        c.Build_Image();
        write(dir / "bank1.bin", c.bank1());
        write(dir / "bank2.bin", c.bank2());
        std::vector<std::uint8_t> fw(512 * 1024);
        // With a fixed seed, the 512 KiB of firmware bytes are the same at every run.
        std::mt19937 rng(48260);
        for (auto& b : fw) b = static_cast<std::uint8_t>(rng());
        write(dir / "Sim48260.sim", fw);
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const fs::path& f, std::span<const std::uint8_t> bytes) {
        std::ofstream(f, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        totalBytes += bytes.size();
    }
};

update::Job job(const Files& files, std::uint16_t bootPort, std::uint16_t secPort) {
    update::Job j;
    j.version = "1000";
    j.ipAddressDev = "127.0.0.1";
    j.ip = {127, 0, 0, 1};
    j.bootPort = bootPort;
    j.bootPortSec = secPort;
    j.applicationPort = bootPort;
    j.addressProtection = 0x07800;
    j.protections = update::kProtectionCodesIp;
    const auto op = [&](const char* name, std::uint32_t start, std::uint8_t bank, bool last) {
        update::JobOperation o;
        o.port = bootPort;
        o.portSec = secPort;
        o.file = files.dir / name;
        o.startAddress = start;
        o.bankType = bank;
        o.goToAppAfter = last;
        return o;
    };
    j.operations = {op("Sim48260.sim", 0x8000, 1, false), op("bank1.bin", 0x07000, 2, false),
                    op("bank2.bin", 0x80000, 2, true)};
    return j;
}

// Each iteration runs one whole update with a fresh Updater against the same simulator and adds
// its retransmissions. For example, 10 iterations give 10 × totalBytes bytes processed and
// resent_per_run = resent / 10.
void transfer(benchmark::State& state, double loss) {
    Files files;
    update::SimulatorOptions o;
    o.stateDir = files.dir / "device";
    // The ports are given as 0, and the ports actually used are read back from the simulator after
    // open().
    o.appPort = o.bootPort = o.bootPortSec = 0;
    o.loss = loss;
    o.seed = 20261213;
    update::DeviceSimulator sim(o, [](const std::string&) {});
    sim.open();
    std::atomic<bool> stop{false};
    // The device runs on its own thread until `stop` is set, sharing sim and stop by reference.
    std::thread device([&] { sim.run(stop); });
    const update::Job j = job(files, sim.bootPort(), sim.bootPortSec());
    Quiet quiet;
    std::size_t resent = 0;
    for (auto _ : state) {
        update::Updater updater(j, update::UpdaterOptions{}, quiet);
        updater.run();
        resent += updater.stats().retransmissions;
    }
    // The thread is stopped and joined before returning, because it refers to sim and files, which
    // are locals destroyed at the end of this function.
    stop = true;
    device.join();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.totalBytes));
    state.counters["resent_per_run"] = static_cast<double>(resent) / static_cast<double>(state.iterations());
}

void BM_TransferNoLoss(benchmark::State& state) { transfer(state, 0); }
void BM_TransferLoss20(benchmark::State& state) { transfer(state, 0.2); }

BENCHMARK(BM_TransferNoLoss)->Unit(benchmark::kMillisecond)->UseRealTime();
// The lossy case runs for at least two seconds, so resent_per_run is averaged over more updates.
BENCHMARK(BM_TransferLoss20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
