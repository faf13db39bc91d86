/*
 * Drives the software-options dialog and the main window's update check through real widgets, each
 * test over its own TempDir passed to createWindows. Languages are plain .lng files under
 * LANGUAGE, and settings go through app::saveSettings and app::loadSettings on Tessivor.xml.
 * Version checks talk to a LocalHttpServer whose status, body and silence are set before each
 * click. Modal dialogs are driven from test::OnModal callbacks, and message boxes get their
 * answers from a MessageRecorder set up before the click that raises them.
 */
#include "app/UOpenConf.hpp"
#include "app/USoftOptions.hpp"
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "app/VersionCheck.hpp"
#include "lang/StringTable.hpp"

#include "LocalHttpServer.hpp"
#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using tessivor::test::LocalHttpServer;
using tessivor::test::MessageRecorder;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {
// Each name becomes LANGUAGE/<name>.lng with a single STR0 line; the tests that call this only
// check which names are listed, never the texts.
void writeLanguages(const TempDir& dir, const std::vector<std::string>& names) {
    for (const std::string& name : names) test::writeFile(dir / "LANGUAGE" / (name + ".lng"), "STR0 = x\n");
}

// Collects the captions of the non-hidden buttons in L_L, in their order, so one page of the list
// compares as a single string list; on a partly filled page the unused buttons are hidden and drop
// out.
QStringList visibleSlots(const TFSoftOptions& d) {
    QStringList names;
    for (QToolButton* name : d.L_L)
        if (!name->isHidden()) names << name->text();
    return names;
}
} // namespace

// Each private slot is one test run by QTEST_MAIN; initTestCase runs once before all of them and
// cleanup after every one.
class SoftOptionsTest : public QObject {
    Q_OBJECT

private slots:
    // The local server is reached directly, whatever proxy the machine has.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Seven languages fill six buttons on page 1 and one on page 2. The names are in alphabetical
    // order, English is selected by default, and a language without a usable picture shows
    // DefaultFlag.png or no flag.
    void sevenLanguagesGiveTwoPages() {
        TempDir dir;
        writeLanguages(dir, {"Deutsch", "English", "Espanol", "Francais", "Italiano", "Nederlands", "Polski"});
        test::writeFile(dir / "LANGUAGE" / "Italiano.png", ""); // not a picture: hidden
        // The empty Italiano.png is written before the windows exist, so the first scan of the
        // folder already meets it.
        auto w = createWindows(dir.path());
        // The program's own neutral flag is in place for languages without one.
        QVERIFY(fs::is_regular_file(dir / "LANGUAGE" / "DefaultFlag.png"));
        TFSoftOptions& d = *w->softOptions;
        // prepare is called directly instead of opening the dialog modally, so the page state can
        // be read right after it without an OnModal handler.
        d.prepare();
        QCOMPARE(visibleSlots(d), QStringList({"Deutsch", "English", "Espanol", "Francais", "Italiano", "Nederlands"}));
        QCOMPARE(d.L_Page_Lang->text(), QString("Page 1 / 2"));
        QCOMPARE(d.L_Sel_Lang->text(), QString("Selected Language : English"));
        QVERIFY(d.Btn_Prev->isHidden());
        QVERIFY(!d.Btn_Next->isHidden());
        // Deutsch has no .png of its own, so a non-null icon here can only come from the default
        // flag.
        QVERIFY(!d.I_L[0]->isHidden());
        QVERIFY(!d.I_L[0]->icon().isNull());
        QVERIFY(d.I_L[4]->isHidden()); // Italiano.png is no picture
        QCOMPARE(d.L_L[0]->accessibleName(), QString("Deutsch"));
        // A screen reader meets one button per language, its name; the flag
        // beside it is read as the language's picture.
        QAccessibleInterface* flag = QAccessible::queryAccessibleInterface(d.I_L[0]);
        QCOMPARE(flag->role(), QAccessible::Graphic);
        QCOMPARE(flag->text(QAccessible::Name), QString("Deutsch"));
        QCOMPARE(QAccessible::queryAccessibleInterface(d.L_L[0])->role(), QAccessible::Button);
        QVERIFY(d.L_L[0]->focusPolicy() & Qt::TabFocus);

        // Page 2 is the last page, so after Next the Prev button appears and Next hides.
        d.Btn_Next->click();
        QCOMPARE(visibleSlots(d), QStringList({"Polski"}));
        QCOMPARE(d.L_Page_Lang->text(), QString("Page 2 / 2"));
        QVERIFY(!d.Btn_Prev->isHidden());
        QVERIFY(d.Btn_Next->isHidden());
        // Only slot 0 holds a language on page 2, so every flag from index 1 on must be hidden, as
        // the captions are.
        for (std::size_t k = 1; k < d.I_L.size(); ++k) QVERIFY(d.I_L[k]->isHidden());
        d.Btn_Prev->click();
        QCOMPARE(d.L_Page_Lang->text(), QString("Page 1 / 2"));
    }

