// The whole road through the window: Update Device UDP builds the demo
// project's image, the update dialog tests 127.0.0.1, writes the job and
// starts the real Ethernet_Update, which fills a tessivor-devsim on
// 127.0.0.1. The simulator's memory must then equal the project's bank
// files and the firmware image byte for byte.
//
// The job names the converter's fixed ports (10000, 2008, 2007). Run as
// root, the test moves into a network namespace of its own, so that these
// ports are free whatever else runs on the machine and no packet can leave
// it; otherwise it uses the machine's loopback and skips when the ports are
// taken. Every program it starts ends by itself (the simulator after one
// session or 90 s, the updater at its own time limit) and is killed when
// the test ends in any way.
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "update/UBoot.hpp"

#include "BackgroundProgram.hpp"
#include "LoopbackProbe.hpp"
#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <random>

using namespace tessivor;
using namespace tessivor::ui;
using tessivor::test::MessageRecorder;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {

const fs::path kDemo = fs::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";
const fs::path kBinDir = TESSIVOR_BIN_DIR;

// Brings the loopback interface of the current network namespace up.
bool loopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    if (up) {
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
        up = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    }
    ::close(fd);
    return up;
}

// Moves this thread (the one that starts the programs and sends the echo
// requests) into a fresh network namespace with only a loopback; stays in
// the machine's namespace when that is not allowed.
bool enterPrivateLoopback() {
    if (::geteuid() != 0) return false;
    const int original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (original < 0) return false;
    bool entered = ::unshare(CLONE_NEWNET) == 0;
    if (entered && !loopbackUp()) {
        entered = false;
        if (::setns(original, CLONE_NEWNET) != 0) std::abort(); // never carry on without a loopback
    }
    ::close(original);
    return entered;
}

// Kills, by process id, every process still running the updater copy at
// `exe` (one the test started and that outlived it).
class UpdaterReaper {
public:
    explicit UpdaterReaper(const fs::path& exe) : exe_(fs::weakly_canonical(exe)) {}
    ~UpdaterReaper() {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code linkError;
            if (fs::read_symlink(e.path() / "exe", linkError) == exe_) ::kill(std::stoi(name), SIGKILL);
        }
    }

private:
    fs::path exe_;
};

std::string randomBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::mt19937 rng(seed);
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

bool sameBytes(const fs::path& a, const fs::path& b) {
    const std::string x = test::readFile(a);
    return !x.empty() && x == test::readFile(b);
}

} // namespace

class UpdateRoadTest : public QObject {
    Q_OBJECT

    bool privateNetwork_ = false;

private slots:
    void initTestCase() { privateNetwork_ = enterPrivateLoopback(); }

