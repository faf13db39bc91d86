// Reading all objects of a 1000-object BACnet/IP device, played by the npm
// stack of tests/bacnet-peer on 127.0.0.1: without segmentation (the
// object list element by element), without segmentation and without
// ReadPropertyMultiple (one ReadProperty per property), and with both.
// Targets: under 30 s without segmentation, under 3 s with both.
#include "BacnetPeer.hpp"
#include "bacnet/discovery/Discovery.hpp"

#include <benchmark/benchmark.h>

namespace d = tessivor::bacnet::discovery;

namespace {

void readDevice(benchmark::State& state, std::vector<std::string> abilities) {
    std::vector<std::string> args{"--instance", "1000", "--objects", "1000"};
    args.insert(args.end(), abilities.begin(), abilities.end());
    tessivor::test::BacnetPeer peer(args);
    if (peer.port() == 0) {
        state.SkipWithError("the BACnet test peer did not start (scripts/install-deps installs it)");
        return;
    }
    d::ClientOptions o;
    o.bindAddress = {127, 0, 0, 1};
    o.localPort = 0;
    d::Client client(o);
    const auto found = client.whoIs({127, 0, 0, 1}, static_cast<std::uint16_t>(peer.port()), false, std::nullopt,
                                    std::chrono::seconds(3), {}, 1);
    if (found.empty()) {
        state.SkipWithError("the device did not answer Who-Is");
        return;
    }
    std::size_t objects = 0;
    for (auto _ : state) {
        const d::DeviceObjects read = d::readDeviceObjects(client, found.front());
        if (read.status != d::ReadStatus::Complete) state.SkipWithError(d::readSummary(read).c_str());
        objects = read.objects.size();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(client.requestsSent()), benchmark::Counter::kAvgIterations);
}

void BM_NoSegmentation(benchmark::State& state) { readDevice(state, {"--no-segmentation"}); }
void BM_NoSegmentationNoRpm(benchmark::State& state) { readDevice(state, {"--no-segmentation", "--no-rpm"}); }
void BM_SegmentationAndRpm(benchmark::State& state) { readDevice(state, {}); }

} // namespace

BENCHMARK(BM_NoSegmentation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_NoSegmentationNoRpm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SegmentationAndRpm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