    // A .lng file that no one may write to is left out. With no other file only the built-in
    // English remains, which fits on one page, so both page buttons stay hidden.
    void noLanguageFileAndReadOnlyFiles() {
        TempDir dir;
        writeLanguages(dir, {"ReadOnly"});
        // Removing the three write bits leaves the file readable but read-only for owner, group
        // and others.
        fs::permissions(dir / "LANGUAGE" / "ReadOnly.lng",
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        auto w = createWindows(dir.path());
        TFSoftOptions& d = *w->softOptions;
        d.prepare();
        // The read-only file is not offered; the built-in English always is.
        QCOMPARE(visibleSlots(d), QStringList({"English"}));
        QCOMPARE(d.L_Page_Lang->text(), QString("Page 1 / 1"));
        QVERIFY(d.Btn_Prev->isHidden());
        QVERIFY(d.Btn_Next->isHidden());
    }

    // An installed program: the languages installed with it and the user's
    // own, one list; the user's copy of a language is the one loaded.
    void installedProgramOffersBothFolders() {
        // data is the user's folder and shared the installed one; createWindows gets both, the
        // user's first.
        TempDir data, shared;
        // Italiano exists in both folders with different STR15 texts, so the caption of Btn_New
        // tells which copy was loaded, and English exists only in shared.
        test::writeFile(shared / "LANGUAGE" / "English.lng", "STR16 = Open it\n");
        test::writeFile(shared / "LANGUAGE" / "Italiano.lng", "STR15 = Nuova\n");
        test::writeFile(data / "LANGUAGE" / "Italiano.lng", "STR15 = Mia\n");
        writeLanguages(data, {"Deutsch"});
        app::Settings s;
        s.Language = "Italiano";
        // The saved Language makes the program start in Italiano, so the user's Italiano.lng is
        // applied at start.
        app::saveSettings(s, data / "Tessivor.xml");
        // Yes answers the confirmation that switching the language raises inside the dialog below.
        MessageRecorder boxes(BoxAnswer::Yes);
        auto w = createWindows(data.path(), shared.path());
        QCOMPARE(w->main->Btn_New->text(), QString("Mia"));
        // Nothing is written into the installed folder, not even a flag.
        QCOMPARE(std::distance(fs::directory_iterator(shared / "LANGUAGE"), fs::directory_iterator()), 2);

        TFSoftOptions& d = *w->softOptions;
        {
            // The handler is created before the click that opens the modal dialog, and its scope
            // ends right after that one click.
            test::OnModal modal([&](QWidget*) {
                // Both folders are merged into one sorted list: Deutsch only in data, English only
                // in shared, Italiano in both but listed once.
                QCOMPARE(visibleSlots(d), QStringList({"Deutsch", "English", "Italiano"}));
                QTest::mouseClick(d.L_L[1], Qt::LeftButton); // English, from the installed folder
                QTest::mouseClick(d.Btn_OK, Qt::LeftButton);
            });
            QTest::mouseClick(w->main->Btn_Opz, Qt::LeftButton);
        }
        // Btn_Open shows STR16 from the installed English.lng, so the shared copy was loaded, and
        // the stored setting names English.
        QCOMPARE(w->main->Btn_Open->text(), QString("Open it"));
        QCOMPARE(app::loadSettings(data / "Tessivor.xml").settings.Language, std::string("English"));
    }

    // Walks the switch to Italiano through every way out of the dialog. No leaves everything as it
    // was. Yes relabels all windows at once, but Cancel or the close box bring English back and
    // leave the settings file byte for byte. Only OK stores Italiano, and the built-in English can
    // then be chosen again.
    void switchingAsksRelabelsAndCancelRestoresTheLanguage() {
        TempDir dir;
        // Gives Italian texts only for the strings this test reads: the new-configuration button,
        // the open-configuration label, the first tab and the selected-language caption.
        test::writeFile(dir / "LANGUAGE" / "Italiano.lng",
                        "STR15 = Nuova Configurazione\nSTR202 = Configurazioni disponibili\nSTR302 = Lingua\n"
                        "STR304 = \xC2\xB6Lingua scelta : \xC2\xB6\n");
        app::Settings s;
        app::saveSettings(s, dir / "Tessivor.xml");
        // The default settings file as saved, compared again after Cancel to prove nothing was
        // written.
        const std::string before = test::readFile(dir / "Tessivor.xml");
        MessageRecorder boxes(BoxAnswer::No);
        auto w = createWindows(dir.path());
        TFSoftOptions& d = *w->softOptions;

        // No: nothing changes.
        {
            test::OnModal modal([&](QWidget*) {
                // L_L[1] is Italiano, since the list holds English then Italiano.
                QTest::mouseClick(d.L_L[1], Qt::LeftButton);
                d.reject();
            });
            QTest::mouseClick(w->main->Btn_Opz, Qt::LeftButton);
        }
        // Exactly one Yes/No confirmation, whose text names the current language first and the
        // chosen one second.
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Confirmation);
        QCOMPARE(boxes.boxes[0].buttons, BoxButtons::YesNo);
        QCOMPARE(boxes.boxes[0].text, QString("Do you want to change the Language from English to Italiano?"));
        QCOMPARE(w->main->Btn_New->text(), QString("New Configuration"));

        // Yes: every window follows at once; Cancel keeps the old setting
        // and brings the old language back on the screen too.
        boxes.answerWith(BoxAnswer::Yes);
        QString selected, tab;
        {
            test::OnModal modal([&](QWidget*) {
                QTest::mouseClick(d.I_L[1], Qt::LeftButton); // the flag works like the name
                // Read while the dialog is still open: Yes has relabelled it already, and the
                // reject below takes the change back.
                selected = d.L_Sel_Lang->text();
                tab = d.PC_Options->tabText(0);
                d.reject();
            });
            QTest::mouseClick(w->main->Btn_Opz, Qt::LeftButton);
        }
        QCOMPARE(selected, QString("Lingua scelta : Italiano"));
        QCOMPARE(tab, QString("Lingua"));
        QCOMPARE(w->main->Btn_New->text(), QString("New Configuration"));
        // A window other than the dialog is back in English too, so the restore reaches every
        // window, not only the main one.
        QCOMPARE(w->openConf->Label1->text(), QString("List of Avaliable Configurations"));
        QCOMPARE(d.PC_Options->tabText(0), QString("Language"));
        QCOMPARE(w->main->context().settings.Language, std::string("English"));
        QCOMPARE(test::readFile(dir / "Tessivor.xml"), before);

        // Yes, then the close box: the same as Cancel.
        {
            test::OnModal modal([&](QWidget*) {
                QTest::mouseClick(d.L_L[1], Qt::LeftButton);
                d.close();
            });
            QTest::mouseClick(w->main->Btn_Opz, Qt::LeftButton);
        }
        QCOMPARE(w->main->Btn_New->text(), QString("New Configuration"));

        // Chosen again and confirmed with OK: the settings file records it.
        {
            test::OnModal modal([&](QWidget*) {
                QTest::mouseClick(d.L_L[1], Qt::LeftButton);
                QTest::mouseClick(d.Btn_OK, Qt::LeftButton);
            });
            QTest::mouseClick(w->main->Btn_Opz, Qt::LeftButton);
        }
        // After OK the file records Italiano and the main window keeps the Italian caption.
        QCOMPARE(app::loadSettings(dir / "Tessivor.xml").settings.Language, std::string("Italiano"));
        QCOMPARE(w->main->Btn_New->text(), QString("Nuova Configurazione"));

        // Back to English without an English.lng: the built-in English is
        // always offered.
        QVERIFY(!fs::exists(dir / "LANGUAGE" / "English.lng"));
        {
            test::OnModal modal([&](QWidget*) {
                // No English.lng exists, yet English is listed first, ahead of Italiano.
                QCOMPARE(visibleSlots(d), QStringList({"English", "Italiano"}));
                // L_L[0] is the built-in English.
                QTest::mouseClick(d.L_L[0], Qt::LeftButton);
                QTest::mouseClick(d.Btn_OK, Qt::LeftButton);
            });
            QTest::mouseClick(w->main->Btn_Opz, Qt::LeftButton);
        }
        QCOMPARE(w->main->Btn_New->text(), QString("New Configuration"));
        QCOMPARE(app::loadSettings(dir / "Tessivor.xml").settings.Language, std::string("English"));
    }

