// Cost of recomputing the data-area map over the largest tables the editors
// hold: 512 read and 512 write rules, 1024 publish and 1024 subscribe topics.
// The map window recomputes it on every edit of an open editor, so it must
// stay well below a frame (goal: under 10 ms).
#include "image/DataAreaMap.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tessivor;

struct Tables {
    mqtt::TopicTables topics;
    bacnet::AccessTables access{bacnet::kMasterIp};
};

// Every row filled. `crowded`: the values pile up over a few hundred bytes
// (many conflicts, every finding class); else each value has bytes of its
// own and every byte written is read.
Tables maximal(bool crowded) {
    Tables t;
    for (int row = 1; row <= mqtt::Topic_Rows; ++row) {
        const int position = crowded ? (row * 3) % 400 : (row - 1) % 1440;
        for (mqtt::TopicTable table : {mqtt::TopicTable::Publish, mqtt::TopicTable::Subscribe}) {
            grid::TextGrid& g = t.topics.table(table);
            g.set(row, mqtt::attr::Topic, "site/area/value" + std::to_string(row));
            g.set(row, mqtt::attr::QoS, "1");
            g.set(row, mqtt::attr::DataType, "Int");
            g.set(row, mqtt::attr::Dimension, crowded ? "4" : "1");
            g.set(row, mqtt::attr::Position, std::to_string(position));
            g.set(row, mqtt::attr::Template, "{\"value\": $VALUE$}");
        }
    }
    for (bacnet::Table table : {bacnet::Table::Read, bacnet::Table::Write}) {
        grid::TextGrid& g = t.access.grid(table);
        for (int row = 1; row <= bacnet::kDataRows; ++row) {
            const bool binary = row % 4 == 0;
            const int position = crowded ? (row * 5) % 380 : (row - 1) * 2;
            g.set(row, bacnet::attr::Device, "127.0.0." + std::to_string(row % 250 + 1));
            g.set(row, bacnet::attr::ObjectType, binary ? "Binary Value" : "Analog Value");
            g.set(row, bacnet::attr::Property, "Present Value (85)");
            g.set(row, bacnet::attr::NumByte, binary ? "1" : "2");
            g.set(row, bacnet::attr::Position, std::to_string(position));
            g.set(row, bacnet::attr::StartBit, std::to_string(row % 8));
            if (table == bacnet::Table::Write) g.set(row, bacnet::attr::DataType, binary ? "Enumerated" : "Real");
        }
    }
    return t;
}

void BM_MapMaximal(benchmark::State& state) {
    const Tables t = maximal(state.range(0) != 0);
    std::size_t findings = 0;
    for (auto _ : state) {
        const image::DataAreaMap map(t.topics, t.access);
        findings = map.findings().size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_MapMaximal)->Arg(0)->Arg(1)->ArgNames({"crowded"})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
