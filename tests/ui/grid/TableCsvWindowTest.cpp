// Import CSV... and Export CSV... of the table editors' shared base, through
// the topic editor's window and the access editor's.
#include "app/AppContext.hpp"
#include "bacnet/UBACnetAccess.hpp"
#include "bacnet/UImportEDEFile.hpp"
#include "common/FileGuard.hpp"
#include "grid/TableCsv.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicFile.hpp"
#include "mqtt/UMQTT_Set_Topic.hpp"
#include "mqtt/UTopicTemplate.hpp"

#include "TempDir.hpp"
#include "UiTestSupport.hpp"

#include <QPushButton>
#include <QtTest>

using namespace tessivor;
using namespace tessivor::ui;
using tessivor::test::MessageRecorder;
using tessivor::test::readFile;
using tessivor::test::TempDir;
namespace fs = std::filesystem;
namespace a = mqtt::attr;

namespace {

// The CSV files read by the import tests are kept in the csv subfolder of the test data folder.
const fs::path kCsvData = fs::path(TESSIVOR_TEST_DATA) / "csv";

// The members are constructed in the order they are declared. This puts dir, ctx and templ in
// place before window is built from ctx and templ, so reordering them would hand the window
// members that are not yet set up.
struct TopicWindow {
    TempDir dir;
    AppContext ctx;
    TFTopicTemplate templ;
    TFMQTT_Set_Topic window{ctx, templ};

    TopicWindow() {
        // Project_Dir is set before Set_Files is called, so the path that file() returns lies
        // inside the temporary folder.
        ctx.project.Project_Dir = dir.path();
        ctx.project.Set_Files();
        mqtt::TopicTables t;
        // Three publish rows are the baseline that an import is compared against: topics kept/1 to
        // kept/3 at positions 2, 4 and 6 (2 * r), each an Int of dimension 2.
        for (int r = 1; r <= 3; ++r) {
            grid::TextGrid& g = t.publish;
            g.set(r, a::Topic, "kept/" + std::to_string(r));
            g.set(r, a::Retained, "N");
            g.set(r, a::QoS, "1");
            g.set(r, a::DataType, "Int");
            g.set(r, a::Dimension, "2");
            g.set(r, a::Position, std::to_string(2 * r));
            g.set(r, a::FormatHex, "N");
            g.set(r, a::OnChange, "N");
            g.set(r, a::OnCMD, "N");
            g.set(r, a::OnTimer, "N");
        }
        // The table is written to disk as XML, so the tests can compare the file's bytes before
        // and after OK.
        test::writeFile(file(), mqtt::topicFileXml(t));
    }
    fs::path file() const { return ctx.project.File_MQTT_Set_Topic; }
    void open() {
        window.show();
        // If the wait fails, QVERIFY records the failure and returns from open() only, so the
        // calling test still goes on.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    void importFrom(const fs::path& csv) {
        // The file dialog is replaced by a lambda that returns csv, so the click needs no user.
        // The path is captured by value because the lambda outlives this call.
        window.chooseCsvImportFile = [csv](QWidget*, const QString&) { return QString::fromStdString(csv.string()); };
        QTest::mouseClick(window.Btn_Import_Table_CSV, Qt::LeftButton);
    }
    // This is the editor's in-memory publish table, which an import changes before anything is
    // saved.
    const grid::TextGrid& pub() { return window.editor().tables.publish; }
};

} // namespace

class TableCsvWindowTest : public QObject {
    Q_OBJECT

private slots:
    void importShowsWhatChangesAndOkSavesIt() {
        TopicWindow w;
        w.open();
        const std::string before = readFile(w.file());
        // Every box gets the answer Yes, so the import replaces the rows and the preview is
        // accepted.
        MessageRecorder boxes(BoxAnswer::Yes);
        w.importFrom(kCsvData / "publish_libreoffice_semicolon_windows1252_lf.csv");

        // Replace the rows? Yes. Then the preview, answered Yes.
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QCOMPARE(boxes.boxes[0].buttons, BoxButtons::YesNoCancel);
        // The file's four rows overwrite the three baseline rows and add one: changed 3, added 1.
        QVERIFY2(boxes.boxes[1].text.contains(QStringLiteral("4 rows read (windows-1252, semicolon-separated)")),
                 qPrintable(boxes.boxes[1].text));
        QVERIFY(boxes.boxes[1].text.contains(QStringLiteral("Added: 1, changed: 3, removed: 0, unchanged: 0.")));
        QCOMPARE(w.pub().at(1, a::Topic), std::string("plant/ahu1/supply_temp"));
        // The expected mnemonic is written as UTF-8 bytes, so this shows the windows-1252 text was
        // converted when it was read.
        QCOMPARE(w.pub().at(4, a::Mnemonic), std::string("St\xC3\xB6rung"));
        // Table 0's model is checked too, so both the grid the user sees and the editor's table
        // show the imported topic.
        QCOMPARE(w.window.model(0)->data(w.window.model(0)->gridIndex(2, w.pub().columnOf(a::Topic))).toString(),
                 QStringLiteral("plant/ahu1/fan"));
        // Before OK, the import has changed only memory.
        QCOMPARE(readFile(w.file()), before); // nothing written before OK
        QVERIFY(w.window.isModified());

        // OK writes the file, which is then reloaded on its own.
        QTest::mouseClick(w.window.Btn_OK, Qt::LeftButton);
        mqtt::TopicTables saved;
        QVERIFY(mqtt::loadTopicFile(w.file(), saved));
        QCOMPARE(saved.publish.at(3, a::Mnemonic), std::string("Sollwert 21,5 \xC2\xB0" "C; \xE2\x82\xAC Kosten"));
        // Row 5 is empty because the import brought exactly four rows.
        QCOMPARE(saved.publish.at(5, a::Topic), std::string());
    }

