// The update dialog. Echo requests go only to 127.0.0.1: every test that
// runs the real probe guards it, so that no other address can be reached.
#include "update/UBoot.hpp"
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "lang/StringTable.hpp"

#include "BackgroundProgram.hpp"
#include "LoopbackProbe.hpp"
#include "TempDir.hpp"
#include "UiTestSupport.hpp"
#include "image/USaveBincc.hpp"
#include "update/DeviceState.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <regex>

using namespace tessivor;
using namespace tessivor::ui;
using tessivor::test::LoopbackOnlyProbe;
using tessivor::test::MessageRecorder;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A probe that never sends anything: every request fails at once.
class RefusingProbe : public update::EchoProbe {
public:
    void send(const update::Ipv4Address&) override { throw Error("Network is unreachable"); }
    bool replied() override { return false; }
};

// Gives each test its own temporary data folder, context with the project "Plant", and a dialog
// whose updater folder and probe factory point at places the test controls. Nothing is shared
// between tests except the static LoopbackOnlyProbe::refused counter, which the constructor
// resets.
struct Setup {
    // Declared first, so it is built before ctx and boot and destroyed after them. The dialog and
    // context go before the folders they use are removed.
    TempDir dir;
    AppContext ctx;
    std::unique_ptr<TFBoot> boot;

    explicit Setup(const std::string& lastIp = "127.0.0.1") {
        ctx.folders = app::ProgramFolders::forDataDir(dir / "data");
        ctx.folders.createMissing();
        // The project folder with its bin subfolder must exist before ctx.project.open is called
        // on it.
        fs::create_directories(ctx.folders.Projects_Dir / "Plant" / "bin");
        ctx.project.open(ctx.folders.Projects_Dir, "Plant");
        ctx.settings.Last_IP_Address = lastIp;
        // With the image present the dialog opens on option 0.
        // firmwareImageMissingIsSaidAndConfigurationChosen removes it to get option 2 and the
        // note.
        test::writeFile(ctx.folders.Master_Dir / "Sim48260.sim", "firmware"); // installed with the program
        // Built only after ctx is filled in. The firmware image is looked for at open(), not here:
        // removing it after construction still changes what open() shows.
        boot = std::make_unique<TFBoot>(ctx);
        boot->updaterDir = dir / "exe";
        fs::create_directories(boot->updaterDir);
        // Every probe the dialog makes is a LoopbackOnlyProbe. Tests compare its refused counter
        // with 0 to show that no echo left for another address.
        boot->probeFactory = [] { return std::make_unique<LoopbackOnlyProbe>(); };
        LoopbackOnlyProbe::refused = 0;
    }
    // The job file goes to the data folder's Exe_Dir. Tests check whether it exists to tell if the
    // dialog got past the echo test.
    fs::path jobFile() const { return ctx.folders.Exe_Dir / "Ethernet_Update.xml"; }
    // A stand-in updater: records its arguments, runs for `seconds`, then
    // ends as the real one does with `exitCode` (0: a summary line; else an
    // error line). `before` runs first (it may say that its window shows).
    void standInUpdater(double seconds, int exitCode = 0, const std::string& before = {}) {
        const fs::path script = boot->updaterDir / "Ethernet_Update";
        // With exit code 0 the script prints only the summary line to stdout. Otherwise it prints
        // "update failed" to stdout, the "error: ..." line to stderr, then exits with the code.
        // The failure row expects the label to show the stderr text without its "error: " prefix.
        const std::string end = exitCode == 0 ? "echo 'update complete: 2 operations'\n"
                                              : "echo 'update failed'\necho 'error: the device at 127.0.0.1 stopped "
                                                "answering' >&2\nexit " +
                                                    std::to_string(exitCode) + "\n";
        // The script first writes each argument on its own line to arguments.txt beside itself.
        // One argument therefore gives exactly the path plus "\n". std::to_string(0.5) yields
        // "0.500000", so the script runs "sleep 0.500000".
        test::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\n" + before +
                                    "sleep " + std::to_string(seconds) + "\n" + end);
        // owner_all gives the owner read, write and execute, so the dialog can start the script.
        fs::permissions(script, fs::perms::owner_all);
    }
    QString result() const { return s_result(boot.get()); }
    static QString s_result(TFBoot* b) { return b->L_Update_Result->text(); }
    QStringList addressTexts() const {
        QStringList out;
        for (QLineEdit* e : boot->E_IP) out << e->text();
        return out;
    }
};