    void updateDialogFillsTheSimulator_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("mstp");
        QTest::addColumn<bool>("readBack");
        QTest::addColumn<bool>("updaterBesideData");
        // A portable build (job beside the updater, no argument), and an
        // installed one (job in the data folder, passed as the argument).
        QTest::newRow("firmware and configuration, BACnet/IP, portable") << 0 << false << true << true;
        QTest::newRow("configuration, BACnet MS/TP, installed") << 2 << true << false << false;
    }

    void updateDialogFillsTheSimulator() {
        QFETCH(int, option);
        QFETCH(bool, mstp);
        QFETCH(bool, readBack);
        QFETCH(bool, updaterBesideData);
        if (const std::string why = test::echoUnavailableReason(); !why.empty())
            QSKIP(qPrintable("echo requests cannot be sent from this machine: " + QString::fromStdString(why)));

        // The data folder: the demo project, a firmware stand-in, the settings.
        TempDir dir;
        const fs::path project = dir / "PROJECTS/demo";
        fs::create_directories(project);
        fs::copy(kDemo, project, fs::copy_options::recursive);
        if (mstp) {
            std::string parGen = test::readFile(project / "ParGen.xml");
            const std::string from = "<BACnet_Master_Type>0</BACnet_Master_Type>";
            const std::size_t at = parGen.find(from);
            QVERIFY(at != std::string::npos);
            parGen.replace(at, from.size(), "<BACnet_Master_Type>1</BACnet_Master_Type>");
            test::writeFile(project / "ParGen.xml", parGen);
            // The demo's access rules name BACnet/IP devices, which an MS/TP
            // project's check refuses: this one has none.
            fs::remove(project / "BACnet_Master_Access.xml");
        }
        const fs::path firmware = dir / "MASTER/Sim48260.sim";
        test::writeFile(firmware, randomBytes(64 * 1024, 48260));
        app::Settings settings;
        settings.Project_Name = "demo";
        settings.Last_IP_Address = "127.0.0.1";
        app::saveSettings(settings, dir / "Tessivor.xml");

        // The real updater, copied where the dialog looks for it.
        const fs::path updaterDir = updaterBesideData ? dir.path() : dir / "program";
        fs::create_directories(updaterDir);
        fs::copy_file(kBinDir / "Ethernet_Update", updaterDir / "Ethernet_Update");
        const UpdaterReaper reaper(updaterDir / "Ethernet_Update");

        const fs::path memory = dir / "converter";
        test::BackgroundProgram sim("tessivor-devsim", {"--state", memory.string(), "--bind", "127.0.0.1", "--variant",
                                                        mstp ? "mstp" : "ip", "--sessions", "1", "--max-time", "90"});
        const std::string ready = sim.waitForLine("ready ", std::chrono::seconds(10));
        if (ready.empty()) {
            const std::string out = sim.stop();
            if (privateNetwork_) QFAIL(qPrintable("the simulator did not start: " + QString::fromStdString(out)));
            QSKIP(qPrintable("the job's ports are taken on this machine: " + QString::fromStdString(out)));
        }
        QCOMPARE(ready, std::string("ready address=127.0.0.1 app_port=10000 boot_port=2008 boot_port_sec=2007"));

        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        bool pressed = false, closed = false;
        QTimer closer;
        test::OnModal modal([&](QWidget* m) {
            auto* boot = qobject_cast<TFBoot*>(m);
            if (!boot || pressed) return;
            pressed = true;
            boot->updaterDir = updaterDir;
            boot->probeFactory = [] { return std::make_unique<test::LoopbackOnlyProbe>(); };
            boot->updaterWait = std::chrono::seconds(60);
            boot->CB_Update_Options->setCurrentIndex(option);
            boot->CB_Update_Option_Read_Back->setChecked(readBack);
            QTest::mouseClick(boot->Btn_Update, Qt::LeftButton);
            // Closed once the test is over and the wait for the updater has ended.
            QObject::connect(&closer, &QTimer::timeout, boot, [&, boot] {
                if (QApplication::activeModalWidget() == boot && !boot->testRunning() &&
                    boot->Btn_Update->isEnabled()) {
                    closed = true;
                    boot->reject();
                }
            });
            closer.start(50);
        });
        QTimer::singleShot(90000, w->main.get(), [&] {
            if (w->boot) w->boot->reject();
        });
        QTest::mouseClick(w->main->Btn_CreateBin, Qt::LeftButton);
        closer.stop();
        const std::string simOut = sim.stop();

        QVERIFY(pressed);
        QVERIFY(closed);
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.boxes.empty() ? QString() : boxes.boxes[0].text));
        QCOMPARE(test::LoopbackOnlyProbe::refused, 0);
        QVERIFY(fs::exists(dir / "Ethernet_Update.xml"));
        QVERIFY2(simOut.find("session 1: went to the application") != std::string::npos, simOut.c_str());
        const std::string accepted = std::string("protection codes accepted (variant ") + (mstp ? "mstp" : "ip") + ")";
        QVERIFY2(simOut.find(accepted) != std::string::npos, simOut.c_str());
        QVERIFY2(simOut.find("configuration image: checksum valid") != std::string::npos, simOut.c_str());

        QVERIFY2(sameBytes(memory / "bank1.bin", project / "bin/bank1.bin"), simOut.c_str());
        QVERIFY2(sameBytes(memory / "bank2.bin", project / "bin/bank2.bin"), simOut.c_str());
        if (option == 0)
            QVERIFY2(sameBytes(memory / "firmware.bin", firmware), simOut.c_str());
        else
            QVERIFY(!fs::exists(memory / "firmware.bin"));

        w->main->close();
        QCOMPARE(app::loadSettings(dir / "Tessivor.xml").settings.Last_IP_Address, std::string("127.0.0.1"));
    }
};

QTEST_MAIN(UpdateRoadTest)
#include "UpdateRoadTest.moc"
