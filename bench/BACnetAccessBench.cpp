// The BACnet access editor and the EDE import window on Qt's offscreen
// platform: opening the editor on a full BACnet_Master_Access.xml (512 read
// and 512 write rules, every attribute filled), and opening the import
// window on the largest EDE file of the test data (1774 object lines).
#include "app/AppContext.hpp"
#include "bacnet/BACnetAccess.hpp"
#include "bacnet/EdeFile.hpp"
#include "bacnet/UBACnetAccess.hpp"
#include "bacnet/UImportEDEFile.hpp"
#include "common/ProjectFiles.hpp"

#include "GridScroll.hpp"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace tessivor;
using namespace tessivor::ui;

namespace {

const fs::path kControllerEde = fs::path(TESSIVOR_SOURCE_DIR) / "tests" / "data" / "ede" /
                                "controller-export_no-edeheader_no-mandatory_1774rows_latin1_crlf.csv";

// A project folder holding the largest access file the editor takes, and
// the master type BACnet/IP.
class FullProject {
public:
    FullProject() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("tessivor-bench-" + std::to_string(rd()));
        fs::create_directories(dir_);
        namespace rc = bacnet::readcol;
        namespace wc = bacnet::writecol;
        bacnet::AccessTables t(bacnet::kMasterIp);
        for (int r = 1; r <= bacnet::kDataRows; ++r) {
            const std::string n = std::to_string(r);
            const std::string position = std::to_string((2 * (r - 1)) % 1438);
            grid::TextGrid& g = t.read();
            g.set(r, rc::Enable, "Y");
            g.set(r, rc::Device, "192.168.10." + std::to_string(r % 250));
            g.set(r, rc::ObjectType, "Analog Input");
            g.set(r, rc::Instance, n);
            g.set(r, rc::Property, "Present Value (85)");
            g.set(r, rc::NumByte, "2");
            g.set(r, rc::EnDest, "Y");
            g.set(r, rc::DNet, "5");
            g.set(r, rc::DLen, "6");
            g.set(r, rc::DAdd, "192.168.20.15:47808");
            g.set(r, rc::PollTime, "1000");
            g.set(r, rc::MaxErr, "3");
            g.set(r, rc::Position, position);
            g.set(r, rc::StartBit, "0");
            g.set(r, rc::Mnemonic, "Supply air temperature of air handler " + n);
            grid::TextGrid& w = t.write();
            w.set(r, wc::Enable, "Y");
            w.set(r, wc::Device, "192.168.11." + std::to_string(r % 250));
            w.set(r, wc::ObjectType, "Analog Value");
            w.set(r, wc::DataType, "Real");
            w.set(r, wc::Instance, n);
            w.set(r, wc::Property, "Present Value (85)");
            w.set(r, wc::Priority, "8");
            w.set(r, wc::NumByte, "2");
            w.set(r, wc::EnDest, "Y");
            w.set(r, wc::DNet, "7");
            w.set(r, wc::DLen, "M3");
            w.set(r, wc::DAdd, "1,2,3");
            w.set(r, wc::Change, "Y");
            w.set(r, wc::Timer, "Y");
            w.set(r, wc::PollTime, "60000");
            w.set(r, wc::MaxErr, "3");
            w.set(r, wc::Position, position);
            w.set(r, wc::StartBit, "0");
            w.set(r, wc::Mnemonic, "Set point of air handler " + n);
        }
        std::ofstream(dir_ / kAccessFileName, std::ios::binary) << bacnet::accessFileXml(t);
        std::ofstream(dir_ / kParGenFileName, std::ios::binary)
            << "<ParGen><BACnet_Master_Type>0</BACnet_Master_Type></ParGen><!--SW_VERSION = 1.010-->";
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

// Opening the editor: show() reads the master type, reloads the file into
// both tables and resets the models; grab() paints the whole window
// (title, pages, the visible rows of the read grid, buttons), the first
// paint.
void BM_OpenEditor(benchmark::State& state) {
    AppContext ctx = context();
    TFImportEDEFile importWindow;
    TFBACnetAccess window(ctx, importWindow);
    for (auto _ : state) {
        window.show();
        QPixmap first = window.grab();
        benchmark::DoNotOptimize(first);
        state.PauseTiming();
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["read_rows"] = window.editor().tables.tableLength(bacnet::Table::Read);
    state.counters["write_rows"] = window.editor().tables.tableLength(bacnet::Table::Write);
}
BENCHMARK(BM_OpenEditor)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// One page down in the read grid (wrapping at the end) and a synchronous
// repaint of its viewport.
void BM_ScrollRepaint(benchmark::State& state) {
    AppContext ctx = context();
    TFImportEDEFile importWindow;
    TFBACnetAccess window(ctx, importWindow);
    window.show();
    QCoreApplication::processEvents();
    scrollAndRepaint(state, window.ACG1);
    window.hide();
}
BENCHMARK(BM_ScrollRepaint)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

// Reading the EDE file alone (Load_EDE_File), for comparison.
void BM_ReadEdeFile(benchmark::State& state) {
    std::size_t entries = 0;
    for (auto _ : state) {
        const bacnet::EdeLoad load = bacnet::Load_EDE_File(kControllerEde);
        entries = load.entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ReadEdeFile)->Unit(benchmark::kMillisecond);

// Opening the import window: show() reads the EDE file and fills the grid
// (model reset); grab() is its first paint.
void BM_OpenImportWindow(benchmark::State& state) {
    TFImportEDEFile window;
    window.EDE_File = kControllerEde;
    for (auto _ : state) {
        window.show();
        QPixmap first = window.grab();
        benchmark::DoNotOptimize(first);
        state.PauseTiming();
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(window.list().entries().size());
}
BENCHMARK(BM_OpenImportWindow)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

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
