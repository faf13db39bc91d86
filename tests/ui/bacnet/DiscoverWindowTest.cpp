// The Discover window against a BACnet/IP device played by another stack
// (tests/bacnet-peer, on 127.0.0.1 only): from the access editor's
// Discover button through the import window to the rules, which equal
// those of the device's EDE file; a silent network; a device that stops
// answering, whose objects are imported only when the user says so.
//
// With TESSIVOR_SCREENSHOT=FILE the window is saved there once the device
// has answered (scripts/screenshot-discovery).
#include "bacnet/BACnetAccess.hpp"
#include "bacnet/UBACnetAccess.hpp"
#include "bacnet/UDiscoverBACnet.hpp"
#include "bacnet/UImportEDEFile.hpp"
#include "lang/StringTable.hpp"
#include "update/UdpSocket.hpp"

#include "BacnetPeer.hpp"
#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using bacnet::Table;
using tessivor::test::BacnetPeer;
using tessivor::test::MessageRecorder;
using tessivor::test::OnModal;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {

// The EDE file served by the peer and the reference the imported rules are checked against.
// Because both sides read the same file, the entry counts and the rule grids must match exactly.
const fs::path kDeviceEde = fs::path(TESSIVOR_TEST_DATA) / "ede" / "discovery-device_48obj_utf8_crlf.csv";

// A fixture built from a temporary project folder, a context, an import window and the access
// window built over both. Members are constructed in declaration order, so `dir`, `ctx` and
// `importWindow` already exist when `window` receives them.
struct Editor {
    TempDir dir;
    AppContext ctx;
    TFImportEDEFile importWindow;
    TFBACnetAccess window{ctx, importWindow};

    // `Set_Files` is called after `Project_Dir` is set and before `File_ParGen` is used. The
    // ParGen file written here gives the access window a master type of 0 to read.
    Editor() {
        ctx.project.Project_Dir = dir.path();
        ctx.project.Set_Files();
        test::writeFile(ctx.project.File_ParGen,
                        "<ParGen><BACnet_Master_Type>0</BACnet_Master_Type></ParGen><!--SW_VERSION = 1.010-->");
        window.show();
    }
};

// Points the window at 127.0.0.1:`port` and searches; waits for the end.
void search(TFDiscoverBACnet& w, int port, const char* listen = "1") {
    // The window's own port is reset to 0 before every search, including repeated searches on one
    // window.
    w.localPort = 0;
    w.E_Address->setText("127.0.0.1");
    w.E_Port->setText(QString::number(port));
    // The listen time defaults to "1". The silent-network test relies on this value when it
    // requires at least 1000 ms to pass.
    w.E_Listen->setText(listen);
    w.Btn_Search->click();
    // The search runs asynchronously, so the window must still be busy right after the click. Then
    // we wait up to 5 s for it to finish. A failing check here only leaves this helper, and the
    // calling test goes on.
    QVERIFY(w.busy());
    QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 5000);
}

// A screenshot is taken only when the environment variable is set. Its value is used as the target
// file name, decoded from the local 8-bit encoding.
void saveScreenshot(TFDiscoverBACnet& w) {
    const QByteArray file = qgetenv("TESSIVOR_SCREENSHOT");
    if (!file.isEmpty()) w.grab().save(QString::fromLocal8Bit(file));
}

} // namespace

