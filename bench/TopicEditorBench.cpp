// The topic editor on a full MQTT_Set_Topic.xml (1024 publish and 1024
// subscribe topics, every attribute filled), on Qt's offscreen platform:
// opening (load, model reset, first paint of the whole window), repainting
// the grid's viewport while scrolling, and the resident memory the open
// editor adds.
#include "app/AppContext.hpp"
#include "common/ProjectFiles.hpp"
#include "mqtt/TopicFile.hpp"
#include "mqtt/UMQTT_Set_Topic.hpp"
#include "mqtt/UTopicTemplate.hpp"

#include "GridScroll.hpp"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tessivor;
using namespace tessivor::ui;

namespace {

std::string text(const char* prefix, int n) { return prefix + std::to_string(n); }

// A project folder holding the largest topic file the editor takes.
class FullProject {
public:
    FullProject() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("tessivor-bench-" + std::to_string(rd()));
        fs::create_directories(dir_);
        namespace a = mqtt::attr;
        mqtt::TopicTables t;
        for (int r = 1; r <= mqtt::Topic_Rows; ++r) {
            grid::TextGrid& p = t.publish;
            p.set(r, a::Topic, text("building/floor3/ahu2/point", r));
            p.set(r, a::Retained, r % 2 ? "Y" : "N");
            p.set(r, a::QoS, "1");
            p.set(r, a::DataType, "Float");
            p.set(r, a::Dimension, "4");
            p.set(r, a::Position, std::to_string(r % 1436));
            p.set(r, a::IPAddress, "10.1.2.3");
            p.set(r, a::FormatHex, "N");
            p.set(r, a::InputTemplate, text("in", r));
            p.set(r, a::Template, "{\"value\": $VALUE$, \"time\": \"$TIME$\", \"desc\": \"$DESC$\"}");
            p.set(r, a::OnChange, "Y");
            p.set(r, a::OnCMD, "N");
            p.set(r, a::OnTimer, "Y");
            p.set(r, a::Time, "60000");
            p.set(r, a::Mnemonic, text("Supply air temperature sensor ", r));
            grid::TextGrid& s = t.subscribe;
            s.set(r, a::Topic, text("building/floor3/ahu2/setpoint", r));
            s.set(r, a::Retained, "N");
            s.set(r, a::QoS, "2");
            s.set(r, a::DataType, "Int");
            s.set(r, a::Dimension, "2");
            s.set(r, a::Position, std::to_string((2 * r) % 1438));
            s.set(r, a::IPAddress, "10.1.2.4");
            s.set(r, a::Port, "1883");
            s.set(r, a::EthType, "TCP");
            s.set(r, a::InputTemplate, text("in", r));
            s.set(r, a::FormatHex, "N");
            s.set(r, a::Template, "{\"set\": $VALUE$}");
            s.set(r, a::Mnemonic, text("Set point ", r));
        }
        std::ofstream(dir_ / kTopicFileName, std::ios::binary) << mqtt::topicFileXml(t);
    }
    ~FullProject() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

FullProject& project() {
    static FullProject p;
    return p;
}

AppContext context() {
    AppContext ctx;
    ctx.project.Project_Dir = project().dir();
    ctx.project.Set_Files();
    return ctx;
}

double residentMiB() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Memory (registered first, so that no earlier window has warmed the heap):
// resident size before the editor exists (the application, its
// fonts and style warmed by a painted window) and after it has opened the
// full file and painted.
void BM_ResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        QWidget warm;
        warm.resize(200, 100);
        warm.show();
        benchmark::DoNotOptimize(warm.grab());
        const double before = residentMiB();
        AppContext ctx = context();
        auto templ = std::make_unique<TFTopicTemplate>();
        auto window = std::make_unique<TFMQTT_Set_Topic>(ctx, *templ);
        window->show();
        benchmark::DoNotOptimize(window->grab());
        window->ACG_Pub->scrollToBottom();
        window->ACG_Pub->viewport()->repaint();
        const double after = residentMiB();
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_added_MiB"] = after - before;
    }
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Opening: show() reloads the file into both tables and resets the models;
// grab() paints the whole window (title, pages, the visible grid rows,
// buttons) into a pixmap, which is the first paint.
void BM_OpenEditor(benchmark::State& state) {
    AppContext ctx = context();
    TFTopicTemplate templ;
    TFMQTT_Set_Topic window(ctx, templ);
    for (auto _ : state) {
        window.show();
        QPixmap first = window.grab();
        benchmark::DoNotOptimize(first);
        state.PauseTiming();
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditor)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// Scrolling: each step moves the publish grid by one page (wrapping at the
// end) and repaints its viewport at once.
void BM_ScrollRepaint(benchmark::State& state) {
    AppContext ctx = context();
    TFTopicTemplate templ;
    TFMQTT_Set_Topic window(ctx, templ);
    window.show();
    QCoreApplication::processEvents();
    scrollAndRepaint(state, window.ACG_Pub);
    window.hide();
}
BENCHMARK(BM_ScrollRepaint)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    project();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
