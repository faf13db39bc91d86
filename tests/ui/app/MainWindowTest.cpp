/*
 * Qt Test cases for the configurator's main window and its dialogs, each built by createWindows
 * over a fresh TempDir that serves as the program folder. Most tests first write Tessivor.xml with
 * app::saveSettings, and sometimes project folders or .lng files, so that the window starts from a
 * known state. A MessageRecorder catches every message box the window shows, and a test::OnModal
 * answers the dialogs that exec() opens so that no test blocks. The tests then check the widgets,
 * the project context and the files left on disk.
 */
#include "app/UAbout.hpp"
#include "app/UNew_Project.hpp"
#include "app/UOpenConf.hpp"
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "common/Error.hpp"
#include "common/LanguageRegistry.hpp"
#include "common/Pictures.hpp"
#include "image/USaveBincc.hpp"
#include "lang/StringTable.hpp"
#include "update/UBoot.hpp"

#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QAccessible>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using tessivor::test::MessageRecorder;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

// QtTest runs each private slot as a test; cleanup runs after every one of them.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Creating the windows makes the three subfolders at once, but Tessivor.xml is written only
    // when the main window closes, and then holds exactly the default Settings.
    void firstStartCreatesFoldersAndWritesDefaultsAtClose() {
        TempDir dir;
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        for (const char* sub : {"MASTER", "PROJECTS", "LANGUAGE"}) QVERIFY(fs::is_directory(dir / sub));
        QCOMPARE(w->main->L_Name_Conf->text(), QString("None Configuration Opened "));
        QCOMPARE(w->main->L_Name_Conf_L2->text(), QString("Use Step1 to open or create new configuration"));
        // With default settings the update timer does not run.
        QVERIFY(!w->main->Timer_Update->isActive());
        QCOMPARE(w->main->size(), QSize(694, 440));
        QCOMPARE(w->main->Btn_CreateBin->geometry(), QRect(80, 288, 170, 36));
        QVERIFY(!fs::exists(dir / "Tessivor.xml"));
        w->main->close();
        QCOMPARE(test::readFile(dir / "Tessivor.xml"), app::settingsXml(app::Settings{}));
        QVERIFY(boxes.boxes.empty());
    }

    // A project named in the settings whose folder exists is opened at start; with both
    // enable_internet and enable_update set, the update timer runs every 60000 ms.
    void rememberedProjectAndTimerRule() {
        TempDir dir;
        fs::create_directories(dir / "PROJECTS" / "Plant");
        app::Settings s;
        s.Project_Name = "Plant";
        s.enable_internet = true;
        s.enable_update = true;
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        QVERIFY(w->main->context().project.isOpen());
        QCOMPARE(w->main->L_Name_Conf_L2->text(), QString("Plant"));
        QVERIFY(w->main->Timer_Update->isActive());
        QCOMPARE(w->main->Timer_Update->interval(), 60000);
    }

    // The remembered name has no folder: nothing opens, yet closing writes "Gone" back instead of
    // clearing it.
    void missingRememberedProjectIsWrittenBackUnchanged() {
        TempDir dir;
        app::Settings s;
        s.Project_Name = "Gone";
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        QVERIFY(!w->main->context().project.isOpen());
        QCOMPARE(w->main->L_Name_Conf->text(), QString("None Configuration Opened "));
        w->main->close();
        QCOMPARE(app::loadSettings(dir / "Tessivor.xml").settings.Project_Name, std::string("Gone"));
    }

    // Malformed XML in the settings file. It is reported in a single error box, and its bytes are
    // kept in Tessivor.xml.bad.
    void brokenSettingsAreReportedOnceAndKept() {
        TempDir dir;
        test::writeFile(dir / "Tessivor.xml", "<Conf_Settings><lastproj>");
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        // Reported over the main window, once that is on the screen.
        QVERIFY(boxes.boxes.empty());
        w->main->show();
        // QTRY_COMPARE keeps the event loop running until the box appears or the wait times out.
        QTRY_COMPARE(int(boxes.boxes.size()), 1);
        w->main->hide();
        w->main->show();
        // Gives a second report time to appear after the window is shown again; the count must
        // stay at one.
        QTest::qWait(20);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QVERIFY(boxes.boxes[0].text.contains("Tessivor.xml"));
        QCOMPARE(test::readFile(dir / "Tessivor.xml.bad"), std::string("<Conf_Settings><lastproj>"));
    }

    // Steps 2 to 5 need a project: disabled until one is open, with a hint
    // that says so; should one run anyway, it shows message 18 only.
    void stepsWithoutProjectAreDisabledAndSayWhy() {
        // No project is open because Tessivor.xml does not exist here.
        TempDir dir;
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        TFTessivoreFirmWare& m = *w->main;
        {
            // Should a window open, close it again so that the test cannot hang.
            test::OnModal anyWindow([](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
            for (QPushButton* b : {m.Btn_Prm_Gen, m.Btn_MQTT_Set_Topic, m.Btn_BACnet_SetAccess, m.Btn_CreateBin}) {
                QVERIFY(!b->isEnabled());
                QCOMPARE(b->toolTip(), QString("Open or create a configuration first (Step 1)"));
                QCOMPARE(b->accessibleDescription(), b->toolTip());
                // A click on a disabled button does nothing, so no box appears.
                QTest::mouseClick(b, Qt::LeftButton);
                QVERIFY(boxes.boxes.empty());
                // Btn_Click is called directly, past the disabled state, to show that the handler
                // itself refuses with one Ok-only error box.
                m.Btn_Click(b);
                QCOMPARE(int(boxes.boxes.size()), 1);
                QCOMPARE(boxes.boxes[0].text, QString("Error! Project not Valid"));
                QCOMPARE(boxes.boxes[0].buttons, BoxButtons::Ok);
                boxes.boxes.clear();
            }
            QVERIFY(m.Btn_New->isEnabled() && m.Btn_Open->isEnabled());
            QTest::qWait(30);
            // Zero means no dialog opened for any of the four steps.
            QCOMPARE(anyWindow.count, 0);
        }
        // None of the refused steps made a bin folder under PROJECTS.
        QVERIFY(!fs::exists(dir / "PROJECTS" / "bin"));

        // With a project, every step is there with its own hint.
        {
            // Types a name into the new-project dialog and confirms it with Return; the OnModal
            // ends with its scope, so it leaves later dialogs alone.
            test::OnModal modal([](QWidget* d) {
                auto* n = static_cast<TFNew_Project*>(d);
                QTest::keyClicks(n->E_New_Proj, "Plant");
                QTest::keyClick(n->E_New_Proj, Qt::Key_Return);
            });
            QTest::mouseClick(m.Btn_New, Qt::LeftButton);
        }
        // Creating the project enables the steps and gives each its own tooltip in place of the
        // "Step 1" hint.
        QVERIFY(m.Btn_Prm_Gen->isEnabled() && m.Btn_CreateBin->isEnabled());
        QCOMPARE(m.Btn_Prm_Gen->toolTip(), QString("Set the main parameters of Protocols"));
    }

    // A project deleted (or moved) while it is open is reported, no project
    // is open afterwards, and no step makes its folder again.
    void deletedProjectIsReportedAndNeverRecreated() {
        TempDir dir;
        const fs::path plant = dir / "PROJECTS" / "Plant";
        fs::create_directories(plant / "bin");
        app::Settings s;
        s.Project_Name = "Plant";
        app::saveSettings(s, dir / "Tessivor.xml");
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        TFTessivoreFirmWare& m = *w->main;
        QVERIFY(m.context().project.isOpen());
        // The folder is deleted while the window still holds the project as open.
        fs::remove_all(plant);
        test::OnModal anyWindow([](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
        // The deletion is found when a step runs: one error box naming the folder, the project
        // closed, and the step's dialog never shown.
        m.Btn_Click(m.Btn_CreateBin);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, QString("The configuration \"Plant\" no longer exists: its folder \"%1\" was "
                                              "deleted or moved. No configuration is open now.")
                                          .arg(QString::fromStdString(plant.string())));
        QVERIFY(!fs::exists(plant));
        QCOMPARE(anyWindow.count, 0);
        QVERIFY(!m.context().project.isOpen());
        QCOMPARE(m.L_Name_Conf->text(), QString("None Configuration Opened "));
        QVERIFY(!m.Btn_CreateBin->isEnabled());

        // Coming back to the main window finds it out too.
        fs::create_directories(dir / "PROJECTS" / "Other");
        // A second project is opened by hand and the labels are refreshed, so that only the
        // window's activation can notice the deletion that follows.
        m.context().settings.Project_Name = "Other";
        m.context().project.open(dir / "PROJECTS", "Other");
        m.showProjectLines();
        fs::remove_all(dir / "PROJECTS" / "Other");
        boxes.boxes.clear();
        m.show();
        m.activateWindow();
        // Showing and activating the window checks the project again; the box comes from the event
        // loop, hence QTRY.
        QTRY_COMPARE(int(boxes.boxes.size()), 1);
        QVERIFY(boxes.boxes[0].text.contains("\"Other\" no longer exists"));
        QVERIFY(!m.context().project.isOpen());
        QVERIFY(!fs::exists(dir / "PROJECTS" / "Other"));

        // The compiler itself never makes a project folder.
        image::ImageCompiler compiler(dir / "PROJECTS" / "Gone");
        // The image builds in memory, but writing the bank files into the missing folder throws
        // tessivor::Error instead of creating it.
        compiler.Build_Image();
        QVERIFY_THROWS_EXCEPTION(tessivor::Error, compiler.Write_Bank_Files());
        QVERIFY(!fs::exists(dir / "PROJECTS" / "Gone"));
    }

    void longProjectNameIsCutWithTheWholeNameAsItsTip() {
        TempDir dir;
        // 181 characters, too long for the label.
        const std::string name(181, 'N');
        fs::create_directories(dir / "PROJECTS" / name);
        app::Settings s;
        s.Project_Name = name;
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        TFTessivoreFirmWare& m = *w->main;
        // The shown text ends with the ellipsis character U+2026, while the tooltip and the
        // accessible name keep the whole name.
        QVERIFY(m.L_Name_Conf_L2->text().endsWith(QChar(0x2026)));
        QCOMPARE(m.L_Name_Conf_L2->toolTip(), QString::fromStdString(name));
        QCOMPARE(m.L_Name_Conf_L2->accessibleName(), QString::fromStdString(name));
        // Inside its frame.
        QVERIFY(m.L_Name_Conf_L2->geometry().right() <= m.Shape2->geometry().right());
    }

    // The new project folder holds only an empty bin folder; ParGen.xml is only a path until a
    // step writes it.
    void newProjectBecomesActive() {
        TempDir dir;
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        test::OnModal modal([](QWidget* m) {
            auto* d = static_cast<TFNew_Project*>(m);
            QCOMPARE(d->E_New_Proj->text(), QString());
            QTest::keyClicks(d->E_New_Proj, "Plant A");
            QTest::keyClick(d->E_New_Proj, Qt::Key_Return);
        });
        QTest::mouseClick(w->main->Btn_New, Qt::LeftButton);
        QVERIFY(boxes.boxes.empty());
        const fs::path project = dir / "PROJECTS" / "Plant A";
        QVERIFY(fs::is_directory(project / "bin"));
        QVERIFY(fs::is_empty(project / "bin"));
        // Counts the entries of the project folder: bin and nothing else.
        QCOMPARE(int(std::distance(fs::directory_iterator(project), fs::directory_iterator())), 1);
        QCOMPARE(w->main->context().project.Project_Dir, project);
        QCOMPARE(w->main->context().project.File_ParGen, project / "ParGen.xml");
        QCOMPARE(w->main->L_Name_Conf->text(), QString("Opened Configuration of the Converter : "));
        QCOMPARE(w->main->L_Name_Conf_L2->text(), QString("Plant A"));
        w->main->close();
        // Closing records the new project as the remembered one.
        QCOMPARE(app::loadSettings(dir / "Tessivor.xml").settings.Project_Name, std::string("Plant A"));
    }

    void newProjectRefusalsKeepTheDialogOpen() {
        TempDir dir;
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        fs::create_directories(dir / "PROJECTS" / "Taken");
        // Dereferencing makes the dialog (see dialogsAreMadeOnFirstUseAndKept); it is used here
        // without exec, so every Return goes straight to its validation.
        TFNew_Project& d = *w->newProject;
        const std::pair<QString, QString> cases[] = {
            {"", "Error! Name Project is not valid"},
            {"Taken", "Error! Name project is not valid because directory already exists"},
            {"../Outside",
             "Error! A project name must not begin with \".\": the folder would be hidden and never listed"},
            {"a:b*c?", "Error! A project name cannot hold the character :: Windows does not allow < > : \" / \\ | ? * "
                       "in a folder name"},
            {"CON", "Error! \"CON\" is a device name on Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, "
                    "also with an extension): a Windows computer could not hold this project"},
        };
        // Each refused name gives exactly one box with its own message, keeps the typed text and
        // leaves the dialog's result Rejected.
        for (const auto& [name, message] : cases) {
            boxes.boxes.clear();
            d.E_New_Proj->setText(name);
            QTest::keyClick(d.E_New_Proj, Qt::Key_Return);
            QCOMPARE(int(boxes.boxes.size()), 1);
            QCOMPARE(boxes.boxes[0].text, message);
            QCOMPARE(d.E_New_Proj->text(), name);
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        // "../Outside" is refused for its leading dot, so nothing is made next to PROJECTS.
        QVERIFY(!fs::exists(dir / "Outside"));
        QVERIFY(!w->main->context().project.isOpen());
    }

    void openDialogPreselectsTheActiveProject() {
        TempDir dir;
        // ".hidden" starts with a dot and must not be listed.
        for (const char* name : {"beta", "Alpha", "gamma", ".hidden"}) fs::create_directories(dir / "PROJECTS" / name);
        app::Settings s;
        s.Project_Name = "beta";
        app::saveSettings(s, dir / "Tessivor.xml");
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        QStringList listed;
        QString selected;
        {
            test::OnModal modal([&](QWidget* m) {
                auto* d = static_cast<TFOpenConf*>(m);
                for (int i = 0; i < d->ListBox1->count(); ++i) listed << d->ListBox1->item(i)->text();
                selected = d->ListBox1->currentItem() ? d->ListBox1->currentItem()->text() : QString();
                // Row 2 of the listed order is "gamma", which OK then opens.
                d->ListBox1->setCurrentRow(2);
                QTest::mouseClick(d->Btn_OK, Qt::LeftButton);
            });
            QTest::mouseClick(w->main->Btn_Open, Qt::LeftButton);
        }
        QCOMPARE(listed, QStringList({"Alpha", "beta", "gamma"}));
        QCOMPARE(selected, QString("beta"));
        QCOMPARE(w->main->context().project.Project_Dir, dir / "PROJECTS" / "gamma");
        QCOMPARE(w->main->L_Name_Conf_L2->text(), QString("gamma"));

        // Cancel changes nothing.
        test::OnModal cancel([](QWidget* m) { static_cast<QDialog*>(m)->reject(); });
        // The cancel OnModal rejects the dialog, so the open project stays "gamma".
        QTest::mouseClick(w->main->Btn_Open, Qt::LeftButton);
        QCOMPARE(w->main->context().project.Project_Dir, dir / "PROJECTS" / "gamma");
    }

    void openDialogWithNoProjectsLeavesNoProjectOpen() {
        TempDir dir;
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        // This OnModal stays alive for all three clicks below, accepting the dialog each time with
        // whatever is selected.
        test::OnModal modal([](QWidget* m) { static_cast<TFOpenConf*>(m)->accept(); });
        QTest::mouseClick(w->main->Btn_Open, Qt::LeftButton);
        QVERIFY(!w->main->context().project.isOpen());
        QCOMPARE(w->main->L_Name_Conf->text(), QString("None Configuration Opened "));

        // A name chosen at an earlier showing is not handed back once its
        // folder has gone: the empty list chooses nothing.
        fs::create_directories(dir / "PROJECTS" / "Plant");
        // With one folder present, accepting the dialog opens it.
        QTest::mouseClick(w->main->Btn_Open, Qt::LeftButton);
        QVERIFY(w->main->context().project.isOpen());
        fs::remove_all(dir / "PROJECTS" / "Plant");
        boxes.boxes.clear();
        QTest::mouseClick(w->main->Btn_Open, Qt::LeftButton);
        // After the folder is gone the list is empty, and the dialog's Name_Conf is empty instead
        // of still naming "Plant".
        QCOMPARE(w->openConf->Name_Conf, std::string());
        QVERIFY(!w->main->context().project.isOpen());
        QVERIFY(!fs::exists(dir / "PROJECTS" / "Plant"));
    }

    void languageFileAppliesAtStart() {
        TempDir dir;
        // The file sets only STR15, so only Btn_New changes; Btn_Open keeps its built-in English
        // caption.
        test::writeFile(dir / "LANGUAGE" / "Italiano.lng", "STR15 = Nuova Configurazione\r\n");
        app::Settings s;
        s.Language = "Italiano";
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        QCOMPARE(w->main->Btn_New->text(), QString("Nuova Configurazione"));
        QCOMPARE(w->main->Btn_Open->text(), QString("Open Configuration"));

        // A language that has no file falls back to English, and the
        // settings then record English.
        s.Language = "Klingon";
        app::saveSettings(s, dir / "Tessivor.xml");
        // A second set of windows reads the settings again, now naming a language that has no .lng
        // file.
        auto w2 = createWindows(dir.path());
        QCOMPARE(w2->main->context().settings.Language, std::string("English"));
        QCOMPARE(w2->main->Btn_New->text(), QString("New Configuration"));
    }

    void updateDeviceBuildsTheImageFirst() {
        TempDir dir;
        fs::create_directories(dir / "PROJECTS" / "Plant");
        app::Settings s;
        s.Project_Name = "Plant";
        app::saveSettings(s, dir / "Tessivor.xml");
        const fs::path bin = dir / "PROJECTS" / "Plant" / "bin";
        // The demo project as a BACnet MS/TP one (its access rules name
        // BACnet/IP devices: left out).
        fs::copy(fs::path(TESSIVOR_EXAMPLES) / "demo", dir / "PROJECTS" / "Plant", fs::copy_options::recursive);
        fs::remove(dir / "PROJECTS" / "Plant" / "BACnet_Master_Access.xml");
        std::string parGen = test::readFile(dir / "PROJECTS" / "Plant" / "ParGen.xml");
        const std::string type = "<BACnet_Master_Type>0<";
        parGen.replace(parGen.find(type), type.size(), "<BACnet_Master_Type>1<");
        test::writeFile(dir / "PROJECTS" / "Plant" / "ParGen.xml", parGen);
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        {
            test::OnModal closeIt([](QWidget* m) { static_cast<QDialog*>(m)->reject(); });
            // The click builds the bank files before the update dialog opens; closeIt rejects that
            // dialog, and the count shows it opened once.
            QTest::mouseClick(w->main->Btn_CreateBin, Qt::LeftButton);
            QCOMPARE(closeIt.count, 1);
        }
        QVERIFY(boxes.boxes.empty());
        // bank1.bin is 2048 bytes, and the update dialog took the BACnet type 1 from ParGen.xml.
        QCOMPARE(fs::file_size(bin / "bank1.bin"), std::uintmax_t(2048));
        QVERIFY(fs::exists(bin / "bank2.bin"));
        QCOMPARE(w->boot->BACnetType, 1);
        QCOMPARE(w->boot->Form_Type, 1);

        // A project file that is not well-formed stops the update with an
        // error box (its check fails before anything is built): no bank file
        // is touched and the update dialog stays shut.
        fs::remove_all(bin);
        // The XML of this file is not closed, so the project check fails.
        test::writeFile(dir / "PROJECTS" / "Plant" / "MQTT_Set_Topic.xml", "<MQTT_Set_Topic><MQTT_Publish>");
        test::OnModal anyWindow([](QWidget* m) { static_cast<QDialog*>(m)->reject(); });
        QTest::mouseClick(w->main->Btn_CreateBin, Qt::LeftButton);
        // Lets a dialog or box that might still be coming appear before the counts are checked.
        QTest::qWait(20);
        QCOMPARE(anyWindow.count, 0);
        QCOMPARE(int(boxes.boxes.size()), 1);
        QVERIFY(boxes.boxes[0].text.contains("MQTT_Set_Topic.xml"));
        QVERIFY(!fs::exists(bin / "bank1.bin"));
    }

    void iconButtonsHaveNamesAndTheFocusStartsOnTheFirstStep() {
        TempDir dir;
        auto w = createWindows(dir.path());
        TFTessivoreFirmWare& m = *w->main;
        const std::pair<QPushButton*, QString> icons[] = {
            {m.Btn_Info, "Information"}, {m.Btn_Opz, "Options"}, {m.Btn_Close, "Close Configurator"}};
        for (const auto& [button, name] : icons) {
            QCOMPARE(button->accessibleName(), name);
            QCOMPARE(button->toolTip(), name);
            // The icon-only buttons still take Tab focus, with the tooltip as their accessible
            // name.
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
        }
        // Every step glyph takes the same square, so the captions line up.
        for (QPushButton* b :
             {m.Btn_New, m.Btn_Open, m.Btn_Prm_Gen, m.Btn_MQTT_Set_Topic, m.Btn_BACnet_SetAccess, m.Btn_CreateBin})
            QCOMPARE(b->icon().availableSizes(), QList<QSize>({QSize(24, 24)}));
        m.show();
        // Without a project, the focus starts on Step 1's Btn_New.
        QCOMPARE(m.focusWidget(), m.Btn_New);
        // A screen reader meets the program's window, named by its title.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&m);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), m.windowTitle());
        // Tab walks the steps first; Close comes last.
        QList<QWidget*> order;
        QWidget* next = m.Btn_New;
        do {
            if (qobject_cast<QPushButton*>(next)) order << next;
            next = next->nextInFocusChain();
        } while (next != m.Btn_New && order.size() < 20);
        const QList<QWidget*> expected = {
            m.Btn_New,       m.Btn_Open, m.Btn_Prm_Gen, m.Btn_MQTT_Set_Topic, m.Btn_BACnet_SetAccess,
            m.Btn_CreateBin, m.Btn_Data_Map, m.Btn_Info, m.Btn_Opz, m.Btn_Close};
        QCOMPARE(order, expected);

        fs::create_directories(dir / "PROJECTS" / "Plant");
        app::Settings s;
        s.Project_Name = "Plant";
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w2 = createWindows(dir.path());
        w2->main->show();
        // With a project open, the focus starts on the first step that needs one.
        QCOMPARE(w2->main->focusWidget(), w2->main->Btn_Prm_Gen);
    }

    void longCaptionsAreElidedWithTheFullTextInTheToolTip() {
        TempDir dir;
        const QString longText = "Eine neue Konfiguration f\u00FCr das Ger\u00E4t anlegen und speichern";
        // The .lng file here ends its lines with "\n" alone; the file in
        // languageFileAppliesAtStart uses "\r\n".
        test::writeFile(dir / "LANGUAGE" / "Deutsch.lng", "STR15 = " + utf8(longText) + "\nSTR16 = Offnen\n");
        app::Settings s;
        s.Language = "Deutsch";
        app::saveSettings(s, dir / "Tessivor.xml");
        auto w = createWindows(dir.path());
        TFTessivoreFirmWare& m = *w->main;
        QVERIFY(m.Btn_New->text().endsWith(QChar(0x2026)));
        // chopped(1) drops the ellipsis, so the shown text must be a prefix of the full caption.
        QVERIFY(longText.startsWith(m.Btn_New->text().chopped(1)));
        // The tooltip puts the full translated caption first, then the built-in English hint on a
        // new line.
        QCOMPARE(m.Btn_New->toolTip(), longText + "\nCreate a new configuration for the device");
        QCOMPARE(m.Btn_New->accessibleName(), longText);
        QCOMPARE(m.Btn_Open->text(), QString("Offnen"));
        // A caption that fits is not elided, and its tooltip is just the hint.
        QCOMPARE(m.Btn_Open->toolTip(), QString("Open an exists configuration"));
    }

    void openDialogPrefersTheExactNameAndNewNamesAreTrimmed() {
        TempDir dir;
        // Two folders whose names differ only in case.
        for (const char* name : {"Plant A", "plant a"}) fs::create_directories(dir / "PROJECTS" / name);
        app::Settings s;
        s.Project_Name = "plant a";
        app::saveSettings(s, dir / "Tessivor.xml");
        MessageRecorder boxes;
        auto w = createWindows(dir.path());
        {
            test::OnModal modal([](QWidget* m) { static_cast<TFOpenConf*>(m)->accept(); });
            QTest::mouseClick(w->main->Btn_Open, Qt::LeftButton);
        }
        // The remembered "plant a" is opened exactly, not its case-variant "Plant A".
        QCOMPARE(w->main->context().project.Project_Dir, dir / "PROJECTS" / "plant a");

        {
            test::OnModal modal([](QWidget* m) {
                auto* d = static_cast<TFNew_Project*>(m);
                // Leading and trailing spaces are trimmed, so the folder, the label and the
                // settings all say "Plant B".
                QTest::keyClicks(d->E_New_Proj, "  Plant B ");
                QTest::keyClick(d->E_New_Proj, Qt::Key_Return);
            });
            QTest::mouseClick(w->main->Btn_New, Qt::LeftButton);
        }
        QVERIFY(boxes.boxes.empty());
        QVERIFY(fs::is_directory(dir / "PROJECTS" / "Plant B" / "bin"));
        QCOMPARE(w->main->L_Name_Conf_L2->text(), QString("Plant B"));
        QCOMPARE(w->main->context().settings.Project_Name, std::string("Plant B"));
    }

    void defaultFlagIsShippedButNeverReplaced() {
        TempDir dir;
        auto w = createWindows(dir.path());
        QImage flag(QString::fromStdString((dir / "LANGUAGE" / "DefaultFlag.png").string()));
        // With no flag in LANGUAGE, a 48 by 48 DefaultFlag.png is written.
        QCOMPARE(flag.size(), QSize(48, 48));

        TempDir own;
        test::writeFile(own / "LANGUAGE" / "DefaultFlag.bmp", "mine");
        auto w2 = createWindows(own.path());
        // An existing DefaultFlag.bmp is left untouched, and no PNG is added next to it.
        QCOMPARE(test::readFile(own / "LANGUAGE" / "DefaultFlag.bmp"), std::string("mine"));
        QVERIFY(!fs::exists(own / "LANGUAGE" / "DefaultFlag.png"));
    }

    void aboutBoxShowsTheVersionAndTheLogo() {
        TempDir dir;
        auto w = createWindows(dir.path());
        TFAbout& a = *w->about;
        QCOMPARE(a.size(), QSize(425, 148));
        QCOMPARE(a.Label10->text(), QString("1.010"));
        auto* logo = a.findChild<QPushButton*>("Image2");
        QVERIFY(logo);
        QCOMPARE(logo->geometry(), QRect(32, 24, 81, 81));
        QCOMPARE(logo->iconSize(), QSize(81, 81));
        QVERIFY(!logo->accessibleName().isEmpty());
        // The logo is drawn, not a blank square.
        const QImage picture = logo->icon().pixmap(QSize(81, 81)).toImage();
        // The centre pixel is neither transparent nor the same as the pixel at (10, 60).
        QVERIFY(picture.pixelColor(40, 40).alpha() > 0);
        QVERIFY(picture.pixelColor(40, 40) != picture.pixelColor(10, 60));
        auto* site = a.findChild<QLabel*>("Label4");
        QVERIFY(site->text().contains("/HOME/default.asp?frompg=RM48260"));
        QVERIFY(site->geometry().right() < a.width());
        a.show();
        QCOMPARE(a.focusWidget(), a.LbButton1);
        a.close();

        // Its captions are texts of the table: a language changes them.
        QCOMPARE(a.Label6->text(), QString("Software Code : "));
        QCOMPARE(a.LbButton1->text(), QString("OK"));
        // Loads the strings straight into the table; the Label6 value is wrapped in marker bytes
        // and comes out as "Codice software : " with its trailing space kept.
        lang::Strings().applyLanguageText("STR6222 = \xC2\xB6"
                                          "Codice software : \xC2\xB6\nSTR6200 = Va bene\nSTR6220 = Informazioni\n");
        // Change_Language updates the existing about box in place; cleanup restores the built-in
        // table afterwards.
        ui::Change_Language();
        QCOMPARE(a.Label6->text(), QString("Codice software : "));
        QCOMPARE(a.LbButton1->text(), QString("Va bene"));
        QCOMPARE(a.windowTitle(), QString("Informazioni"));
    }

    void languageChangeFollowsTheWindowOrder() {
        std::vector<int> calls;
        // The registrations are made out of order and are called by their LanguageOrder, not by
        // when they were made; "late" is on the heap so that it can be destroyed partway through.
        auto* late = new LanguageRegistration(LanguageOrder::BACnetAccess, [&] { calls.push_back(3); });
        LanguageRegistration first(LanguageOrder::Main, [&] { calls.push_back(1); });
        LanguageRegistration other(LanguageOrder::Other, [&] { calls.push_back(4); });
        LanguageRegistration second(LanguageOrder::NewProject, [&] { calls.push_back(2); });
        ui::Change_Language();
        QCOMPARE(calls, std::vector<int>({1, 2, 3, 4}));
        delete late; // a destroyed window is no longer called
        calls.clear();
        ui::Change_Language();
        QCOMPARE(calls, std::vector<int>({1, 2, 4}));
    }

    void exceptionsInHandlersAreReported() {
        MessageRecorder boxes;
        // guarded catches the exception and shows its what() text in an error box; the null first
        // argument is accepted.
        guarded(nullptr, [] { throw std::runtime_error("disk full"); });
        QCOMPARE(int(boxes.boxes.size()), 1);
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
        QCOMPARE(boxes.boxes[0].text, QString("disk full"));
    }

    // Only the main window's own work happens before it appears: the dialogs
    // are made when first used, then kept.
    void dialogsAreMadeOnFirstUseAndKept() {
        TempDir dir;
        auto w = createWindows(dir.path());
        QVERIFY(!w->newProject && !w->openConf && !w->about && !w->softOptions);
        QVERIFY(!w->bacnetAccess && !w->importEde);
        // Dereferencing the member makes the about box; the second dereference gives the same
        // object, whose parent is the main window.
        TFAbout* about = &*w->about;
        QVERIFY(w->about);
        QCOMPARE(&*w->about, about);
        QCOMPARE(about->parentWidget(), static_cast<QWidget*>(w->main.get()));
        QVERIFY(!w->newProject && !w->openConf && !w->softOptions);
    }

    // The button pictures are made at their first use, once for the icon and
    // all its copies, and look as the picture made at once would.
    void deferredIconIsMadeOnceAtFirstUse() {
        int made = 0;
        QPixmap red(32, 32);
        red.fill(Qt::red);
        // The factory counts its runs, so the test can see when the picture is really made.
        const QIcon icon = deferredIcon([&] {
            ++made;
            return QIcon(red);
        });
        QVERIFY(!icon.isNull());
        QPushButton button;
        button.setIcon(icon);
        button.setIconSize(QSize(24, 24));
        QIcon copy = icon;
        (void)button.sizeHint();
        // setIcon, copying the icon and sizeHint do not run the factory yet.
        QCOMPARE(made, 0);
        const QImage drawn = copy.pixmap(QSize(24, 24)).toImage();
        // The first pixmap request, here on the copy, runs the factory once for the icon and all
        // its copies.
        QCOMPARE(made, 1);
        QCOMPARE(drawn, QIcon(red).pixmap(QSize(24, 24)).toImage());
        // The sizes reported are those of the picture the factory made (32 by 32), not the 24 by
        // 24 asked for.
        QCOMPARE(icon.availableSizes(), QList<QSize>({QSize(32, 32)}));
        (void)button.grab();
        // Painting the button reuses the picture already made.
        QCOMPARE(made, 1);
    }

    // Restores the built-in strings after every test, so a language loaded by one test cannot
    // change the captions another expects.
    void cleanup() { lang::Strings().resetToBuiltin(); }
};

// Creates the QApplication and runs every slot; the .moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
