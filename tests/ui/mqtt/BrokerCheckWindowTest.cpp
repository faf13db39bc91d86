// "Test Connection" of the communication parameters window against a real
// broker and plain sockets, all on 127.0.0.1: the stages tick off in the
// test window, Cancel ends a waiting test at once, and the window that
// started it keeps answering meanwhile.
#include "common/LanguageRegistry.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/UBrokerCheck.hpp"
#include "params/ParGen.hpp"
#include "params/UParGen.hpp"

#include "LocalBroker.hpp"
#include "RunProgram.hpp"
#include "SilentListener.hpp"
#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using mqtt::LineState;
using tessivor::test::LocalBroker;
using tessivor::test::MessageRecorder;
using tessivor::test::SilentListener;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A project "Plant" whose saved broker is 127.0.0.1 on `savedPort`, with one
// subscribe topic, and the parameter window over it.
struct Fixture {
    TempDir dir;
    AppContext ctx;
    std::unique_ptr<TFParGen> w;

    explicit Fixture(int savedPort) {
        ctx.folders = app::ProgramFolders::forDataDir(dir.path());
        fs::create_directories(ctx.folders.Projects_Dir / "Plant");
        ctx.project.open(ctx.folders.Projects_Dir, "Plant");
        params::ParGenValues v = params::newParGenValues();
        v.setText("E_NTP_Poll_Time", "60");
        v.setText("E_MQTT_Server", "127.0.0.1");
        v.setText("E_MQTT_Server_Port", std::to_string(savedPort));
        v.setText("E_MQTT_Client_ID", "dev1");
        v.setChecked("CB_TLS_Enable", false);
        v.setChecked("CB_MQTT_WillFlag", false);
        params::saveParGen(v, ctx.project.File_ParGen);
        test::writeFile(ctx.project.File_MQTT_Set_Topic,
                        "<MQTT_Set_Topic><MQTT_Publish><row Topic=\"plant/out\" Retained=\"N\" QoS=\"0\" "
                        "Mnemonic=\"m\"/></MQTT_Publish><MQTT_Subscribe><row Topic=\"plant/in/#\" QoS=\"1\"/>"
                        "</MQTT_Subscribe></MQTT_Set_Topic>");
        w = std::make_unique<TFParGen>(ctx);
        w->show();
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w.get());
        QCoreApplication::processEvents();
    }
    QPushButton* button() const { return qobject_cast<QPushButton*>(w->control("Btn_MQTT_Test_Connection")); }
    // Types `port` into the port box as a user would; OK is not pressed.
    void typePort(int port) {
        auto* box = qobject_cast<QLineEdit*>(w->control("E_MQTT_Server_Port"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(port));
    }
    // Presses the button; the test window shows the run.
    TFBrokerCheck* run() {
        QTest::mouseClick(button(), Qt::LeftButton);
        TFBrokerCheck* t = w->findChild<TFBrokerCheck*>();
        return t;
    }
};

std::vector<LineState> statesOf(const TFBrokerCheck* t) {
    std::vector<LineState> out;
    for (const mqtt::ProgressLine& l : t->progress().lines()) out.push_back(l.state);
    return out;
}

QString lineOf(const TFBrokerCheck* t, mqtt::Stage stage) {
    return t->LB_Stages->item(static_cast<int>(stage))->text();
}

bool brokerInstalled() { return LocalBroker::program().has_value(); }

} // namespace

class BrokerCheckWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        lang::Strings().resetToBuiltin();
        MessageService::clearHandler();
    }

    // The port typed into the window (not saved) leads to the broker, and
    // every stage passes there; the saved file is left alone.
    void unsavedValuesPassEveryStageAgainstALocalBroker() {
        if (!brokerInstalled()) QSKIP("mosquitto is not installed (scripts/install-deps installs it)");
        TempDir brokerDir;
        LocalBroker broker(brokerDir.path(), [](const std::vector<int>& p) {
            return "allow_anonymous true\npersistence false\nlog_type all\nlistener " + std::to_string(p[0]) +
                   " 127.0.0.1\n";
        });
        QVERIFY2(broker.started(), broker.log().c_str());
        const int port = broker.port();
        const test::ClosedLoopbackPort closed;
        Fixture f(closed.port());
        MessageRecorder boxes;
        const std::string saved = test::readFile(f.ctx.project.File_ParGen);
        f.typePort(port);
        TFBrokerCheck* t = f.run();
        QVERIFY(t);
        QVERIFY(t->isVisible());
        QCOMPARE(t->windowTitle(), QString("Test Connection"));
        QTRY_VERIFY_WITH_TIMEOUT(!t->running(), 10000);
        using L = LineState;
        QCOMPARE(statesOf(t),
                 (std::vector<L>{L::Passed, L::Passed, L::Passed, L::Skipped, L::Passed, L::Passed, L::Skipped}));
        QCOMPARE(lineOf(t, mqtt::Stage::Tcp),
                 QString("TCP connection: passed\nConnected to 127.0.0.1 port %1").arg(port));
        QCOMPARE(lineOf(t, mqtt::Stage::Mqtt),
                 QString("MQTT connection: passed\nThe broker accepted the connection of dev1-test"));
        QCOMPARE(lineOf(t, mqtt::Stage::Subscribe),
                 QString("Subscribe topics: passed\n1 topics accepted by the broker"));
        QCOMPARE(t->L_Summary->text(), QString("Every stage passed: the broker accepts these settings"));
        QCOMPARE(t->Btn_Cancel->text(), QString("Close"));
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(test::readFile(f.ctx.project.File_ParGen), saved);
        QTest::mouseClick(t->Btn_Cancel, Qt::LeftButton);
        QVERIFY(!t->isVisible());
        QVERIFY(f.w->isVisible());
    }

    void closedPortFailsTheTcpStageWithItsMessage() {
        const test::ClosedLoopbackPort closedPort;
        const int closed = closedPort.port();
        Fixture f(closed);
        TFBrokerCheck* t = f.run();
        QVERIFY(t);
        QTRY_VERIFY_WITH_TIMEOUT(!t->running(), 10000);
        using L = LineState;
        QCOMPARE(statesOf(t),
                 (std::vector<L>{L::Passed, L::Passed, L::Failed, L::NotRun, L::NotRun, L::NotRun, L::NotRun}));
        const QString refused = QString("127.0.0.1 port %1 refuses the connection: nothing listens there (wrong "
                                        "port, or the broker is not running)")
                                    .arg(closed);
        QCOMPARE(lineOf(t, mqtt::Stage::Tcp), "TCP connection: failed\n" + refused);
        QCOMPARE(lineOf(t, mqtt::Stage::Tls), QString("TLS handshake: not run"));
        QCOMPARE(t->L_Summary->text(), "TCP connection failed: " + refused);
        // A second run on the same window starts afresh.
        QTest::mouseClick(t->Btn_Cancel, Qt::LeftButton);
        QCOMPARE(f.run(), t);
        QVERIFY(t->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!t->running(), 10000);
        QCOMPARE(statesOf(t)[2], L::Failed);
    }

    // Topics the converter could not be given are reported, and no test
    // starts.
    void unreadableTopicFileIsReportedAndNothingRuns() {
        const test::ClosedLoopbackPort closed;
        Fixture f(closed.port());
        test::writeFile(f.ctx.project.File_MQTT_Set_Topic, "<MQTT_Set_Topic><MQTT_Subscribe><row Topic=");
        MessageRecorder boxes;
        QTest::mouseClick(f.button(), Qt::LeftButton);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QVERIFY2(boxes.boxes[0].text.contains("MQTT_Set_Topic.xml"), qPrintable(boxes.boxes[0].text));
        auto* t = f.w->findChild<TFBrokerCheck*>();
        QVERIFY(!t || !t->isVisible());
    }

    // A broker that accepts the connection and never answers: the test
    // waits in the MQTT stage; the windows keep answering, and Cancel ends
    // the test at once.
    void cancelEndsAWaitingTestAndTheWindowKeepsAnswering() {
        SilentListener silent;
        Fixture f(silent.port());
        TFBrokerCheck* t = f.run();
        QVERIFY(t);
        QTRY_VERIFY_WITH_TIMEOUT(t->progress().lines()[4].state == LineState::Running, 5000);
        QVERIFY(t->running());
        QCOMPARE(t->Btn_Cancel->text(), QString("Cancel"));
        QVERIFY(t->Btn_Cancel->isEnabled());
        // While the test waits, the window's thread goes on: timers fire
        // on time and a click on the parameter window is handled.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        QTest::qWait(300);
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(t->running());
        // Tab reaches Cancel from the stage list.
        t->LB_Stages->setFocus();
        QTest::keyClick(t->LB_Stages, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t->Btn_Cancel));
        QElapsedTimer cancel;
        cancel.start();
        QTest::keyClick(t->Btn_Cancel, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!t->running(), 3000);
        QVERIFY2(cancel.elapsed() < 2000, qPrintable(QString::number(cancel.elapsed())));
        QCOMPARE(t->progress().lines()[4].state, LineState::Cancelled);
        QCOMPARE(lineOf(t, mqtt::Stage::Mqtt), QString("MQTT connection: cancelled"));
        QCOMPARE(lineOf(t, mqtt::Stage::Subscribe), QString("Subscribe topics: not run"));
        QCOMPARE(t->L_Summary->text(), QString("The test was cancelled"));
        QCOMPARE(t->Btn_Cancel->text(), QString("Close"));
        QVERIFY(t->isVisible());
    }

    // Closing the test window or the parameter window during a test ends
    // the test; nothing is left running.
    void closingDuringATestEndsIt() {
        SilentListener silent;
        Fixture f(silent.port());
        TFBrokerCheck* t = f.run();
        QTRY_VERIFY_WITH_TIMEOUT(t->progress().lines()[4].state == LineState::Running, 5000);
        QTest::keyClick(t, Qt::Key_Escape);
        QVERIFY(!t->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!t->running(), 2000);
        QCOMPARE(t->L_Summary->text(), QString("The test was cancelled"));
        // Again, then the parameter window goes while the test waits.
        QCOMPARE(f.run(), t);
        QTRY_VERIFY_WITH_TIMEOUT(t->progress().lines()[4].state == LineState::Running, 5000);
        QElapsedTimer clock;
        clock.start();
        f.w.reset();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    // The button is named by its caption and described by its hint; the
    // stage list and its lines are readable by a screen reader; both
    // windows follow a language change.
    void accessibleAndFollowsTheLanguage() {
        const test::ClosedLoopbackPort closed;
        Fixture f(closed.port());
        QPushButton* b = f.button();
        QVERIFY(b->isVisible());
        QCOMPARE(b->text(), QString("Test Connection"));
        QCOMPARE(b->accessibleName(), QString("Test Connection"));
        QCOMPARE(b->toolTip(),
                 QString("Try the MQTT and TLS values shown in this window against the broker (nothing is saved)"));
        QVERIFY(b->focusPolicy() & Qt::TabFocus);
        // Under the last row of the MQTT panel, in the inputs' column.
        QWidget* last = f.w->control("CB_MQTT_Single_Subsribe_for_Topics");
        QCOMPARE(b->parentWidget(), last->parentWidget());
        QCOMPARE(b->y(), last->y() + TFParGen::kRowPitch);
        QCOMPARE(b->x(), TFParGen::kInputLeft);
        // Tab goes from the last input of the panel to the button.
        last->setFocus();
        QTest::keyClick(last, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b));

        TFBrokerCheck* t = f.run();
        QTRY_VERIFY_WITH_TIMEOUT(!t->running(), 10000);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t->LB_Stages);
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QString("Stages of the connection test"));
        QStringList read;
        for (int i = 0; i < list->childCount(); ++i) read << list->child(i)->text(QAccessible::Name);
        QVERIFY2(read.join('|').contains("TCP connection: failed"), qPrintable(read.join('|')));
        QVERIFY2(read.join('|').contains("Certificate files: passed"), qPrintable(read.join('|')));
        QCOMPARE(QAccessible::queryAccessibleInterface(t->Btn_Cancel)->text(QAccessible::Name), QString("Close"));
        QCOMPARE(t->Btn_Cancel->toolTip(), QString("Close this window"));

        lang::Strings().applyLanguageText("STR2400 = Verbindung testen\nSTR2502 = Probiert die Werte\n"
                                          "STR2519 = Schliessen\nSTR2521 = Stufen\nSTR2403 = TCP-Verbindung\n");
        Change_Language();
        QCOMPARE(b->text(), QString("Verbindung testen"));
        QCOMPARE(b->toolTip(), QString("Probiert die Werte"));
        QCOMPARE(t->windowTitle(), QString("Verbindung testen"));
        QCOMPARE(t->Btn_Cancel->text(), QString("Schliessen"));
        QCOMPARE(t->LB_Stages->accessibleName(), QString("Stufen"));
        QVERIFY(lineOf(t, mqtt::Stage::Tcp).startsWith("TCP-Verbindung: failed"));
    }
};

QTEST_MAIN(BrokerCheckWindowTest)
#include "BrokerCheckWindowTest.moc"