    // Unticking Internet disables the update box and the check button but leaves the update tick,
    // and OK stores each box as it stands. With Internet off the update timer stops.
    void enablingRuleAndOk() {
        TempDir dir;
        app::Settings s;
        s.enable_internet = true;
        s.enable_update = true;
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        // Internet and update are both on from the saved file, so the timer is already running at
        // start.
        QVERIFY(w->main->Timer_Update->isActive());
        TFSoftOptions& d = *w->softOptions;
        {
            test::OnModal modal([&](QWidget*) {
                QVERIFY(d.CB_Update->isEnabled());
                QVERIFY(d.Btn_Check_Update->isEnabled());
                QCOMPARE(d.PC_Options->currentWidget(), d.TS_Language);
                // CB_En_Con is the box saved as enable_internet; it starts ticked here, so this
                // click unticks it.
                d.CB_En_Con->click();
                QVERIFY(!d.CB_Update->isEnabled());
                QVERIFY(d.CB_Update->isChecked()); // the tick stays
                QVERIFY(!d.Btn_Check_Update->isEnabled());
                // Ticks the box stored as enable_jump_field_tables, while the double-click auto
                // size box is left unticked.
                d.CB_Soft_Set_Jump_Table->click();
                QTest::mouseClick(d.Btn_OK, Qt::LeftButton);
            });
            QTest::mouseClick(w->main->Btn_Opz, Qt::LeftButton);
        }
        const app::Settings stored = app::loadSettings(dir / "Tessivor.xml").settings;
        QVERIFY(!stored.enable_internet);
        QVERIFY(stored.enable_update);
        QVERIFY(stored.enable_jump_field_tables);
        QVERIFY(!stored.Double_Click_Auto_Size);
        // Internet off stops the timer at OK, not only at the next start.
        QVERIFY(!w->main->Timer_Update->isActive());

        // Ticking the update box alone, without Internet, leaves the check
        // button off too.
        d.prepare();
        QVERIFY(!d.CB_Update->isEnabled());
        QVERIFY(!d.Btn_Check_Update->isEnabled());
        // Internet on again while update is still ticked, so the check button returns.
        d.CB_En_Con->click();
        QVERIFY(d.Btn_Check_Update->isEnabled());
        // Unticking update alone turns the button off again: it needs both boxes ticked.
        d.CB_Update->click();
        QVERIFY(!d.Btn_Check_Update->isEnabled());
    }