// An empty reason means echo requests may be sent here. Each test that would send a real echo
// skips otherwise.
bool probeAllowed() { return test::echoUnavailableReason().empty(); }

} // namespace

// Each private slot is one test. Qt calls cleanup after every one, so a language loaded by one
// test never reaches the next.
class UBootTest : public QObject {
    Q_OBJECT

private slots:
    void layoutTextsAndKeyboardPath() {
        // Update is never pressed in this test, so this address is only split into the boxes and
        // never probed.
        Setup s("192.168.2.205"); // only shown, never tested
        s.boot->open();
        // The frame's panels plus the result panel under the options.
        QCOMPARE(s.boot->size(), QSize(449, 274));
        QCOMPARE(s.addressTexts(), QStringList({"192", "168", "2", "205"}));
        QCOMPARE(s.boot->windowTitle(), QString("Update Device by Ethernet (UDP)"));
        QCOMPARE(s.boot->L_SW_Desc->text(), QString("Update Device Using the Ethernet Port"));
        QCOMPARE(s.boot->CB_Update_Options->count(), 3);
        QCOMPARE(s.boot->CB_Update_Options->itemText(2), QString("Configuration"));
        QCOMPARE(s.boot->CB_Update_Options->currentIndex(), 0);
        QVERIFY(s.boot->CB_Update_Option_Read_Back->isChecked());
        QCOMPARE(s.boot->E_IP[3]->mapTo(s.boot.get(), QPoint(0, 0)), QPoint(203, 69 + 23));
        QCOMPARE(s.boot->Btn_Update->geometry().size(), QSize(228, 28));
        QCOMPARE(s.boot->focusWidget(), s.boot->E_IP[0]);
        QCOMPARE(s.boot->E_IP[1]->accessibleName(), QString("Insert second byte of IP Address"));
        QCOMPARE(s.boot->E_IP[1]->toolTip(), QString("Insert second byte of IP Address"));
        QCOMPARE(s.boot->L_Update_Option->buddy(), s.boot->CB_Update_Options);

        // Tab walks every control in order, and back to the first box.
        QCOMPARE(s.boot->Btn_Compare->text(), QString("Compare with Device"));
        QVERIFY(!s.boot->Btn_Compare->toolTip().isEmpty());
        QCOMPARE(s.boot->L_Update_Result->accessibleName(), QString("Result of the last update"));
        // The walk starts on E_IP[0], so the list begins with E_IP[1]. It ends on E_IP[0], which
        // proves the tab chain closes on itself.
        const QList<QWidget*> expected = {
            s.boot->E_IP[1],     s.boot->E_IP[2],           s.boot->E_IP[3],
            s.boot->Btn_Compare, s.boot->CB_Update_Options, s.boot->CB_Update_Option_Read_Back,
            s.boot->Btn_Cancel,  s.boot->Btn_Update,        s.boot->E_IP[0]};
        QList<QWidget*> walked;
        QWidget* w = s.boot->E_IP[0];
        for (int i = 0; i < expected.size(); ++i) {
            // Steps through the focus chain, skipping widgets that take no Tab focus or are hidden
            // in the dialog. Each pass of the outer loop records the next real tab stop.
            do w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(s.boot.get()));
            walked << w;
        }
        QCOMPARE(walked, expected);
        // Closing with reject leaves nothing committed, so the next open starts from ctx and the
        // settings.
        s.boot->reject();
    }

    void dotMovesOnAndIsNeverTyped() {
        Setup s;
        s.boot->open();
        QTest::keyClick(s.boot->E_IP[0], '.');
        QCOMPARE(s.boot->focusWidget(), s.boot->E_IP[1]);
        // A dot in the last box has no box to move to, and it still leaves "1" unchanged.
        QTest::keyClick(s.boot->E_IP[3], '.');
        QCOMPARE(s.addressTexts(), QStringList({"127", "0", "0", "1"}));
        // Pasted dots are kept out too.
        s.boot->E_IP[3]->selectAll();
        // The selection is replaced by the insert. The box keeping "1" shows "1.2" was not taken
        // as it stands.
        s.boot->E_IP[3]->insert("1.2");
        QCOMPARE(s.boot->E_IP[3]->text(), QString("1"));
        s.boot->reject();
    }

    void addressThatDoesNotSplitKeepsTheBoxes() {
        Setup s;
        s.boot->open();
        // Edited and then rejected. The loop shows this unsaved "9" survives because each bad
        // setting is ignored.
        s.boot->E_IP[2]->setText("9");
        s.boot->reject();
        // Three octets, five octets, an octet above 255 and an empty text: none splits into four
        // valid bytes. So each open keeps the boxes as they were, 127.0.9.1.
        for (const char* text : {"10.1.2", "10.1.2.3.4", "10.1.2.300", ""}) {
            s.ctx.settings.Last_IP_Address = text;
            s.boot->open();
            QCOMPARE(s.addressTexts(), QStringList({"127", "0", "9", "1"}));
            s.boot->reject();
        }
    }

    void failedTestChangesNothing() {
        Setup s;
        MessageRecorder boxes;
        // Replaces the loopback probe, so the echo test fails without any packet being sent.
        s.boot->probeFactory = [] { return std::make_unique<RefusingProbe>(); };
        s.boot->open();
        s.boot->CB_Update_Options->setCurrentIndex(2);
        s.boot->CB_Update_Option_Read_Back->setChecked(false);
        s.boot->E_IP[3]->setText("7");
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        // QTRY because the result of the echo test arrives through the event loop rather than
        // inside the click.
        QTRY_COMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        // The address comes from the boxes, with E_IP[3] now "7", not from the saved setting.
        QCOMPARE(boxes.boxes[0].text, QString("No answer from 127.0.0.7 (Network is unreachable)"));
        QVERIFY(s.boot->isVisible());
        QVERIFY(s.boot->Btn_Update->isEnabled());
        // The option, read-back flag and address only reach ctx and the settings after a passing
        // test. The reopen below shows the boxes come back from those unchanged values.
        QCOMPARE(s.ctx.Update_Option, 0);
        QCOMPARE(s.ctx.Read_Back, true);
        QCOMPARE(s.ctx.settings.Last_IP_Address, std::string("127.0.0.1"));
        QVERIFY(!fs::exists(s.jobFile()));
        s.boot->reject();
        s.boot->open();
        QCOMPARE(s.boot->CB_Update_Options->currentIndex(), 0);
        QVERIFY(s.boot->CB_Update_Option_Read_Back->isChecked());
        s.boot->reject();
    }

    void missingUpdaterIsReported_data() {
        QTest::addColumn<QString>("updater");
        QTest::addColumn<QString>("reason");
        // An empty updater text means no file is written. The other two rows write a script that
        // either lacks the execute bit or names an interpreter that does not exist.
        QTest::newRow("missing") << QString() << QString("was not found");
        QTest::newRow("not executable") << QString("#!/bin/sh\n") << QString("not an executable");
        QTest::newRow("no interpreter") << QString("#!/nonexistent/interpreter\n") << QString("could not be started");
    }

    void missingUpdaterIsReported() {
        if (!probeAllowed()) QSKIP("echo requests are not allowed on this machine");
        QFETCH(QString, updater);
        QFETCH(QString, reason);
        Setup s;
        if (!updater.isEmpty()) {
            test::writeFile(s.boot->updaterDir / "Ethernet_Update", updater.toStdString());
            // Only the "not an executable" row keeps writeFile's permissions. The interpreter row
            // is made executable, so it fails only when started.
            if (reason != "not an executable")
                fs::permissions(s.boot->updaterDir / "Ethernet_Update", fs::perms::owner_all);
        }
        MessageRecorder boxes;
        s.boot->open();
        s.boot->CB_Update_Options->setCurrentIndex(2);
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        // The button waits while the test runs.
        QVERIFY(s.boot->testRunning());
        QVERIFY(!s.boot->Btn_Update->isEnabled());
        QTRY_COMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QVERIFY(
            boxes.boxes[0].text.contains(QString::fromStdString((s.boot->updaterDir / "Ethernet_Update").string())));
        QVERIFY2(boxes.boxes[0].text.contains(reason), qPrintable(boxes.boxes[0].text));
        // The job file is written before the launch, so it exists even though the updater could
        // not start. Update_Option is committed as 2 for the same reason.
        QVERIFY(fs::exists(s.jobFile()));
        QCOMPARE(s.ctx.Update_Option, 2);
        QVERIFY(s.boot->isVisible());
        // The error shown in the box is also left in the result label.
        QCOMPARE(s.result(), boxes.boxes[0].text);
        QVERIFY(s.boot->Btn_Update->isEnabled());
        // Zero refusals means every echo the test sent went to 127.0.0.1.
        QCOMPARE(LoopbackOnlyProbe::refused, 0);
        s.boot->reject();
    }

    void theDialogShowsWhatTheUpdaterSaid_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("success") << 0 << QString("Update done: update complete: 2 operations");
        QTest::newRow("failure") << 1 << QString("Update failed: the device at 127.0.0.1 stopped answering");
    }

    void theDialogShowsWhatTheUpdaterSaid() {
        if (!probeAllowed()) QSKIP("echo requests are not allowed on this machine");
        QFETCH(int, exitCode);
        QFETCH(QString, shown);
        Setup s;
        s.standInUpdater(0.5, exitCode);
        MessageRecorder boxes;
        QString waitText;
        bool waitHasCancel = false;
        // Called for each modal widget. It keeps only the wait dialog, found by object name, and
        // records its label and whether it has a cancel button.
        test::OnModal modal([&](QWidget* m) {
            if (m->objectName() != "TFWaitProgram") return;
            waitText = m->findChild<QLabel*>("L_Wait")->text();
            waitHasCancel = m->findChild<QPushButton*>("Btn_Cancel") != nullptr;
        });
        s.boot->open();
        s.boot->CB_Update_Options->setCurrentIndex(2);
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        // 15 s covers the echo test, the wait dialog and the script's half-second sleep.
        QTRY_COMPARE_WITH_TIMEOUT(s.result(), shown, 15000);
        QVERIFY(waitText.startsWith("Waiting for the updater"));
        QVERIFY(waitHasCancel);
        // Even the failure row gives no message box; the updater's result appears only in the
        // label.
        QVERIFY(boxes.boxes.empty());
        QVERIFY(s.boot->Btn_Update->isEnabled());
        QVERIFY(!s.boot->updaterRunning());
        // The job file lies in the data folder, not beside the updater: its
        // path is the one argument. The updater's output is kept beside it.
        QCOMPARE(test::readFile(s.boot->updaterDir / "arguments.txt"), s.jobFile().string() + "\n");
        // The updater's output is written to this log, and it includes the word "update".
        QVERIFY(test::readFile(s.ctx.folders.Exe_Dir / "Ethernet_Update.log").find("update") != std::string::npos);
        QCOMPARE(s.ctx.settings.Last_IP_Address, std::string("127.0.0.1"));
        QVERIFY(s.boot->isVisible());
        s.boot->reject();
        // The result stays until the next update.
        s.boot->open();
        // Reopening does not clear the label; only the next update replaces it.
        QCOMPARE(s.result(), shown);
        s.boot->reject();
    }

    void theWaitEndsWhenTheUpdaterShowsItsWindowOrOnCancel_data() {
        QTest::addColumn<bool>("window");
        QTest::newRow("window shown") << true;
        QTest::newRow("cancel") << false;
    }

    void theWaitEndsWhenTheUpdaterShowsItsWindowOrOnCancel() {
        if (!probeAllowed()) QSKIP("echo requests are not allowed on this machine");
        QFETCH(bool, window);
        Setup s;
        // The script runs for 2 s and ends with exit code 1. In the "window shown" row it first
        // prints the line that ends the wait at once.
        s.standInUpdater(2, 1, window ? "echo progress window shown\n" : "");
        MessageRecorder boxes;
        bool waited = false;
        test::OnModal modal([&](QWidget* m) {
            if (m->objectName() != "TFWaitProgram") return;
            waited = true;
            // The button is the timer's context, so the click is dropped if the wait dialog and
            // its button are destroyed within the 200 ms.
            if (!window) QTimer::singleShot(200, m->findChild<QPushButton*>("Btn_Cancel"), &QPushButton::click);
        });
        s.boot->open();
        s.boot->CB_Update_Options->setCurrentIndex(2);
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        // The wait is over long before the updater ends; the dialog follows it.
        QTRY_VERIFY_WITH_TIMEOUT(s.boot->updaterRunning(), 10000);
        QVERIFY(waited);
        if (window)
            QCOMPARE(s.result(), QString("The updater is running; its window shows the progress"));
        else
            QVERIFY2(s.result().startsWith("The updater \"" + QString::fromStdString((s.boot->updaterDir / "Ethernet_Update").string()) +
                                            "\" is still running after ") &&
                         s.result().endsWith("; this dialog shows its result when it ends."),
                     qPrintable(s.result()));
        // Both buttons stay disabled until the updater ends, so no second update or compare can
        // start alongside it.
        QVERIFY(!s.boot->Btn_Update->isEnabled());
        QVERIFY(!s.boot->Btn_Compare->isEnabled());
        // Once the 2 s sleep is over, the script's exit code 1 replaces the running text with the
        // failure line, still without a message box.
        QTRY_COMPARE_WITH_TIMEOUT(s.result(), QString("Update failed: the device at 127.0.0.1 stopped answering"),
                                  10000);
        QVERIFY(s.boot->Btn_Update->isEnabled());
        QVERIFY(boxes.boxes.empty());
        s.boot->reject();
    }

    void closingTheDialogNeverEndsTheUpdater() {
        if (!probeAllowed()) QSKIP("echo requests are not allowed on this machine");
        // Held on the heap so the dialog can be destroyed while its updater is still running.
        auto s = std::make_unique<Setup>();
        s->standInUpdater(1.5, 0, "echo progress window shown\n");
        MessageRecorder boxes;
        s->boot->open();
        s->boot->CB_Update_Options->setCurrentIndex(2);
        QTest::mouseClick(s->boot->Btn_Update, Qt::LeftButton);
        // Waits for the wait dialog to go: the updater is running and the update dialog is the
        // active modal again.
        QTRY_VERIFY_WITH_TIMEOUT(s->boot->updaterRunning() && QApplication::activeModalWidget() == s->boot.get(),
                                 10000);
        // Taken from ctx, which outlives the dialog that is destroyed below.
        const fs::path log = s->ctx.folders.Exe_Dir / "Ethernet_Update.log";
        // The dialog, and with it everything that follows the updater, goes.
        s->boot->reject();
        s->boot.reset();
        // The updater still ends as it would have.
        QTRY_VERIFY_WITH_TIMEOUT(test::readFile(log).find("update complete") != std::string::npos, 10000);
    }

    void firmwareImageMissingIsSaidAndConfigurationChosen() {
        Setup s;
        fs::remove(s.ctx.folders.Master_Dir / "Sim48260.sim");
        s.boot->open();
        // Without the image the dialog chooses Configuration, index 2, and shows a note naming the
        // missing file.
        QCOMPARE(s.boot->CB_Update_Options->currentIndex(), 2);
        QVERIFY(s.boot->L_Firmware_Note->isVisible());
        QCOMPARE(s.boot->L_Firmware_Note->text(), QString("No firmware image: Sim48260.sim is missing"));
        // Chosen anyway: refused before anything is sent.
        MessageRecorder boxes;
        s.boot->CB_Update_Options->setCurrentIndex(1);
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        // A plain QCOMPARE rather than QTRY: the missing image is refused inside the click, before
        // any echo test starts.
        QCOMPARE(int(boxes.boxes.size()), 1);
        QVERIFY(boxes.boxes[0].text.startsWith("The firmware image \""));
        QVERIFY(!s.boot->testRunning());
        s.boot->reject();
        test::writeFile(s.ctx.folders.Master_Dir / "Sim48260.sim", "firmware");
        s.boot->open();
        // Once the image is back, open() returns to option 0 and hides the note.
        QCOMPARE(s.boot->CB_Update_Options->currentIndex(), 0);
        QVERIFY(!s.boot->L_Firmware_Note->isVisible());
        s.boot->reject();
    }

    void addressesOfNoSingleDeviceAreRefusedAndLeadingZerosDropped() {
        Setup s("127.000.000.001");
        // Any probe made here fails at once, so an accepted address could not reach the network
        // either.
        s.boot->probeFactory = [] { return std::make_unique<RefusingProbe>(); };
        s.boot->open();
        QCOMPARE(s.addressTexts(), QStringList({"127", "0", "0", "1"}));
        MessageRecorder boxes;
        const QStringList ip = {"224", "0", "0", "1"};
        for (int i = 0; i < 4; ++i) s.boot->E_IP[static_cast<std::size_t>(i)]->setText(ip[i]);
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].text, QString("224.0.0.1 is not the address of one device (multicast): enter the "
                                              "converter's own address"));
        QVERIFY(!s.boot->testRunning());
        QTest::mouseClick(s.boot->Btn_Compare, Qt::LeftButton);
        QCOMPARE(int(boxes.boxes.size()), 2);
        QVERIFY(!s.boot->comparing());
        s.boot->reject();
    }

    void compareWithDeviceListsWhatTheDeviceHolds() {
        // A simulator on 127.0.0.1 holding the demo project's image except
        // for one field; the dialog reads it and lists the difference.
        TempDir data;
        Setup s;
        const fs::path project = s.ctx.folders.Projects_Dir / "Plant";
        // overwrite_existing is needed because Setup has already created Plant/bin.
        fs::copy(fs::path(TESSIVOR_EXAMPLES) / "demo", project,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::string parGen = test::readFile(project / "ParGen.xml");
        const std::string port = "<MQTT_Server_Port>8883<";
        // Only the MQTT port differs, 8883 in the project against 8884 in the device. The listing
        // shows it as "8884 -> 8883", device value first.
        parGen.replace(parGen.find(port), port.size(), "<MQTT_Server_Port>8884<");
        test::writeFile(data / "other/ParGen.xml", parGen);
        // The other project gets the same certificates and the same two XML files, so its image
        // differs from the project's in that one field.
        fs::copy(project / "Certificates", data / "other/Certificates", fs::copy_options::recursive);
        fs::copy(project / "MQTT_Set_Topic.xml", data / "other/MQTT_Set_Topic.xml");
        fs::copy(project / "BACnet_Master_Access.xml", data / "other/BACnet_Master_Access.xml");
        image::ImageCompiler other(data / "other");
        other.Build_Image();
        // Turns a byte span into a std::string so writeFile can store the bank images.
        const auto bytes = [](std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); };
        test::writeFile(data / "state/bank1.bin", bytes(other.bank1()));
        test::writeFile(data / "state/bank2.bin", bytes(other.bank2()));
        // Records both banks as the committed pair, with the marks of their bytes. The listing
        // expects a line starting "committed pair (bank1.bin 2048 bytes".
        update::CommitState committed;
        committed.pair = update::CommitState::Pair::Committed;
        committed.bank1 = update::markOf(other.bank1());
        committed.bank2 = update::markOf(other.bank2());
        test::writeFile(data / "state/commit.txt", update::commitRecordText(committed));
        // Port 0 lets the system pick free ports, and --max-time 60 bounds the simulator's life.
        test::BackgroundProgram sim("tessivor-devsim",
                                    {"--state", (data / "state").string(), "--app-port", "0", "--boot-port", "0",
                                     "--boot-port-sec", "0", "--max-time", "60"});
        std::smatch m;
        const std::string ready = sim.waitForLine("ready ", std::chrono::seconds(10));
        // The chosen port is read from the "ready" line. For example, "boot_port=40123" points the
        // dialog at port 40123.
        QVERIFY2(std::regex_search(ready, m, std::regex("boot_port=(\\d+)")), sim.output().c_str());
        s.boot->devicePort = static_cast<std::uint16_t>(std::stoi(m[1]));

        MessageRecorder boxes;
        QString listed;
        test::OnModal modal([&](QWidget* w) {
            if (w->objectName() != "TFDeviceCompare") return;
            listed = w->findChild<QPlainTextEdit*>("M_Differences")->toPlainText();
            // Accepted through a zero-delay timer, so the compare dialog closes after the handler
            // returns.
            QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->accept(); });
        });
        s.boot->open();
        QTest::mouseClick(s.boot->Btn_Compare, Qt::LeftButton);
        // The compare runs in the background: the label says the device is being read and Update
        // is disabled meanwhile.
        QVERIFY(s.boot->comparing());
        QVERIFY(s.result().startsWith("Reading the device at 127.0.0.1"));
        QVERIFY(!s.boot->Btn_Update->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 15000);
        QVERIFY2(listed.contains("committed pair (bank1.bin 2048 bytes"), qPrintable(listed));
        QVERIFY2(listed.endsWith("~ mqtt.Server_Port: 8884 -> 8883\n1 difference\n"), qPrintable(listed));
        QTRY_COMPARE(s.result(), QString("1 difference"));
        QVERIFY(boxes.boxes.empty());
        // A compare writes no job file and starts no updater.
        QVERIFY(!fs::exists(s.jobFile())); // nothing was written, nothing launched
        QVERIFY(s.boot->Btn_Update->isEnabled());
        s.boot->reject();
        // Only the reading session reached the device.
        const std::string out = sim.stop();
        QVERIFY2(out.find("went to the application") != std::string::npos, out.c_str());
        QVERIFY2(out.find("bank1.bin:") == std::string::npos, out.c_str());
    }

    void languageChangeReachesTheDialog() {
        Setup s;
        s.boot->open();
        // Chosen and then rejected, so this index is never committed. After the language change
        // the combo shows ctx's option 0.
        s.boot->CB_Update_Options->setCurrentIndex(2);
        s.boot->reject();
        // These two entries replace the text of combo item 1 and the accessible name of the first
        // address box, as the compares below check.
        lang::Strings().applyLanguageText("STR1016 = Nur Firmware\nSTR1021 = Erstes Byte der Adresse\n");
        s.boot->Set_Lang();
        QCOMPARE(s.boot->CB_Update_Options->itemText(1), QString("Nur Firmware"));
        QCOMPARE(s.boot->E_IP[0]->accessibleName(), QString("Erstes Byte der Adresse"));
        QCOMPARE(s.boot->CB_Update_Options->currentIndex(), 0);
    }

    void wholeRoadFromTheMainWindow() {
        // Update Device UDP builds the image, opens the dialog (created on
        // its first use), tests 127.0.0.1, writes the job file beside the
        // updater and starts it.
        if (!probeAllowed()) QSKIP("echo requests are not allowed on this machine");
        TempDir dir;
        fs::create_directories(dir / "PROJECTS" / "Plant");
        fs::copy(fs::path(TESSIVOR_EXAMPLES) / "demo", dir / "PROJECTS" / "Plant", fs::copy_options::recursive);
        app::Settings settings;
        settings.Project_Name = "Plant";
        settings.Last_IP_Address = "127.0.0.1";
        app::saveSettings(settings, dir / "Tessivor.xml");
        const fs::path script = dir / "Ethernet_Update";
        // This updater only records its argument count, so "0" shows it was started with no
        // argument.
        test::writeFile(script, "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/arguments.txt\"\n");
        fs::permissions(script, fs::perms::owner_all);
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        // The update dialog does not exist before its first use.
        QVERIFY(!w->boot);
        QTimer closer;
        test::OnModal modal([&](QWidget* m) {
            auto* boot = qobject_cast<TFBoot*>(m);
            // Sets up only the first time the dialog appears. Once the closer is running, later
            // modal calls are ignored.
            if (!boot || closer.isActive()) return;
            boot->updaterDir = dir.path();
            boot->probeFactory = [] { return std::make_unique<LoopbackOnlyProbe>(); };
            QTest::mouseClick(boot->Btn_Update, Qt::LeftButton);
            // Every 20 ms, the dialog is closed once the updater has run and Update is enabled
            // again.
            QObject::connect(&closer, &QTimer::timeout, boot, [&, boot] {
                if (fs::exists(dir / "arguments.txt") && boot->Btn_Update->isEnabled()) boot->reject();
            });
            closer.start(20);
        });
        // A fallback after 10 s, so a dialog that never finishes cannot hold the test forever.
        QTimer::singleShot(10000, [&] {
            if (w->boot) w->boot->reject();
        });
        // Returns only after the modal dialog opened by this click has closed.
        QTest::mouseClick(w->main->Btn_CreateBin, Qt::LeftButton);
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.boxes.empty() ? QString() : boxes.boxes[0].text));
        QVERIFY(fs::exists(dir / "PROJECTS" / "Plant" / "bin" / "bank1.bin"));
        QVERIFY(fs::exists(dir / "Ethernet_Update.xml"));
        // Beside the updater, the job file needs no argument.
        QCOMPARE(test::readFile(dir / "arguments.txt"), std::string("0\n"));
        w->main->close();
        // Closing the main window saves the settings, with the address kept as tested.
        QCOMPARE(app::loadSettings(dir / "Tessivor.xml").settings.Last_IP_Address, std::string("127.0.0.1"));
    }

    void projectThatFailsItsCheckIsRefusedWithItsProblems() {
        // A project whose check fails, or that would give the converter no
        // address, never reaches the dialog: nothing is built.
        TempDir dir;
        const fs::path project = dir / "PROJECTS" / "Plant";
        fs::create_directories(project);
        fs::copy(fs::path(TESSIVOR_EXAMPLES) / "demo", project, fs::copy_options::recursive);
        std::string parGen = test::readFile(project / "ParGen.xml");
        const std::string poll = "<NTP_Poll_Time>3600</NTP_Poll_Time>";
        // An empty NTP poll time makes the project fail its check. The whole problem list appears
        // in one error box.
        parGen.replace(parGen.find(poll), poll.size(), "<NTP_Poll_Time></NTP_Poll_Time>");
        test::writeFile(project / "ParGen.xml", parGen);
        app::Settings settings;
        settings.Project_Name = "Plant";
        app::saveSettings(settings, dir / "Tessivor.xml");
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        int dialogs = 0;
        test::OnModal modal([&](QWidget* m) {
            if (qobject_cast<TFBoot*>(m)) {
                ++dialogs;
                static_cast<QDialog*>(m)->reject();
            }
        });
        QTest::mouseClick(w->main->Btn_CreateBin, Qt::LeftButton);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, QString("This project cannot be loaded into a device:\n- ParGen.xml: Error NTP!! "
                                              "Poll Time must be between 0 and 10000000 seconds"));
        // The check fails before the dialog opens and before bank1.bin is built.
        QCOMPARE(dialogs, 0);
        QVERIFY(!fs::exists(project / "bin" / "bank1.bin"));
        w->main->close();
    }

    // Puts back the built-in strings after every test, so the German texts loaded in
    // languageChangeReachesTheDialog reach no other test.
    void cleanup() { lang::Strings().resetToBuiltin(); }
};

QTEST_MAIN(UBootTest)
#include "UBootTest.moc"