    void aRefusedOrDeclinedImportChangesNothing() {
        TopicWindow w;
        w.open();
        const std::vector<std::string> before = w.pub().cells();
        // Both data rows break a rule: x has Dimension 3, and y has DataType Bool at Position 2.
        test::writeFile(w.dir / "bad.csv", "Topic;QoS;DataType;Dimension;Position\nx;1;Int;3;0\ny;1;Bool;1;2\n");
        {
            // With the answer No, rows are appended after the three in use. So CSV row 2 (the
            // first row after the header) would land at table row 4, which the error text names.
            MessageRecorder boxes(BoxAnswer::No); // No: after the rows in use
            w.importFrom(w.dir / "bad.csv");
            QCOMPARE(boxes.boxes.size(), std::size_t(2));
            QCOMPARE(boxes.boxes[1].kind, BoxKind::Error);
            const QString text = boxes.boxes[1].text;
            QVERIFY2(text.contains(QStringLiteral("2 rows are refused")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Row 2 (table row 4), column 4 (Dimension)")));
            QVERIFY(text.contains(QStringLiteral("Row 3, column 3 (DataType)")));
        }
        {
            // A good file, but the preview is answered No.
            MessageRecorder boxes(BoxAnswer::No);
            // The preview counts all four rows as added because, with No, they go after the
            // existing rows instead of replacing them.
            w.importFrom(kCsvData / "publish_libreoffice_tab_utf8_lf.csv");
            QCOMPARE(boxes.boxes.size(), std::size_t(2));
            QVERIFY(boxes.boxes[1].text.contains(QStringLiteral("Added: 4, changed: 0")));
        }
        {
            MessageRecorder boxes(BoxAnswer::Cancel);
            w.importFrom(kCsvData / "publish_libreoffice_tab_utf8_lf.csv");
            // Cancel at the first question ends the import, so no preview box follows.
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
        }
        // After a refused file, a declined preview and a cancel, the table and its modified flag
        // are exactly as at the start.
        QVERIFY(w.pub().cells() == before);
        QVERIFY(!w.window.isModified());
    }

    void exportWritesTheTableShownInTheChosenForm() {
        TopicWindow w;
        w.open();
        // Table 0, the one shown, is the one that export writes.
        w.window.showTable(0);
        const fs::path out = w.dir / "out.csv";
        // The export dialog is replaced by a lambda that returns the path, a tab delimiter and
        // windows-1252 encoding.
        w.window.chooseCsvExportFile = [out](QWidget*, const QString&) {
            return std::optional<TFTableEditor::CsvTarget>(
                {QString::fromStdString(out.string()), CsvDelimiter::Tab, CsvEncoding::Windows1252});
        };
        MessageRecorder boxes;
        QTest::mouseClick(w.window.Btn_Export_Table_CSV, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].kind, BoxKind::Information);
        QVERIFY2(boxes.boxes[0].text.startsWith(QStringLiteral("3 rows exported to")), qPrintable(boxes.boxes[0].text));
        // The file must match, byte for byte, what exportTableCsv gives for the same table and
        // form.
        QCOMPARE(readFile(out),
                 grid::exportTableCsv(w.window.editor(), 0, CsvDelimiter::Tab, CsvEncoding::Windows1252).bytes);
        // The header starts with Topic and Retained, separated by tabs.
        QVERIFY(readFile(out).rfind("Topic\tRetained\t", 0) == 0);
    }

    void bothEditorsCarryTheButtonsWithTheirTexts() {
        TopicWindow topics;
        TempDir dir;
        AppContext ctx;
        ctx.project.Project_Dir = dir.path();
        ctx.project.Set_Files();
        // The access editor is built over an import window, which is kept alive for as long as the
        // editor.
        TFImportEDEFile importWindow;
        TFBACnetAccess access{ctx, importWindow};
        // Both windows are used through TFTableEditor pointers, so the buttons checked here belong
        // to the shared base.
        for (TFTableEditor* window : std::initializer_list<TFTableEditor*>{&topics.window, &access}) {
            QCOMPARE(window->Btn_Import_Table_CSV->text(), QStringLiteral("Import CSV..."));
            QCOMPARE(window->Btn_Export_Table_CSV->text(), QStringLiteral("Export CSV..."));
            QVERIFY(!window->Btn_Import_Table_CSV->toolTip().isEmpty());
            QVERIFY(!window->Btn_Export_Table_CSV->toolTip().isEmpty());
        }
    }
};

QTEST_MAIN(TableCsvWindowTest)
#include "TableCsvWindowTest.moc"