    // Six manual checks against the local server, reading the result label after each. A newer
    // version gives the download link, an equal or older one gives No Update Available, and an
    // error status, a page that is not a version answer, or silence each give their own message.
    // The last request's line and headers are then checked.
    void manualCheckAgainstALocalServer() {
        TempDir dir;
        LocalHttpServer server;
        app::Settings s;
        s.enable_internet = true;
        s.enable_update = true;
        s.Version_Service = utf8(server.base());
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        TFSoftOptions& d = *w->softOptions;
        d.prepare();
        // The result label stays hidden until a check has answered.
        QVERIFY(d.LL_Check_Update->isHidden());

        // status and body are what the server sends, silent makes it never answer, newer expects
        // the download link, and shown is the start of the label otherwise.
        struct Case {
            int status;
            QByteArray body;
            bool silent;
            bool newer;
            QString shown; // when there is no newer version
        };
        // "No Update Available" only when the service said so.
        const Case cases[] = {
            {200, "VER. 1.011", false, true, {}},
            {200, "VER. 1.010", false, false, "No Update Available"},
            {200, "ver. 0.000", false, false, "No Update Available"},
            {500, "VER. 9.999", false, false, "The version service could not be reached: "}, // no answer
            {200, "<html>Guest network</html>", false, false,
             "The answer did not come from the version service (no &quot;VER. &quot; and a version): is its "
             "address right?"},
            {200, "", true, false, "No answer from the version service within 1 s"},
        };
        // Against the program's version the cases compare as 1.011 newer, 1.010 equal and 0.000
        // older; the lower-case prefix still counts as a version answer.
        for (const Case& c : cases) {
            server.status = c.status;
            server.body = c.body;
            server.silent = c.silent;
            // A short limit where the server stays silent; the full one elsewhere,
            // so that a busy machine cannot turn an answer into a time-out.
            d.check->timeoutMs = c.silent ? 400 : 10000;
            // Hidden and emptied so each case starts without the previous result.
            d.LL_Check_Update->hide();
            d.LL_Check_Update->clear();
            // The spy exists before the click, so a quick finished signal cannot be missed.
            QSignalSpy done(d.check, &VersionCheck::finished);
            d.Btn_Check_Update->click();
            // The click returns at once; the dialog stays usable meanwhile.
            QVERIFY(d.check->running());
            // Two clicks leave the box as it was; they only show that the dialog reacts while the
            // check runs.
            d.CB_Soft_Set_Jump_Table->click();
            QVERIFY(d.CB_Soft_Set_Jump_Table->isChecked());
            d.CB_Soft_Set_Jump_Table->click();
            // wait runs the event loop so the reply or the time-out can arrive, and 15 s is above
            // the 10 s limit used for answering cases.
            QVERIFY(done.wait(15000));
            QVERIFY(!d.LL_Check_Update->isHidden());
            if (c.newer) {
                QVERIFY(d.LL_Check_Update->text().contains("New Version Available. Click Here for more Details"));
                QVERIFY(d.LL_Check_Update->text().contains("/Home/download/download.asp#RX48260"));
            } else {
                QVERIFY2(d.LL_Check_Update->text().startsWith(c.shown), qPrintable(d.LL_Check_Update->text()));
            }
        }
        // One request per case, the silent case included.
        QCOMPARE(server.requests, 6);
        QVERIFY(server.lastRequest.startsWith("GET /home/download/GetversionSW.asp?nomesw=RM48260 HTTP/1."));
        QVERIFY(server.lastRequest.contains("User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"));
        QVERIFY(server.lastRequest.contains(
            "\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"));
        QVERIFY(!server.lastRequest.contains("Cookie"));
    }

