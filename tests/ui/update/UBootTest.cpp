// The update dialog. Echo requests go only to 127.0.0.1: every test that
// runs the real probe guards it, so that no other address can be reached.
#include "update/UBoot.hpp"
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "lang/StringTable.hpp"

#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using tessivor::test::MessageRecorder;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {

// The real probe, refusing any address outside 127.0.0.0/8.
class LoopbackOnlyProbe : public update::EchoProbe {
public:
    void send(const update::Ipv4Address& address) override {
        if (address[0] != 127) {
            ++refused;
            throw std::logic_error("a test tried to reach an address outside 127.0.0.0/8");
        }
        real_.send(address);
    }
    bool replied() override { return real_.replied(); }
    static inline int refused = 0;

private:
    update::LinuxEchoProbe real_;
};

// A probe that never sends anything: every request fails at once.
class RefusingProbe : public update::EchoProbe {
public:
    void send(const update::Ipv4Address&) override { throw Error("Network is unreachable"); }
    bool replied() override { return false; }
};

struct Setup {
    TempDir dir;
    AppContext ctx;
    std::unique_ptr<TFBoot> boot;

    explicit Setup(const std::string& lastIp = "127.0.0.1") {
        ctx.folders = app::ProgramFolders::forDataDir(dir / "data");
        ctx.folders.createMissing();
        fs::create_directories(ctx.folders.Projects_Dir / "Plant" / "bin");
        ctx.project.open(ctx.folders.Projects_Dir, "Plant");
        ctx.settings.Last_IP_Address = lastIp;
        boot = std::make_unique<TFBoot>(ctx);
        boot->updaterDir = dir / "exe";
        fs::create_directories(boot->updaterDir);
        boot->probeFactory = [] { return std::make_unique<LoopbackOnlyProbe>(); };
        LoopbackOnlyProbe::refused = 0;
    }
    fs::path jobFile() const { return ctx.folders.Exe_Dir / "Ethernet_Update.xml"; }
    // A stand-in updater: records its arguments, then runs for `seconds`.
    void standInUpdater(int seconds) {
        const fs::path script = boot->updaterDir / "Ethernet_Update";
        test::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\nsleep " +
                                    std::to_string(seconds) + "\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    QStringList addressTexts() const {
        QStringList out;
        for (QLineEdit* e : boot->E_IP) out << e->text();
        return out;
    }
};

bool probeAllowed() {
    try {
        update::LinuxEchoProbe probe;
        return true;
    } catch (const update::ProbeUnavailable&) {
        return false;
    }
}

} // namespace

