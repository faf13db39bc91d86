// The communication parameters window on the example project: making it and
// showing it the first time (what the first "Set Communication" of a run
// costs), and showing the kept window again (every later opening, which
// reloads ParGen.xml and lays the window out).
#include "app/AppContext.hpp"
#include "params/UParGen.hpp"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using tessivor::ui::AppContext;
using tessivor::ui::TFParGen;

namespace {

// A data folder holding a copy of examples/demo as the open project.
struct DemoProject {
    fs::path dir;
    AppContext ctx;
    DemoProject() {
        dir = fs::temp_directory_path() / ("tessivor-bench-" + std::to_string(std::random_device{}()));
        ctx.folders = tessivor::app::ProgramFolders::forDataDir(dir);
        fs::create_directories(ctx.folders.Projects_Dir);
        fs::copy(fs::path(TESSIVOR_EXAMPLES) / "demo", ctx.folders.Projects_Dir / "Demo", fs::copy_options::recursive);
        ctx.project.open(ctx.folders.Projects_Dir, "Demo");
    }
    ~DemoProject() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_CreateAndFirstShow(benchmark::State& state) {
    DemoProject demo;
    for (auto _ : state) {
        TFParGen window(demo.ctx);
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
}
BENCHMARK(BM_CreateAndFirstShow)->Unit(benchmark::kMillisecond);

void BM_ShowAgain(benchmark::State& state) {
    DemoProject demo;
    TFParGen window(demo.ctx);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.hide();
        window.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ShowAgain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