    // Calling the timer slot directly starts a check and stops the timer until the answer is in. A
    // newer version shows the link and restarts the timer at 7,200,000 ms, two hours, and a later
    // answer that is not newer hides the link again.
    void timerCheckShowsTheLinkAndWaitsTwoHours() {
        TempDir dir;
        LocalHttpServer server;
        // The trailing CR LF after the version is accepted.
        server.body = "VER. 1.011\r\n";
        app::Settings s;
        s.enable_internet = true;
        s.enable_update = true;
        s.Version_Service = utf8(server.base());
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        TFTessivoreFirmWare& m = *w->main;
        // The spy watches the main window's own VersionCheck, not the dialog's.
        QSignalSpy done(m.updateCheck, &VersionCheck::finished);
        m.Timer_UpdateTimer();
        QVERIFY(!m.Timer_Update->isActive()); // until the answer is in
        QVERIFY(done.wait(15000));
        QVERIFY(!m.LL_Update->isHidden());
        QVERIFY(m.LL_Update->text().contains("New Version Available. Click Here for more Details"));
        QCOMPARE(m.Timer_Update->interval(), 7200000);
        QVERIFY(m.Timer_Update->isActive());

        // Same version as the program, so the link label hides again.
        server.body = "VER. 1.010";
        m.Timer_UpdateTimer();
        QVERIFY(done.wait(15000));
        QVERIFY(m.LL_Update->isHidden());
    }

    void cleanup() { lang::Strings().resetToBuiltin(); }
};

// QTEST_MAIN supplies main with an application object, and the .moc include provides the
// meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(SoftOptionsTest)
#include "SoftOptionsTest.moc"