class UBootTest : public QObject {
    Q_OBJECT

private slots:
    void layoutTextsAndKeyboardPath() {
        Setup s("192.168.2.205"); // only shown, never tested
        s.boot->open();
        QCOMPARE(s.boot->size(), QSize(449, 230));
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
        const QList<QWidget*> expected = {s.boot->E_IP[1],
                                          s.boot->E_IP[2],
                                          s.boot->E_IP[3],
                                          s.boot->CB_Update_Options,
                                          s.boot->CB_Update_Option_Read_Back,
                                          s.boot->Btn_Cancel,
                                          s.boot->Btn_Update,
                                          s.boot->E_IP[0]};
        QList<QWidget*> walked;
        QWidget* w = s.boot->E_IP[0];
        for (int i = 0; i < expected.size(); ++i) {
            do w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(s.boot.get()));
            walked << w;
        }
        QCOMPARE(walked, expected);
        s.boot->reject();
    }

    void dotMovesOnAndIsNeverTyped() {
        Setup s;
        s.boot->open();
        QTest::keyClick(s.boot->E_IP[0], '.');
        QCOMPARE(s.boot->focusWidget(), s.boot->E_IP[1]);
        QTest::keyClick(s.boot->E_IP[3], '.');
        QCOMPARE(s.addressTexts(), QStringList({"127", "0", "0", "1"}));
        // Pasted dots are kept out too.
        s.boot->E_IP[3]->selectAll();
        s.boot->E_IP[3]->insert("1.2");
        QCOMPARE(s.boot->E_IP[3]->text(), QString("1"));
        s.boot->reject();
    }

    void addressThatDoesNotSplitKeepsTheBoxes() {
        Setup s;
        s.boot->open();
        s.boot->E_IP[2]->setText("9");
        s.boot->reject();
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
        s.boot->probeFactory = [] { return std::make_unique<RefusingProbe>(); };
        s.boot->open();
        s.boot->CB_Update_Options->setCurrentIndex(2);
        s.boot->CB_Update_Option_Read_Back->setChecked(false);
        s.boot->E_IP[3]->setText("7");
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        QTRY_COMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, QString("Error!!! Check the Ip Address"));
        QVERIFY(s.boot->isVisible());
        QVERIFY(s.boot->Btn_Update->isEnabled());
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
            if (reason != "not an executable")
                fs::permissions(s.boot->updaterDir / "Ethernet_Update", fs::perms::owner_all);
        }
        MessageRecorder boxes;
        s.boot->open();
        s.boot->CB_Update_Options->setCurrentIndex(1);
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        // The button waits while the test runs.
        QVERIFY(s.boot->testRunning());
        QVERIFY(!s.boot->Btn_Update->isEnabled());
        QTRY_COMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QVERIFY(
            boxes.boxes[0].text.contains(QString::fromStdString((s.boot->updaterDir / "Ethernet_Update").string())));
        QVERIFY2(boxes.boxes[0].text.contains(reason), qPrintable(boxes.boxes[0].text));
        QVERIFY(fs::exists(s.jobFile()));
        QCOMPARE(s.ctx.Update_Option, 1);
        QVERIFY(s.boot->isVisible());
        QCOMPARE(LoopbackOnlyProbe::refused, 0);
        s.boot->reject();
    }

    void busyIndicatorWhileTheUpdaterRuns() {
        if (!probeAllowed()) QSKIP("echo requests are not allowed on this machine");
        Setup s;
        s.standInUpdater(1);
        MessageRecorder boxes;
        QString waitText;
        test::OnModal modal([&](QWidget* m) {
            if (m->objectName() == "TFWaitProgram") waitText = m->findChild<QLabel*>("L_Wait")->text();
        });
        s.boot->open();
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(s.boot->updaterDir / "arguments.txt") && s.boot->Btn_Update->isEnabled(),
                                 10000);
        QVERIFY(waitText.startsWith("Waiting for the updater"));
        QVERIFY(boxes.boxes.empty());
        // The job file lies in the data folder, not beside the updater: its
        // path is the one argument.
        QCOMPARE(test::readFile(s.boot->updaterDir / "arguments.txt"), s.jobFile().string() + "\n");
        QCOMPARE(s.ctx.settings.Last_IP_Address, std::string("127.0.0.1"));
        QVERIFY(s.boot->isVisible());
        s.boot->reject();
    }

    void updaterStillRunningAfterTheWaitIsNoticed() {
        if (!probeAllowed()) QSKIP("echo requests are not allowed on this machine");
        Setup s;
        s.standInUpdater(2);
        s.boot->updaterWait = std::chrono::milliseconds(300);
        MessageRecorder boxes;
        s.boot->open();
        QTest::mouseClick(s.boot->Btn_Update, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(int(boxes.boxes.size()), 1, 10000);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Information);
        QVERIFY(boxes.boxes[0].text.contains("background"));
        s.boot->reject();
    }

    void languageChangeReachesTheDialog() {
        Setup s;
        s.boot->open();
        s.boot->CB_Update_Options->setCurrentIndex(2);
        s.boot->reject();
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
        app::Settings settings;
        settings.Project_Name = "Plant";
        settings.Last_IP_Address = "127.0.0.1";
        app::saveSettings(settings, dir / "Tessivor.xml");
        const fs::path script = dir / "Ethernet_Update";
        test::writeFile(script, "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/arguments.txt\"\n");
        fs::permissions(script, fs::perms::owner_all);
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        QVERIFY(!w->boot);
        QTimer closer;
        test::OnModal modal([&](QWidget* m) {
            auto* boot = qobject_cast<TFBoot*>(m);
            if (!boot || closer.isActive()) return;
            boot->updaterDir = dir.path();
            boot->probeFactory = [] { return std::make_unique<LoopbackOnlyProbe>(); };
            QTest::mouseClick(boot->Btn_Update, Qt::LeftButton);
            QObject::connect(&closer, &QTimer::timeout, boot, [&, boot] {
                if (fs::exists(dir / "arguments.txt") && boot->Btn_Update->isEnabled()) boot->reject();
            });
            closer.start(20);
        });
        QTimer::singleShot(10000, [&] {
            if (w->boot) w->boot->reject();
        });
        QTest::mouseClick(w->main->Btn_CreateBin, Qt::LeftButton);
        QVERIFY(boxes.boxes.empty());
        QVERIFY(fs::exists(dir / "PROJECTS" / "Plant" / "bin" / "bank1.bin"));
        QVERIFY(fs::exists(dir / "Ethernet_Update.xml"));
        // Beside the updater, the job file needs no argument.
        QCOMPARE(test::readFile(dir / "arguments.txt"), std::string("0\n"));
        w->main->close();
        QCOMPARE(app::loadSettings(dir / "Tessivor.xml").settings.Last_IP_Address, std::string("127.0.0.1"));
    }

    void cleanup() { lang::Strings().resetToBuiltin(); }
};

QTEST_MAIN(UBootTest)
#include "UBootTest.moc"