class DiscoverWindowTest : public QObject {
    Q_OBJECT

private slots:
    // `OnModal` receives each modal window in turn. The first is the Discover window, where we
    // search and press Read. The next is the import window, which is counted and confirmed.
    // `MessageRecorder` captures the message box that follows.
    void discoverFillsTheImportWindowWithTheRulesOfTheEdeFile() {
        BacnetPeer peer({"--instance", "4711", "--ede", kDeviceEde.string()});
        QVERIFY(peer.port() > 0);
        Editor e;
        MessageRecorder boxes;
        int importShown = 0;
        OnModal act([&](QWidget* modal) {
            // After the search, the one row shows instance 4711, taken from the peer's
            // `--instance` argument. Returning after the Read click lets the import window come up
            // as the next modal.
            if (auto* d = qobject_cast<TFDiscoverBACnet*>(modal)) {
                search(*d, peer.port());
                QCOMPARE(d->model()->rowCount(), 1);
                QCOMPARE(d->L_Status->text(), QString("1 device(s) answered"));
                QCOMPARE(d->model()->index(0, 0).data().toString(), QString("4711"));
                QVERIFY(d->Btn_Read->isEnabled());
                saveScreenshot(*d);
                d->Btn_Read->click();
                return;
            }
            // Any modal that is not the Discover window has to be the import window, otherwise the
            // test fails here.
            auto* import = qobject_cast<TFImportEDEFile*>(modal);
            QVERIFY(import);
            ++importShown;
            QCOMPARE(import->E_ID_IP->text(), QString("127.0.0.1"));
            // The import window lists as many entries as loading the same EDE file directly
            // yields.
            QCOMPARE(import->list().entries().size(), bacnet::Load_EDE_File(kDeviceEde).entries.size());
            import->Btn_OK->click();
        });
        // The click runs the whole modal chain before it returns. Exactly one import window means
        // Read led to a single import.
        e.window.Btn_Discover->click();
        QCOMPARE(importShown, 1);

        // The same rules as the EDE file of the device gives, and the
        // import says how many.
        bacnet::AccessTables expected(0);
        // The expected rules come from importing the file's entries into fresh tables with the
        // same address the import window showed, 127.0.0.1.
        const bacnet::EdeImportResult added =
            bacnet::importEdeEntries(expected, bacnet::Load_EDE_File(kDeviceEde).entries, "127.0.0.1");
        // One information box reports the read and write counts returned by the reference import.
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Information);
        QCOMPARE(boxes.boxes[0].text, QString("Read rules added: %1, write rules added: %2")
                                          .arg(added.readAdded)
                                          .arg(added.writeAdded));
        // Every data row from 1 to `kDataRows` is compared, for both tables, from column 1 onward.
        // Column 0 is left out of the comparison.
        for (Table t : {Table::Read, Table::Write})
            for (int r = 1; r <= bacnet::kDataRows; ++r)
                for (int c = 1; c < expected.grid(t).columnCount(); ++c)
                    QCOMPARE(e.window.editor().tables.grid(t).at(r, c), expected.grid(t).at(r, c));
        // This check keeps the grid comparison from passing on two empty write tables.
        QVERIFY(e.window.editor().tables.tableLength(Table::Write) > 0);
    }

    // The target is a loopback UDP socket on a port of the system's choice that never answers.
    // With a listen time of "1", the search must last at least a second, show no rows, keep Read
    // disabled and leave the dismiss button reading "Close".
    void silentNetworkSaysNoDeviceAnswered() {
        update::UdpSocket silent;
        silent.bind({127, 0, 0, 1}, 0);
        TFDiscoverBACnet w;
        w.show();
        QElapsedTimer clock;
        clock.start();
        search(w, silent.localPort());
        QVERIFY(clock.elapsed() >= 1000);
        QCOMPARE(w.L_Status->text(), QString("No device answered"));
        QCOMPARE(w.model()->rowCount(), 0);
        QVERIFY(!w.Btn_Read->isEnabled());
        QCOMPARE(w.Btn_Close->text(), QString("Close"));
    }

    // With the peer at instance 4711, a range of 1–4000 excludes it and finds nothing. Widening
    // the high end to 5000 includes it, so one row appears.
    void rangeLeavesOutOtherDevices() {
        BacnetPeer peer({"--instance", "4711", "--objects", "2"});
        TFDiscoverBACnet w;
        w.show();
        w.E_RangeLow->setText("1");
        w.E_RangeHigh->setText("4000");
        search(w, peer.port());
        QCOMPARE(w.model()->rowCount(), 0);
        w.E_RangeHigh->setText("5000");
        search(w, peer.port());
        QCOMPARE(w.model()->rowCount(), 1);
    }

    // This runs twice: once declining and once accepting the partial import. A 100 ms APDU timeout
    // with one retry lets the read give up well within the 10 s wait.
    void deviceStoppingHalfWayImportsOnlyWhenTheUserSaysSo() {
        for (const bool take : {false, true}) {
            BacnetPeer peer({"--instance", "4711", "--ede", kDeviceEde.string(), "--no-segmentation", "--no-rpm",
                             "--stop-after", "60"});
            TFDiscoverBACnet w;
            w.apduTimeout = std::chrono::milliseconds(100);
            w.retries = 1;
            w.show();
            search(w, peer.port());
            QCOMPARE(w.model()->rowCount(), 1);
            // Whichever answer the recorder gives to the "stopped answering" question decides the
            // rest of the test.
            MessageRecorder boxes(take ? BoxAnswer::Yes : BoxAnswer::No);
            w.Btn_Read->click();
            QTRY_VERIFY_WITH_TIMEOUT(!w.busy(), 10000);
            QCOMPARE(boxes.boxes.size(), std::size_t{1});
            QVERIFY2(boxes.boxes[0].text.contains("stopped answering after"), qPrintable(boxes.boxes[0].text));
            QVERIFY(boxes.boxes[0].text.contains("Import the objects read so far?"));
            // Accepting closes the dialog as Accepted with some entries, but fewer than 40.
            // Declining keeps the dialog open with no entries.
            if (take) {
                QCOMPARE(w.result(), int(QDialog::Accepted));
                QVERIFY(!w.entries().empty());
                QVERIFY(w.entries().size() < 40);
            } else {
                QVERIFY(w.isVisible());
                QVERIFY(w.entries().empty());
            }
        }
    }

    // The window is activated first because `focusWidget` is only checked against an active
    // window. A host name is refused with one error box and focus on the address field, and no
    // search starts. Port 0 is refused with focus on the port field.
    void wrongInputIsRefusedAtItsField() {
        TFDiscoverBACnet w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        MessageRecorder boxes;
        w.E_Address->setText("plant.local");
        w.Btn_Search->click();
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QCOMPARE(boxes.boxes[0].text,
                 QString("Error!! The device address must be an IPv4 address such as 192.168.1.20"));
        QCOMPARE(QApplication::focusWidget(), w.E_Address);
        QVERIFY(!w.busy());

        w.E_Address->setText("127.0.0.1");
        w.E_Port->setText("0");
        w.Btn_Search->click();
        QCOMPARE(QApplication::focusWidget(), w.E_Port);

        // Broadcast is asked for explicitly: the address box gives way to
        // the interface list.
        w.CB_Broadcast->setChecked(true);
        QVERIFY(!w.E_Address->isEnabled());
        QVERIFY(w.CB_Interface->isEnabled());
        w.CB_Broadcast->setChecked(false);
        QVERIFY(w.E_Address->isEnabled());
    }

    // Each label must be the buddy of its field, so its mnemonic moves focus there. Labels need
    // text and fields need tooltips. The device list and the interface box need accessible names,
    // and model column 1 is headed "Address".
    void controlsHaveNamesHintsAndAKeyboardPath() {
        Editor e;
        QCOMPARE(e.window.Btn_Discover->text(), QString("Discover"));
        QVERIFY(!e.window.Btn_Discover->toolTip().isEmpty());
        TFDiscoverBACnet w;
        for (auto [label, edit] : std::initializer_list<std::pair<QLabel*, QWidget*>>{{w.L_Address, w.E_Address},
                                                                                      {w.L_Port, w.E_Port},
                                                                                      {w.L_Range, w.E_RangeLow},
                                                                                      {w.L_RangeTo, w.E_RangeHigh},
                                                                                      {w.L_Listen, w.E_Listen}}) {
            QCOMPARE(label->buddy(), edit);
            QVERIFY(!label->text().isEmpty());
            QVERIFY(!edit->toolTip().isEmpty());
        }
        for (QWidget* control :
             std::initializer_list<QWidget*>{w.CB_Broadcast, w.CB_Interface, w.Btn_Search, w.Btn_Read, w.Btn_Close})
            QVERIFY2(!control->toolTip().isEmpty(), qPrintable(control->objectName()));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.LV_Devices)->text(QAccessible::Name),
                 QString("Devices that answered"));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.CB_Interface)->text(QAccessible::Name),
                 QString("Broadcast on"));
        QCOMPARE(w.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Address"));
    }
};

// `QTEST_MAIN` creates the application and runs each private slot as a test. The moc include is
// needed because the `Q_OBJECT` class lives in a .cpp file.
QTEST_MAIN(DiscoverWindowTest)
#include "DiscoverWindowTest.moc"
