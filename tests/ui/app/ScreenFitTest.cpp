// Every window on a small screen. ctest runs this program twice: on a
// 1024 x 768 screen, and on a 1280 x 1024 screen at QT_SCALE_FACTOR=1.5
// (853 x 682 pixels of the program's own). Each window then lies wholly on
// the screen's available area, its button band wholly inside it, nothing
// in the band covering anything else; a window larger than the screen
// scrolls its content. Places the user chose are remembered in
// Tessivor.xml and restored, moved onto the screen.
#include "app/UAbout.hpp"
#include "app/UNew_Project.hpp"
#include "app/UOpenConf.hpp"
#include "app/USoftOptions.hpp"
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "bacnet/UBACnetAccess.hpp"
#include "bacnet/UDiscoverBACnet.hpp"
#include "bacnet/UImportEDEFile.hpp"
#include "image/UDataAreaMap.hpp"
#include "mqtt/UBrokerCheck.hpp"
#include "mqtt/UMQTT_Set_Topic.hpp"
#include "mqtt/UTopicTemplate.hpp"
#include "params/UParGen.hpp"
#include "update/UBoot.hpp"

#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using tessivor::test::MessageRecorder;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {

QRect available(const QWidget* w) { return w->screen()->availableGeometry(); }

// The controls of the band at the bottom of a frame window, or every
// button of another window, that are shown.
std::vector<QWidget*> bandControls(QWidget* window) {
    std::vector<QWidget*> out;
    auto* frame = qobject_cast<TFFrameDialog*>(window);
    QWidget* band = frame ? frame->buttonPanel() : window;
    for (QWidget* c : band->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisibleTo(window)) out.push_back(c);
    // The table editors' bar of find, filter and table buttons.
    if (auto* bar = window->findChild<QWidget*>(QStringLiteral("TableBar"), Qt::FindDirectChildrenOnly))
        for (QWidget* c : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(window)) out.push_back(c);
    if (!frame) {
        out.clear();
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->isVisibleTo(window)) out.push_back(b);
    }
    return out;
}

void verifyFits(QWidget* window) {
    const QString name = window->objectName();
    QVERIFY2(available(window).contains(window->frameGeometry()), qPrintable(name));
    const std::vector<QWidget*> band = bandControls(window);
    QVERIFY2(!band.empty(), qPrintable(name));
    for (QWidget* c : band) {
        const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
        QVERIFY2(window->rect().contains(r), qPrintable(name + " " + c->objectName()));
        for (QWidget* other : band)
            if (other != c && other->parentWidget() == c->parentWidget())
                QVERIFY2(!r.intersects(QRect(other->mapTo(window, QPoint(0, 0)), other->size())),
                         qPrintable(name + " " + c->objectName() + " " + other->objectName()));
    }
    // The table bar covers neither the title's texts nor the pages.
    if (auto* bar = window->findChild<QWidget*>(QStringLiteral("TableBar"), Qt::FindDirectChildrenOnly)) {
        auto* frame = qobject_cast<TFFrameDialog*>(window);
        QVERIFY2(bar->geometry().left() >= frame->titleTextRight() || bar->geometry().top() >= frame->titlePanel()->height(),
                 qPrintable(name));
        for (auto* pages : window->findChildren<QTabWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(!bar->geometry().intersects(pages->geometry()), qPrintable(name));
    }
}

// A project with a few rows in each file.
void writeProject(const fs::path& data) {
    const fs::path project = data / "PROJECTS" / "Plant";
    test::writeFile(project / "ParGen.xml", "<Par_Gen><BACnet_Master_Type>0</BACnet_Master_Type></Par_Gen>");
    app::Settings s;
    s.Project_Name = "Plant";
    app::saveSettings(s, data / "Tessivor.xml");
}

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowLiesOnTheScreenWithItsButtons() {
        TempDir dir;
        writeProject(dir.path());
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        AppContext& ctx = w->main->context();
        TFBoot boot(ctx, w->main.get());
        TFBrokerCheck brokerCheck(w->main.get());
        TFDiscoverBACnet discover(w->main.get());
        const std::vector<QWidget*> windows{w->main.get(),
                                            &w->parGenWindow(),
                                            &w->topicEditor(),
                                            w->topicTemplate.get(),
                                            &w->bacnetEditor(),
                                            w->importEde.get(),
                                            &w->newProject.get(),
                                            &w->openConf.get(),
                                            &w->about.get(),
                                            &w->softOptions.get(),
                                            &boot,
                                            &brokerCheck,
                                            &discover,
                                            &w->dataAreaMap()};
        for (QWidget* window : windows) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            verifyFits(window);
            if (window != w->main.get()) window->hide();
        }

        // Set Communication is taller than a small screen: its panels scroll.
        TFParGen& parGen = w->parGenWindow();
        parGen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parGen));
        if (parGen.startSize().height() + 2 > available(&parGen).height())
            QVERIFY(parGen.CPG->verticalScrollBar()->maximum() > 0);
        parGen.hide();

        // The starting size, as far as the screen allows.
        TFMQTT_Set_Topic& topics = w->topicEditor();
        topics.show();
        QVERIFY(QTest::qWaitForWindowExposed(&topics));
        const QSize frame = topics.frameGeometry().size() - topics.size();
        QCOMPARE(topics.height(), std::min(337, available(&topics).height() - frame.height()));
        QCOMPARE(topics.width(), std::min(1100, available(&topics).width() - frame.width()));
        topics.hide();
    }

    void theChosenPlaceIsRememberedAndBroughtBackOntoTheScreen() {
        TempDir dir;
        writeProject(dir.path());
        MessageRecorder boxes;
        // Smaller than the starting size, wide enough for the button band.
        const QRect chosen(30, 40, 800, 420);
        {
            auto w = createWindows(dir.path());
            TFBACnetAccess& access = w->bacnetEditor();
            access.show();
            QVERIFY(QTest::qWaitForWindowExposed(&access));
            access.setGeometry(chosen);
            access.closeDiscarding();
            // Opened and closed where it was put: nothing to remember.
            TFMQTT_Set_Topic& topics = w->topicEditor();
            topics.show();
            QVERIFY(QTest::qWaitForWindowExposed(&topics));
            topics.closeDiscarding();
            w->main->close(); // writes Tessivor.xml
        }
        const app::Settings saved = app::loadSettings(dir / "Tessivor.xml").settings;
        QCOMPARE(saved.windowPlaces.size(), std::size_t(1));
        QCOMPARE(saved.windowPlaces.at("TFBACnetAccess"), (app::WindowPlace{30, 40, 800, 420}));

        {
            auto w = createWindows(dir.path());
            TFBACnetAccess& access = w->bacnetEditor();
            access.show();
            QVERIFY(QTest::qWaitForWindowExposed(&access));
            QCOMPARE(access.geometry(), chosen);
            access.closeDiscarding();
            w->main->close();
        }

        // A place from a larger screen is moved and shrunk onto this one.
        app::Settings larger = saved;
        larger.windowPlaces["TFBACnetAccess"] = {900, 700, 2400, 1500};
        app::saveSettings(larger, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        TFBACnetAccess& access = w->bacnetEditor();
        access.show();
        QVERIFY(QTest::qWaitForWindowExposed(&access));
        verifyFits(&access);
        QCOMPARE(access.frameGeometry(), available(&access));
        access.closeDiscarding();
    }
};

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
