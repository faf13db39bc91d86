/*
 * Drives the "Set Communication" dialog (TFParGen) with real key, mouse and wheel events over a
 * project called Plant in a temporary data folder, and checks its layout, enabling rules, typing
 * limits, refused and accepted OK, certificate copies, Cancel and close handling, language change,
 * accessibility and how the main window opens it. Each slot builds its own Fixture, can write
 * ParGen.xml before the window exists, and then calls open(), which shows the window and processes
 * the events the opening queued. A MessageRecorder created before open() captures and answers
 * every message box. cleanup() runs after each slot and restores the built-in strings and the
 * message handler, so a language or recorder from one slot does not carry into the next. The
 * helpers type one key at a time and let the event loop run between keys, because the window moves
 * the focus and selects texts while the user types.
 */
#include "params/ParGenWindow.hpp"
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "common/CollapsiblePanel.hpp"
#include "lang/StringTable.hpp"
#include "params/ParGen.hpp"
#include "params/UParGen.hpp"

#include "RunProgram.hpp"
#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using tessivor::params::Panel;
using tessivor::test::MessageRecorder;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

namespace {

// A project "Plant" in a data folder of its own, and the window over it.
struct Fixture {
    // Temporary data folder; the constructor derives every program folder from it.
    TempDir dir;
    // Context handed to the window; once the project is opened into it, it also supplies
    // File_ParGen.
    AppContext ctx;
    // Made by the first open() and kept afterwards, so reopening within one test shows the same
    // window again.
    std::unique_ptr<TFParGen> w;

    // Order matters: the folders must be set before Projects_Dir is used to create and open the
    // project.
    Fixture() {
        ctx.folders = app::ProgramFolders::forDataDir(dir.path());
        fs::create_directories(ctx.folders.Projects_Dir / "Plant");
        ctx.project.open(ctx.folders.Projects_Dir, "Plant");
    }
    // Path of ParGen.xml inside the opened project.
    fs::path file() const { return ctx.project.File_ParGen; }
    // Writes ParGen.xml with the New values changed by `change`.
    void writeValues(const std::function<void(params::ParGenValues&)>& change) {
        // Starts from the New defaults and sets Poll Time to 60 before `change` runs, so a test
        // can still override it and every written file differs from the defaults there.
        params::ParGenValues v = params::newParGenValues();
        v.setText("E_NTP_Poll_Time", "60");
        change(v);
        params::saveParGen(v, file());
    }
    TFParGen& open() {
        // Only the first call constructs the window; later calls show the same instance again,
        // which is how the tests check what a reopened window loads.
        if (!w) w = std::make_unique<TFParGen>(ctx);
        w->show();
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w.get());
        QCoreApplication::processEvents(); // what the opening reports
        return *w;
    }
    // Each accessor looks a control up by name and returns null when no control has that name or
    // it is of another kind.
    QLineEdit* edit(const char* name) const { return qobject_cast<QLineEdit*>(w->control(name)); }
    QCheckBox* check(const char* name) const { return qobject_cast<QCheckBox*>(w->control(name)); }
    QComboBox* list(const char* name) const { return qobject_cast<QComboBox*>(w->control(name)); }
};

// Types into whatever box has the focus, one key at a time, letting the
// window react in between (the focus moves, texts are selected).
void typeIntoFocus(const QString& keys) {
    // One character per key click, so after each full stop the next character goes to the box that
    // has just taken the focus.
    for (const QChar c : keys) {
        QWidget* focus = QApplication::focusWidget();
        // A failed QVERIFY returns from this helper only; the calling test goes on.
        QVERIFY(focus);
        QTest::keyClicks(focus, QString(c));
        QCoreApplication::processEvents();
    }
}

// Space on the focused box toggles it through the keyboard path, so the window reacts as it does
// for a user.
void toggle(QCheckBox* box) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

// Chooses a list item the way the keyboard does.
void choose(QComboBox* list, int index) {
    // Each Down or Up press moves the index by one, e.g. from 0 to 2 takes two presses, and the
    // change signals fire at each step.
    list->setFocus();
    while (list->currentIndex() < index) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index) QTest::keyClick(list, Qt::Key_Up);
}

// Picks `file` in the certificate file dialog as a user would: types its
// path into the dialog's name box and confirms, from the dialog's own event
// loop (a dialog closed before exec() runs its loop would leave that loop
// waiting), again until the dialog has closed (the dialog may still be
// reading its folder and put its own text into the box).
void pickFile(QWidget* modal, const fs::path& file) {
    // The modal widget is expected to be a QFileDialog; otherwise the check fails and nothing is
    // picked.
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog);
    // The timer has the dialog as parent, so it belongs to the dialog and fires inside the
    // dialog's own event loop.
    auto* timer = new QTimer(dialog);
    timer->setInterval(30);
    // Every 30 ms the path goes into the name box and accept is invoked, until the dialog is
    // hidden; then the timer stops and is deleted later.
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, file] {
        // The name box of Qt's widget-based file dialog is found by its object name; if it is
        // absent, only accept is invoked.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(file.string()));
        QMetaObject::invokeMethod(dialog, "accept");
        if (!dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Top of a layout row, e.g. row 2 is kFirstRowTop plus twice kRowPitch.
int rowTop(int row) { return TFParGen::kFirstRowTop + row * TFParGen::kRowPitch; }

} // namespace

class ParGenWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test slot.
    void cleanup() {
        lang::Strings().resetToBuiltin();
        MessageService::clearHandler();
    }

    // Checks the frame texts, the fixed window size, the panel titles and one generated control of
    // the right kind for each parameter element.
    void framePanelsAndGeneratedControls() {
        Fixture f;
        MessageRecorder boxes;
        TFParGen& w = f.open();
        QCOMPARE(w.windowTitle(), QString("Set Communication"));
        QCOMPARE(w.L_SW_Code->text(), QString("RM48260"));
        QCOMPARE(w.L_SW_Desc->text(), QString("Set Communication Setting"));
        QCOMPARE(w.Btn_OK->toolTip(), QString("Confirm and Save the current configuration"));
        QCOMPARE(w.size(), QSize(460, 700));
        const QStringList titles = {"1. Select Device",
                                    "2. Ethernet Connection",
                                    "3. BACnet Master",
                                    "4. MQTT",
                                    "5. Ethernet",
                                    "6. TLS (Transport Layer Security)",
                                    "7. NTP (Network Time Protocol)",
                                    "8. Wi-Fi",
                                    "9. GSM / GPRS / LTE"};
        // The panels are indexed by casting 0 to kPanelCount - 1 to Panel, so the titles must
        // follow that order.
        for (std::size_t i = 0; i < params::kPanelCount; ++i)
            QCOMPARE(w.panel(static_cast<Panel>(i))->title(), titles[int(i)]);
        // One control per element, of the kind its encoding asks for.
        for (const params::Element& e : params::parGenElements()) {
            QWidget* c = w.control(e.control);
            QVERIFY2(c, e.control.c_str());
            // Text elements get a line edit, Flag and NumericFlag a check box, and every other
            // encoding a list with one item per element item.
            switch (e.encoding) {
            case params::Encoding::Text: QVERIFY(qobject_cast<QLineEdit*>(c)); break;
            case params::Encoding::Flag:
            case params::Encoding::NumericFlag: QVERIFY(qobject_cast<QCheckBox*>(c)); break;
            default: QCOMPARE(qobject_cast<QComboBox*>(c)->count(), int(e.items.size()));
            }
        }
        // The first channel item of the Wi-Fi list is the automatic choice.
        QCOMPARE(f.list("CB_WiFi2_Channel")->itemText(0), QString("Auto Search"));
        // Label at 14, input at 191 and 3 px above it; octets at 191/252/313/374.
        QCOMPARE(w.control("L_Ethernet_SM")->pos(), QPoint(14, rowTop(1) + 3));
        QCOMPARE(w.control("E_Ethernet_SM1")->pos(), QPoint(191, rowTop(1)));
        // The octet boxes are 61 px apart: 191 + 3 * 61 = 374 for the fourth and 191 + 2 * 61 =
        // 313 for the third.
        QCOMPARE(w.control("E_Ethernet_SM4")->x(), 374);
        QCOMPARE(w.control("E_Ethernet_IP3")->x(), 313);
        // Panel height: lowest control + header + 12.
        QCOMPARE(w.panel(Panel::Ethernet)->height(),
                 rowTop(2) + TFParGen::kInputHeight + TCollapsiblePanel::kHeaderHeight + 12);
        // The values never shown on this model have no place.
        QVERIFY(w.control("E_MQTT_ASync_Send_Time")->isHidden());
        // Although hidden, the box still holds its default value.
        QCOMPARE(f.edit("E_MQTT_ASync_Send_Time")->text(), QString("10"));
        // Opening with the fixture's own file reports nothing.
        QVERIFY(boxes.boxes.empty());
    }

    // Switching to MS/TP puts Baudrate into the place of IP Address; back
    // to BACnet/IP restores the rows.
    void bacnetTypeMovesRows() {
        // MS/TP is item 1 of the BACnet master type list and BACnet/IP is item 0.
        Fixture f;
        TFParGen& w = f.open();
        QWidget* ip = w.control("E_BACnet_IP_Master_IP1");
        // The IP row's top before the switch is where the Baudrate list has to land.
        const int ipTop = ip->y();
        QVERIFY(ip->isVisible());
        choose(f.list("CB_BACnet_Master_Type"), 1);
        QVERIFY(!ip->isVisible());
        QCOMPARE(w.control("CB_BACnet_MSTP_Master_Baudrate")->y(), ipTop);
        QVERIFY(w.control("E_BACnet_MSTP_Master_Device_Instance")->isVisible());
        // With MS/TP chosen, Device Instance sits on row 7 and the panel height follows it: row 7
        // top plus input height, header height and 12.
        QCOMPARE(w.control("E_BACnet_MSTP_Master_Device_Instance")->y(), rowTop(7));
        QCOMPARE(w.panel(Panel::BACnetMaster)->height(),
                 rowTop(7) + TFParGen::kInputHeight + TCollapsiblePanel::kHeaderHeight + 12);
        // Switching back hides Baudrate again and puts the polling timeout back on row 7.
        choose(f.list("CB_BACnet_Master_Type"), 0);
        QVERIFY(ip->isVisible());
        QVERIFY(!w.control("CB_BACnet_MSTP_Master_Baudrate")->isVisible());
        QCOMPARE(w.control("E_BACnet_IP_Master_TimeOut_Polling")->y(), rowTop(7));
    }

    // The DHCP-on-cable check controls the address boxes of both the Ethernet and the BACnet
    // Master panels.
    void dhcpOnTheCableDisablesBothAddressPanels() {
        Fixture f;
        TFParGen& w = f.open();
        // Samples from both panels: IP, mask and gateway boxes and the gateway enable lists.
        const char* addressControls[] = {"E_Ethernet_IP1",          "E_Ethernet_SM4",         "CB_Ethernet_En_GAT",
                                         "E_Ethernet_GAT2",         "E_BACnet_IP_Master_IP1", "E_BACnet_IP_Master_SM3",
                                         "CB_BACnet_IP_Master_GAT", "E_BACnet_IP_Master_GAT4"};
        for (const char* c : addressControls) QVERIFY2(w.control(c)->isEnabled(), c);
        toggle(f.check("CB_EthConn_En_DHCP_Cable"));
        for (const char* c : addressControls) QVERIFY2(!w.control(c)->isEnabled(), c);
        // Only address fields follow DHCP; the BACnet port stays editable.
        QVERIFY(w.control("E_BACnet_IP_Master_Port")->isEnabled());
        // Unchecking enables every sampled address box again.
        toggle(f.check("CB_EthConn_En_DHCP_Cable"));
        for (const char* c : addressControls) QVERIFY2(w.control(c)->isEnabled(), c);
    }

    // "Only Ethernet Cable ": DHCP for Wi-Fi is disabled but keeps, saves
    // and applies its state.
    void wifiDhcpKeepsItsStateWhileDisabled() {
        // Device 1 enables the Wi-Fi panel; Wi-Fi DHCP is on and Wi-Fi type 1 is chosen.
        Fixture f;
        f.writeValues([](params::ParGenValues& v) {
            v.setIndex("CB_Select_Device_Device", 1);
            v.setChecked("CB_EthConn_En_DHCP_WiFi", true);
            v.setIndex("CB_WiFi2_Type", 1);
        });
        MessageRecorder boxes;
        TFParGen& w = f.open();
        // With Wi-Fi DHCP on, the Wi-Fi address boxes are disabled even though the panel is
        // enabled.
        QVERIFY(w.panel(Panel::WiFi)->isEnabled());
        QVERIFY(!f.edit("E_WiFi2_IP1_IP1")->isEnabled());
        QVERIFY(!f.edit("E_WiFi2_IP2_GAT4")->isEnabled());
        // Device 0 disables the Wi-Fi DHCP check but leaves it checked, and disables and collapses
        // the Wi-Fi panel.
        choose(f.list("CB_Select_Device_Device"), 0);
        QVERIFY(!f.check("CB_EthConn_En_DHCP_WiFi")->isEnabled());
        QVERIFY(f.check("CB_EthConn_En_DHCP_WiFi")->isChecked());
        QVERIFY(!w.panel(Panel::WiFi)->isEnabled());
        QVERIFY(!w.panel(Panel::WiFi)->isExpanded());
        // The computed layout marks the Wi-Fi addresses disabled too, not just the widgets.
        QVERIFY(!w.currentLayout().control("E_WiFi2_IP1_IP1").enabled);
        QVERIFY(!w.currentLayout().control("E_WiFi2_IP2_IP1").enabled);
        // OK must save without a message, and the file read back holds the disabled check still
        // set and the new device choice.
        QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
        QVERIFY(boxes.boxes.empty());
        const params::ParGenValues saved = params::loadParGen(f.file());
        QVERIFY(saved.checked("Eth_Conn_DHCP_WiFi"));
        QCOMPARE(saved.index("Select_Device"), 0);
    }

    // Device 1 shows the Wi-Fi panel expanded; security item 0 comes without a password row.
    void accessPointPasswordFollowsTheSecurity() {
        Fixture f;
        f.writeValues([](params::ParGenValues& v) { v.setIndex("CB_Select_Device_Device", 1); });
        TFParGen& w = f.open();
        QVERIFY(w.panel(Panel::WiFi)->isExpanded());
        QVERIFY(f.list("CB_WiFi2_Secure_Type")->isVisible());
        QVERIFY(!f.edit("E_WiFi2_Password")->isVisible());
        // Both tops are taken before the change, so the shift can be measured.
        const int secureTop = w.control("CB_WiFi2_Secure_Type")->y();
        const int dhcpTop = w.control("CB_WiFi2_En_DHCP")->y();
        // Security item 1 inserts the password row one pitch below the security list and pushes
        // DHCP down by one pitch.
        choose(f.list("CB_WiFi2_Secure_Type"), 1);
        QVERIFY(f.edit("E_WiFi2_Password")->isVisible());
        QCOMPARE(f.edit("E_WiFi2_Password")->y(), secureTop + TFParGen::kRowPitch);
        QCOMPARE(w.control("CB_WiFi2_En_DHCP")->y(), dhcpTop + TFParGen::kRowPitch);
    }

    // A full stop typed in an octet box moves the focus to the next box of its chain, and the
    // digits that follow replace that box's text.
    void fullStopsWalkTheOctetChain() {
        Fixture f;
        f.writeValues([](params::ParGenValues& v) {
            // The later octets are preset so that replacing them shows: 77, 88 and 99 must give
            // way to the typed digits.
            v.setText("E_Ethernet_IP2", "77");
            v.setText("E_Ethernet_IP3", "88");
            v.setText("E_Ethernet_IP4", "99");
        });
        TFParGen& w = f.open();
        QLineEdit* first = f.edit("E_Ethernet_IP1");
        first->setFocus();
        first->clear();
        typeIntoFocus("192.168.1.5");
        QCOMPARE(first->text(), QString("192"));
        QCOMPARE(f.edit("E_Ethernet_IP2")->text(), QString("168"));
        QCOMPARE(f.edit("E_Ethernet_IP3")->text(), QString("1"));
        QCOMPARE(f.edit("E_Ethernet_IP4")->text(), QString("5"));
        QCOMPARE(QApplication::focusWidget(), w.control("E_Ethernet_IP4"));
        // values() already reflects the typed text before OK.
        QCOMPARE(w.values().text("Ethernet_IP2"), std::string("168"));
        // The last box of a chain drops the full stop and keeps the focus.
        QLineEdit* last = f.edit("E_Ethernet_GAT4");
        last->setFocus();
        last->setText("1");
        // Puts the cursor at the end without selecting, so a full stop that was kept would show as
        // appended.
        last->end(false);
        typeIntoFocus(".");
        QCOMPARE(last->text(), QString("1"));
        QCOMPARE(QApplication::focusWidget(), last);
        // A next box that cannot take the focus is skipped: the full stop
        // is dropped and the focus stays.
        toggle(f.check("CB_EthConn_En_DHCP_Cable"));
        toggle(f.check("CB_EthConn_En_DHCP_Cable"));
        f.edit("E_BACnet_IP_Master_SM4")->setFocus();
        toggle(f.check("CB_EthConn_En_DHCP_Cable"));
        QLineEdit* dns = f.edit("E_EthConn_Sec_DNS_IP4");
        dns->setFocus();
        // The 7 stays and the full stop is dropped, so the box holds only 7.
        typeIntoFocus("7.");
        QCOMPARE(dns->text(), QString("7"));
    }

    // Only the height follows a resize; the width stays at 460.
    void clientWidthStaysAt460() {
        Fixture f;
        TFParGen& w = f.open();
        w.resize(720, 800);
        QCOMPARE(w.width(), 460);
        QCOMPARE(w.height(), 800);
    }

    // Mobile device: a GSM panel collapsed by the user opens again at the
    // next layout choice.
    void deviceTypeStepReopensTheGsmPanel() {
        // Device 2 opens with the GSM panel expanded.
        Fixture f;
        f.writeValues([](params::ParGenValues& v) { v.setIndex("CB_Select_Device_Device", 2); });
        TFParGen& w = f.open();
        TCollapsiblePanel* gsm = w.panel(Panel::GSM);
        QVERIFY(gsm->isExpanded());
        // The user collapses it with its chevron.
        QTest::mouseClick(gsm->chevron(), Qt::LeftButton);
        QVERIFY(!gsm->isExpanded());
        // Toggling the Will Flag makes a new layout choice, which expands GSM again and shows the
        // Will topic box.
        toggle(f.check("CB_MQTT_WillFlag"));
        QVERIFY(gsm->isExpanded());
        QVERIFY(f.edit("E_MQTT_Will_TopicName")->isVisible());
        // A disabled panel cannot be expanded.
        TCollapsiblePanel* wifi = w.panel(Panel::WiFi);
        // Under device 2 the Wi-Fi panel is disabled, and its chevron click has no effect.
        QVERIFY(!wifi->isEnabled());
        QTest::mouseClick(wifi->chevron(), Qt::LeftButton);
        QVERIFY(!wifi->isExpanded());
    }

    void refusedOkKeepsTheFileAndFocusesTheBox() {
        Fixture f;
        // A file with the fixture values exists, so an unchanged file can be shown byte for byte
        // afterwards.
        f.writeValues([](params::ParGenValues&) {});
        const std::string before = readFile(f.file());
        MessageRecorder boxes;
        TFParGen& w = f.open();
        TCollapsiblePanel* ethernet = w.panel(Panel::Ethernet);
        f.edit("E_Ethernet_IP2")->setFocus();
        f.edit("E_Ethernet_IP2")->selectAll();
        // 300 is outside the 0 to 255 octet range.
        typeIntoFocus("300");
        f.edit("E_NTP_Poll_Time")->clear(); // refused too, but later in the order
        // Collapses Ethernet first, so the refusal has to expand it again to show the box.
        QTest::mouseClick(ethernet->chevron(), Qt::LeftButton);
        QVERIFY(!ethernet->isExpanded());
        QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
        // Only the first refused value in the check order is reported, in one error box with an OK
        // button.
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].buttons, BoxButtons::Ok);
        QCOMPARE(boxes.boxes[0].text, QString("Error Ethernet!! IP Address 2 must be between 0 and 255"));
        // The file keeps its bytes, the window stays open and its result is Rejected.
        QCOMPARE(readFile(f.file()), before);
        QVERIFY(w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // The refused box is visible again, has the focus and keeps the typed text; the cleared
        // Poll Time also stays empty.
        QVERIFY(ethernet->isExpanded());
        QCOMPARE(QApplication::focusWidget(), w.control("E_Ethernet_IP2"));
        QCOMPARE(f.edit("E_Ethernet_IP2")->text(), QString("300"));
        QCOMPARE(f.edit("E_NTP_Poll_Time")->text(), QString());
        // The box lies inside the visible part of the column.
        QWidget* box = w.control("E_Ethernet_IP2");
        // The box's top-left corner, mapped into the scroll area's viewport, lies inside the
        // viewport's rectangle, so the column has scrolled to it.
        const QPoint inViewport = box->mapTo(w.CPG->viewport(), QPoint(0, 0));
        QVERIFY(w.CPG->viewport()->rect().contains(inViewport));
    }

    // OK on an unchanged project writes what the command line's resave
    // writes.
    void unchangedOkWritesWhatResaveWrites() {
        // The demo example goes into the project; a second copy is resaved with the command-line
        // tool for comparison.
        Fixture f;
        fs::copy(fs::path(TESSIVOR_EXAMPLES) / "demo", f.ctx.project.Project_Dir,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        TempDir other;
        fs::copy(fs::path(TESSIVOR_EXAMPLES) / "demo", other.path(), fs::copy_options::recursive);
        const auto resave = test::runProgram("tessivor-cli", {"resave", other.path().string()});
        // A nonzero exit code would make the comparison meaningless.
        QCOMPARE(resave.exitCode, 0);
        MessageRecorder boxes;
        TFParGen& w = f.open();
        // OK without edits must accept without any message.
        QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // Both files must match byte for byte.
        QCOMPARE(readFile(f.file()), readFile(other / "ParGen.xml"));
        // Masked with all, the permissions are exactly owner read and write, i.e. 0600.
        QCOMPARE(fs::status(f.file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }

    // Certificates chosen with the file dialog are copied into the project's Certificates folder,
    // which the window creates on demand.
    void certificateFromAnotherFolder() {
        Fixture f;
        f.writeValues([](params::ParGenValues& v) {
            v.setChecked("CB_TLS_Enable", true);
            v.setChecked("CB_TLS_En_Server_Auth", true);
            v.setChecked("CB_TLS_En_Client_Auth", true);
        });
        // The source files live outside the project, in a Downloads folder of the data folder.
        writeFile(f.dir / "Downloads" / "client.key", "KEY-1");
        writeFile(f.dir / "Downloads" / "server.pem", "S");
        // The recorder answers No to any question until told otherwise.
        MessageRecorder boxes(BoxAnswer::No);
        TFParGen& w = f.open();
        // The Certificates folder appears only when a certificate is picked.
        QVERIFY(!fs::exists(f.ctx.project.Project_Dir / "Certificates"));
        QString filter;
        const fs::path picked = f.dir / "Downloads" / "client.key";
        {
            // OnModal runs the lambda for the modal dialog the click opens and counts how many
            // times it ran.
            test::OnModal pick([&](QWidget* m) {
                filter = qobject_cast<QFileDialog*>(m)->nameFilters().join(";");
                pickFile(m, picked);
            });
            QTest::mouseClick(qobject_cast<QPushButton*>(w.control("Btn_TLS_Client_Cert_Key")), Qt::LeftButton);
            QCOMPARE(pick.count, 1);
        }
        // The dialog filters nothing: all files are offered.
        QCOMPARE(filter, QString("Any Files (*)"));
        // The box gets the bare file name, while the copy in Certificates holds the source
        // content.
        QCOMPARE(f.edit("E_TLS_Client_Cert_Key")->text(), QString("client.key"));
        QCOMPARE(readFile(f.ctx.project.Project_Dir / "Certificates" / "client.key"), std::string("KEY-1"));
        QVERIFY(boxes.boxes.empty());

        // Again: the overwrite question; No keeps the old copy.
        writeFile(f.dir / "Downloads" / "client.key", "KEY-2");
        f.edit("E_TLS_Client_Cert_Key")->setText("other.key");
        {
            test::OnModal pick([&](QWidget* m) { pickFile(m, picked); });
            QTest::mouseClick(qobject_cast<QPushButton*>(w.control("Btn_TLS_Client_Cert_Key")), Qt::LeftButton);
        }
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].buttons, BoxButtons::YesNoCancel);
        QCOMPARE(boxes.boxes[0].text,
                 QString("This file is already present in Certificates folder. Do you want to overwrite?"));
        QCOMPARE(f.edit("E_TLS_Client_Cert_Key")->text(), QString("other.key"));
        QCOMPARE(readFile(f.ctx.project.Project_Dir / "Certificates" / "client.key"), std::string("KEY-1"));

        // A copy that fails is reported, and the box keeps its text.
        boxes.boxes.clear();
        boxes.answerWith(BoxAnswer::Yes);
        fs::create_directories(f.ctx.project.Project_Dir / "Certificates" / "server.pem" / "inner");
        {
            test::OnModal pick([&](QWidget* m) { pickFile(m, f.dir / "Downloads" / "server.pem"); });
            QTest::mouseClick(qobject_cast<QPushButton*>(w.control("Btn_TLS_Server_Cert")), Qt::LeftButton);
        }
        // Two boxes: the overwrite question, then an error naming the file; the box stays empty.
        QCOMPARE(int(boxes.boxes.size()), 2);
        QCOMPARE(boxes.boxes[1].kind, BoxKind::Error);
        QVERIFY2(boxes.boxes[1].text.contains("server.pem"), qPrintable(boxes.boxes[1].text));
        QCOMPARE(f.edit("E_TLS_Server_Cert")->text(), QString());

        // A cancelled dialog changes nothing.
        {
            // The reject comes 50 ms later, from inside the dialog's own event loop.
            test::OnModal cancel(
                [](QWidget* m) { QTimer::singleShot(50, m, [m] { static_cast<QDialog*>(m)->reject(); }); });
            QTest::mouseClick(qobject_cast<QPushButton*>(w.control("Btn_TLS_CA_Cert")), Qt::LeftButton);
        }
        // A cancelled pick leaves the CA box empty.
        QCOMPARE(f.edit("E_TLS_CA_Cert")->text(), QString());
    }

    // A certificate chosen with "..." and then Cancel: the copy is taken
    // out of the project again; a file that was there before keeps its
    // former content.
    void cancelTakesTheCopiedCertificateOutAgain() {
        // A copy made while the window is open is taken back on Cancel or on a confirmed Escape: a
        // new file is removed and an overwritten one gets its former content back.
        Fixture f;
        f.writeValues([](params::ParGenValues& v) {
            v.setChecked("CB_TLS_Enable", true);
            v.setChecked("CB_TLS_En_Server_Auth", true);
            v.setChecked("CB_TLS_En_Client_Auth", true);
        });
        const fs::path certificates = f.ctx.project.Project_Dir / "Certificates";
        writeFile(f.dir / "Downloads" / "client.key", "NEW KEY");
        writeFile(f.dir / "Downloads" / "ca.pem", "CA");
        // client.key already exists with the old content; ca.pem does not exist yet.
        writeFile(certificates / "client.key", "OLD KEY");
        // Yes answers the overwrite question for client.key.
        MessageRecorder boxes(BoxAnswer::Yes); // overwrite
        TFParGen& w = f.open();
        for (const auto& [button, file] :
             {std::pair{"Btn_TLS_Client_Cert_Key", "client.key"}, std::pair{"Btn_TLS_CA_Cert", "ca.pem"}}) {
            // `file` is copied into the lambda by an init-capture instead of capturing the
            // structured binding.
            test::OnModal pick([&, file = file](QWidget* m) { pickFile(m, f.dir / "Downloads" / file); });
            QTest::mouseClick(qobject_cast<QPushButton*>(w.control(button)), Qt::LeftButton);
            QCOMPARE(pick.count, 1);
        }
        QCOMPARE(readFile(certificates / "client.key"), std::string("NEW KEY"));
        QVERIFY(fs::exists(certificates / "ca.pem"));
        // Cancel closes the window, removes the new ca.pem and restores client.key to OLD KEY.
        QTest::mouseClick(w.Btn_Cancel, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(!fs::exists(certificates / "ca.pem"));
        QCOMPARE(readFile(certificates / "client.key"), std::string("OLD KEY"));

        // Escape asks first; No keeps the copy, Yes takes it out.
        f.open();
        {
            // After reopening, ca.pem is copied in again.
            test::OnModal pick([&](QWidget* m) { pickFile(m, f.dir / "Downloads" / "ca.pem"); });
            QTest::mouseClick(qobject_cast<QPushButton*>(w.control("Btn_TLS_CA_Cert")), Qt::LeftButton);
        }
        boxes.boxes.clear();
        // Escape asks the discard question; No keeps the window and the copy.
        boxes.answerWith(BoxAnswer::No);
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].text, QString("Discard your changes?"));
        QVERIFY(w.isVisible());
        QVERIFY(fs::exists(certificates / "ca.pem"));
        // Yes closes the window and removes the copy.
        boxes.answerWith(BoxAnswer::Yes);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(!fs::exists(certificates / "ca.pem"));
    }

    // Cancel and the close box leave ParGen.xml as it was, down to its write time, and a project
    // without the file stays without it.
    void cancelAndCloseBoxWriteNothing() {
        Fixture f;
        f.writeValues([](params::ParGenValues&) {});
        const std::string before = readFile(f.file());
        // The write time shows that the file was not even rewritten with equal bytes.
        const auto stamp = fs::last_write_time(f.file());
        MessageRecorder boxes;
        TFParGen& w = f.open();
        f.edit("E_MQTT_Server")->setFocus();
        typeIntoFocus("broker.test");
        toggle(f.check("CB_TLS_Enable"));
        // Cancel after the edits closes the window with result Rejected.
        QTest::mouseClick(w.Btn_Cancel, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // Opened again: the file's values, not the edits.
        f.open();
        // The reopened window shows the file's values again, not the discarded edits.
        QCOMPARE(f.edit("E_MQTT_Server")->text(), QString());
        QVERIFY(!f.check("CB_TLS_Enable")->isChecked());
        // The close box asks first: No keeps the window and the edit, Yes
        // discards it.
        f.edit("E_MQTT_Server")->setText("x");
        // Closing with an edit asks first; No keeps the window and the edit.
        boxes.answerWith(BoxAnswer::No);
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].text, QString("Discard your changes?"));
        QCOMPARE(f.edit("E_MQTT_Server")->text(), QString("x"));
        // Yes closes, and the second box proves the question was asked again.
        boxes.answerWith(BoxAnswer::Yes);
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(int(boxes.boxes.size()), 2);
        boxes.boxes.clear();
        // Unchanged, it closes without a question.
        f.open();
        // With no edit, close asks nothing.
        w.close();
        QVERIFY(!w.isVisible());
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(readFile(f.file()), before);
        QCOMPARE(fs::last_write_time(f.file()), stamp);
        // A new project stays without ParGen.xml.
        fs::remove(f.file());
        f.open();
        QTest::mouseClick(w.Btn_Cancel, Qt::LeftButton);
        QVERIFY(!fs::exists(f.file()));
        QVERIFY(boxes.boxes.empty());
    }

    void brokenFileOpensWithDefaultsUntouched() {
        Fixture f;
        // IP4 is set to 77 so leftovers from the window's previous opening would show.
        f.writeValues([](params::ParGenValues& v) { v.setText("E_Ethernet_IP4", "77"); });
        TFParGen& w = f.open(); // the project shown before
        QCOMPARE(f.edit("E_Ethernet_IP4")->text(), QString("77"));
        // Closes without the discard question.
        w.closeDiscarding();
        const std::string broken = "<Par_Gen>\n<Ethernet_IP4>5</Ethernet_IP4>\n<NTP_Poll_Time>1</Poll>";
        writeFile(f.file(), broken);
        MessageRecorder boxes;
        f.open();
        // One error box naming the file path, the line and a column.
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QVERIFY2(boxes.boxes[0].text.contains(QString::fromStdString(f.file().string())),
                 qPrintable(boxes.boxes[0].text));
        QVERIFY2(boxes.boxes[0].text.contains("line 3"), qPrintable(boxes.boxes[0].text));
        QVERIFY2(boxes.boxes[0].text.contains("column"), qPrintable(boxes.boxes[0].text));
        // The window shows the defaults (10 and 1000), neither the previous 77 nor the 5 from the
        // broken file.
        QCOMPARE(f.edit("E_Ethernet_IP4")->text(), QString("10"));
        QCOMPARE(f.edit("E_NTP_Poll_Time")->text(), QString("1000"));
        // Neither opening nor Cancel rewrites the broken file.
        QCOMPARE(readFile(f.file()), broken);
        QTest::mouseClick(w.Btn_Cancel, Qt::LeftButton);
        QCOMPARE(readFile(f.file()), broken);
    }

    // A list value the window cannot show is named before OK could
    // replace it.
    void listValueTheWindowCannotShowIsReported() {
        Fixture f;
        // Select_Device 7 and WiFi_Channel x are values the lists cannot show.
        writeFile(f.file(), "<Par_Gen><Select_Device>7</Select_Device><WiFi_Channel>x</WiFi_Channel></Par_Gen>");
        MessageRecorder boxes;
        f.open();
        // Both values are named in one warning, and the device list falls back to item 0.
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Warning);
        QVERIFY2(boxes.boxes[0].text.contains("Select_Device") && boxes.boxes[0].text.contains("WiFi_Channel"),
                 qPrintable(boxes.boxes[0].text));
        QCOMPARE(f.list("CB_Select_Device_Device")->currentIndex(), 0);
    }

    // Five password boxes are masked; a tool button named after the box with _Show switches the
    // masking, and its accessible name follows the state.
    void passwordsAreMaskedWithAToggle() {
        Fixture f;
        f.writeValues([](params::ParGenValues& v) { v.setText("E_MQTT_Password", "s3cret"); });
        MessageRecorder boxes;
        TFParGen& w = f.open();
        for (const char* box : {"E_MQTT_Password", "E_WiFi2_Password", "E_GSM_GPRS_Password", "E_GSM_GPRS_Password2",
                                "E_TLS_Client_Cert_Key_Pass"})
            QCOMPARE(f.edit(box)->echoMode(), QLineEdit::Password);
        QLineEdit* password = f.edit("E_MQTT_Password");
        auto* show = w.findChild<QToolButton*>("E_MQTT_Password_Show");
        QVERIFY(show && show->isVisible());
        QCOMPARE(show->accessibleName(), QString("Show the password"));
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(show->accessibleName(), QString("Hide the password"));
        QCOMPARE(password->text(), QString("s3cret"));
        password->setFocus();
        password->end(false);
        // Typed while shown, the ! is appended and saved with the rest.
        typeIntoFocus("!");
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // OK saves the unmasked text regardless of the echo mode.
        QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(params::loadParGen(f.file()).text("MQTT_Password"), std::string("s3cret!"));
    }

    // Device 2 shows the GSM boxes used below.
    void typingLimitsOfTheBoxes() {
        Fixture f;
        f.writeValues([](params::ParGenValues& v) { v.setIndex("CB_Select_Device_Device", 2); });
        TFParGen& w = f.open();
        QLineEdit* name = f.edit("E_BACnet_IP_Master_Device_Name");
        name->setFocus();
        name->selectAll();
        // The name is lowercased and cut at 15 characters: boiler-room-con is 15 long.
        typeIntoFocus("Boiler-ROOM-controller-1");
        QCOMPARE(name->text(), QString("boiler-room-con"));
        QLineEdit* pin = f.edit("E_GSM_GPRS_PIN");
        pin->setFocus();
        // The PIN takes digits only; the a is dropped.
        typeIntoFocus("12a34");
        QCOMPARE(pin->text(), QString("1234"));
        QCOMPARE(w.values().text("GSM_GPRS_PIN"), std::string("1234"));
    }

    // A language file relabels labels, tooltips, accessible names, buttons, panel titles and list
    // items without a reopen.
    void languageChangeRelabelsTheWindow() {
        Fixture f;
        f.writeValues([](params::ParGenValues& v) {
            v.setIndex("CB_Select_Device_Device", 1);
            v.setIndex("CB_WiFi2_Type", 1);
        });
        TFParGen& w = f.open();
        QCOMPARE(f.list("CB_WiFi2_Type")->currentIndex(), 1);
        // Only the listed keys change; the rest stay as before.
        lang::Strings().applyLanguageText("STR456 = Indirizzo IP\nSTR457 = Primo byte\nSTR403 = Annulla\n"
                                          "STR455 = Rete\nSTR5103 = ignored above 5099\nSTR6301 = Cavo + Wi-Fi\n");
        // Set_Lang applies the new table to the open window.
        w.Set_Lang();
        QCOMPARE(qobject_cast<QLabel*>(w.control("L_Ethernet_IP"))->text(), QString("Indirizzo IP"));
        QCOMPARE(w.control("E_Ethernet_IP1")->toolTip(), QString("Primo byte"));
        // The box's accessible name follows its label text.
        QCOMPARE(w.control("E_Ethernet_IP1")->accessibleName(), QString("Indirizzo IP"));
        QCOMPARE(w.Btn_Cancel->text(), QString("Annulla"));
        // Panel titles follow; the Wi-Fi lists, whose items are rows of the
        // original table, are back on their first item; the lists whose
        // items were added to the table keep their choice.
        QCOMPARE(w.panel(Panel::Ethernet)->title(), QString("5. Rete"));
        // The device list keeps item 1 in the widget and in values(), and shows the translated
        // item text.
        QCOMPARE(f.list("CB_Select_Device_Device")->currentIndex(), 1);
        QCOMPARE(w.values().index("Select_Device"), 1);
        // The Wi-Fi type is back on item 0, and since that item is Access Point the security list
        // is shown.
        QCOMPARE(f.list("CB_WiFi2_Type")->currentIndex(), 0);
        QCOMPARE(f.list("CB_WiFi2_Type")->itemText(0), QString("Access Point"));
        QCOMPARE(w.values().index("WiFi_Type"), 0);
        QVERIFY(f.list("CB_WiFi2_Secure_Type")->isVisible());
        QCOMPARE(f.list("CB_Select_Device_Device")->itemText(1), QString("Cavo + Wi-Fi"));
    }

    // Every shown input has a name, a description and a keyboard path, in
    // the order of the panels.
    void reachableByKeyboardAndAssistiveTechnology() {
        // Device 2 and all three TLS checks bring up most of the controls at once.
        Fixture f;
        f.writeValues([](params::ParGenValues& v) {
            v.setIndex("CB_Select_Device_Device", 2);
            v.setChecked("CB_TLS_Enable", true);
            v.setChecked("CB_TLS_En_Server_Auth", true);
            v.setChecked("CB_TLS_En_Client_Auth", true);
        });
        TFParGen& w = f.open();
        // Every visible, enabled line edit, list, check box or button must have an accessible name
        // and take Tab focus.
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (!c->isVisible() || !c->isEnabled()) continue;
            if (!qobject_cast<QLineEdit*>(c) && !qobject_cast<QComboBox*>(c) && !qobject_cast<QCheckBox*>(c) &&
                !qobject_cast<QAbstractButton*>(c))
                continue;
            // The scroll area's own container widget is excluded.
            if (c->objectName() == "qt_scrollarea_vcontainer") continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(c->objectName()));
            QVERIFY2(c->focusPolicy() & Qt::TabFocus, qPrintable(c->objectName()));
            const bool input =
                qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QCheckBox*>(c);
            // Inputs also need a tooltip, except the Wi-Fi type list.
            if (input && c->objectName() != "CB_WiFi2_Type")
                QVERIFY2(!c->toolTip().trimmed().isEmpty(), qPrintable(c->objectName()));
        }
        // The MQTT server label is the buddy of its box, so its mnemonic moves the focus there.
        QCOMPARE(qobject_cast<QLabel*>(w.control("L_MQTT_Server"))->buddy(), w.control("E_MQTT_Server"));
        // Tab walks the inputs panel by panel.
        QWidget* start = w.control("CB_Select_Device_Device");
        int lastPanel = 0;
        int inputs = 0;
        for (QWidget* c = start->nextInFocusChain(); c != start; c = c->nextInFocusChain()) {
            const auto p = params::panelOf(c->objectName().toStdString());
            // Only visible, tab-focusable controls whose names map to a panel are counted.
            if (!p || !c->isVisible() || !(c->focusPolicy() & Qt::TabFocus)) continue;
            // Panel numbers may only stay equal or grow along the chain.
            QVERIFY2(int(*p) >= lastPanel, qPrintable(c->objectName()));
            lastPanel = int(*p);
            ++inputs;
        }
        // More than 60 inputs must be reachable.
        QVERIFY(inputs > 60);
    }

    void wheelScrollsTheColumnByTheSystemLines() {
        Fixture f;
        // Device 1 makes the column tall enough to scroll more than 200 px.
        f.writeValues([](params::ParGenValues& v) { v.setIndex("CB_Select_Device_Device", 1); });
        TFParGen& w = f.open();
        QScrollBar* bar = w.CPG->verticalScrollBar();
        QVERIFY(bar->maximum() > 200);
        QCOMPARE(bar->value(), 0);
        QComboBox* list = f.list("CB_Select_Device_Device");
        const QPoint at = list->rect().center();
        // An angle of -120 is one wheel notch down.
        QWheelEvent down(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &down);
        // The column scrolls by the system's lines per notch times one row pitch, e.g. 3 lines
        // scroll 3 * kRowPitch.
        QCOMPARE(bar->value(), QApplication::wheelScrollLines() * TFParGen::kRowPitch);
        // The list forwards the wheel instead of changing its item.
        QCOMPARE(list->currentIndex(), 1); // the list did not take the turn
        QWheelEvent up(at, list->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        // One notch up on the viewport scrolls back to the top.
        QApplication::sendEvent(w.CPG->viewport(), &up);
        QCOMPARE(bar->value(), 0);
    }

    // "Set Communication" makes the window on first use and keeps it.
    void mainWindowOpensTheOneInstance() {
        // Settings naming Plant as the project are saved in the data folder before the windows are
        // created.
        TempDir dir;
        fs::create_directories(dir / "PROJECTS" / "Plant");
        app::Settings s;
        s.Project_Name = "Plant";
        app::saveSettings(s, dir / "Tessivor.xml");
        MessageRecorder boxes;
        auto windows = createWindows(dir.path());
        // The dialog does not exist before its first use.
        QVERIFY(!windows->parGen);
        std::vector<QWidget*> opened;
        // Each round clicks Set Communication and rejects the modal dialog 50 ms later from its
        // own loop.
        for (int i = 0; i < 2; ++i) {
            test::OnModal closeIt([&](QWidget* m) {
                opened.push_back(m);
                QTimer::singleShot(50, m, [m] { static_cast<QDialog*>(m)->reject(); });
            });
            QTest::mouseClick(windows->main->Btn_Prm_Gen, Qt::LeftButton);
        }
        QCOMPARE(int(opened.size()), 2);
        QVERIFY(windows->parGen);
        // Both rounds showed the same instance, and it is the one the windows object keeps.
        QCOMPARE(opened[0], static_cast<QWidget*>(windows->parGen.get()));
        QCOMPARE(opened[1], opened[0]);
        QVERIFY(boxes.boxes.empty());
    }
};

// QTEST_MAIN generates main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(ParGenWindowTest)
#include "ParGenWindowTest.moc"
