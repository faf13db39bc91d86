/*
 * Drives AccessEditor the way its dialog does: show reads the master type from the ParGen file and
 * the tables from the access file, the row buttons and EDE import edit e.tables, and ok checks and
 * saves them. RecordingDialogs keeps every error text and question and answers each question with
 * the value it was built with, yes by default. Each test works in a fresh TempDir through
 * ProjectFiles, so it can check both what was shown and what reached the disk.
 */
#include "BacnetTestSupport.hpp"
#include "TempDir.hpp"

#include "bacnet/AccessEditor.hpp"
#include "common/Error.hpp"
#include "common/ProjectFiles.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

using namespace tessivor;
using namespace tessivor::bacnet;
using tessivor::test::readFile;
using tessivor::test::RecordingDialogs;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

namespace fs = std::filesystem;

namespace {

// ParGen content whose master type reads back as kMasterMstp, so the Device column holds a slave
// ID.
const std::string kMsTp = "<Par_Gen><BACnet_Master_Type>1</BACnet_Master_Type></Par_Gen>";

// A read rule the checks accept under MS/TP.
void validRead(AccessTables& t, int row, const std::string& device) {
    // Position is four times the row, so rows filled here never share a position; only the Device
    // text varies between callers.
    grid::TextGrid& g = t.read();
    g.set(row, readcol::Device, device);
    g.set(row, readcol::ObjectType, "Analog Input");
    g.set(row, readcol::Instance, "1");
    g.set(row, readcol::Property, "Present Value (85)");
    g.set(row, readcol::NumByte, "4");
    g.set(row, readcol::PollTime, "1000");
    g.set(row, readcol::MaxErr, "0");
    g.set(row, readcol::Position, std::to_string(4 * row));
    g.set(row, readcol::StartBit, "0");
}

TEST(AccessEditor, ShowReadsTheMasterTypeAndTheFile) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    AccessEditor e;
    RecordingDialogs dialogs;
    // With neither file present, show reports Missing, takes the master type as IP and shows the
    // request to choose the BACnet type.
    EXPECT_EQ(e.show(files.access(), files.parGen(), dialogs).status, LoadStatus::Missing);
    EXPECT_EQ(e.masterType(), kMasterIp);
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Select the BACnet Type in the \"Set Communication\" section"});

    writeFile(files.parGen(), kMsTp);
    // One read row holding only a device, and an empty write list that must still be there for a
    // complete load.
    writeFile(files.access(), "<BACnet_Master_Access><BACnet_Read><row IP_Address_Slave_ID=\"7\"/></BACnet_Read>"
                              "<BACnet_Write/></BACnet_Master_Access>");
    RecordingDialogs quiet;
    const LoadResult load = e.show(files.access(), files.parGen(), quiet);
    EXPECT_EQ(load.status, LoadStatus::Loaded);
    EXPECT_EQ(e.masterType(), kMasterMstp);
    EXPECT_EQ(e.tables.read().at(1, readcol::Device), "7");
    EXPECT_TRUE(quiet.errors.empty());
}

TEST(AccessEditor, RowButtonsImportAndOk) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    writeFile(files.parGen(), kMsTp);
    AccessEditor e;
    RecordingDialogs dialogs;
    e.show(files.access(), files.parGen(), dialogs);
    validRead(e.tables, 1, "3");

    // Inserting at row 1 pushes the rule to row 2 and leaves a fresh row 1 with Enable Y; row 0
    // counts as no selection, so both buttons then return false and ask nothing.
    EXPECT_TRUE(e.insertRow(Table::Read, 1, dialogs));
    EXPECT_EQ(e.tables.read().at(1, readcol::Enable), "Y");
    EXPECT_EQ(e.tables.read().at(2, readcol::Device), "3");
    EXPECT_FALSE(e.insertRow(Table::Read, 0, dialogs)); // nothing selected: nothing happens
    EXPECT_EQ(e.tables.read().at(2, readcol::Device), "3");
    EXPECT_FALSE(e.deleteRow(Table::Read, 0, dialogs));
    EXPECT_TRUE(dialogs.questions.empty());
    // Deleting the blank row 1 pulls the rule back up to row 1.
    EXPECT_TRUE(e.deleteRow(Table::Read, 1, dialogs));
    EXPECT_EQ(e.tables.read().at(1, readcol::Device), "3");

    TBACnet_Var v;
    v.objectName = "Temp";
    v.description = "Hall";
    v.objectType = 0;
    v.objectInstance = 5;
    // Slave ID 255 is outside 0 to 254, so the import is refused with that message row and the
    // table keeps its one rule.
    const auto refused = e.importEde({v}, "255", dialogs);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->messageRow, kMsgImportSlaveId);
    EXPECT_EQ(dialogs.errors.back(), "Error!! Slave ID must be between 0 and 254");
    EXPECT_EQ(e.tables.tableLength(Table::Read), 1);
    // With ID 12 the variable goes into row 2, the first free row.
    const auto imported = e.importEde({v}, "12", dialogs);
    EXPECT_FALSE(imported.refusal);
    EXPECT_EQ(imported.added.readAdded, 1);
    EXPECT_EQ(e.tables.read().at(2, readcol::Position), "8");

    // The load was Missing, not Incomplete, so ok saves without a backup and the file holds
    // exactly what accessFileXml gives for the tables.
    const auto ok = e.ok(files.access(), dialogs);
    EXPECT_TRUE(ok.saved);
    EXPECT_FALSE(ok.backup);
    EXPECT_EQ(readFile(files.access()), accessFileXml(e.tables));
}

TEST(AccessEditor, IncompleteLoadKeepsTheOriginalOnce) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    writeFile(files.parGen(), kMsTp);
    // A read list with no write list after it: show loads it but reports Incomplete and names the
    // absent table.
    const std::string broken = "<BACnet_Master_Access><BACnet_Read><row IP_Address_Slave_ID=\"1\"/></BACnet_Read>"
                               "</BACnet_Master_Access>";
    writeFile(files.access(), broken);
    AccessEditor e;
    RecordingDialogs dialogs;
    const LoadResult load = e.show(files.access(), files.parGen(), dialogs);
    EXPECT_EQ(load.status, LoadStatus::Incomplete);
    EXPECT_EQ(load.table, "BACnet_Write");
    EXPECT_TRUE(e.loadIncomplete());
    validRead(e.tables, 1, "1");

    // The first save after an incomplete load copies the untouched original to a backup; the
    // second makes none and leaves that copy as it was.
    const auto first = e.ok(files.access(), dialogs);
    ASSERT_TRUE(first.saved);
    ASSERT_TRUE(first.backup);
    EXPECT_EQ(readFile(*first.backup), broken);
    const auto second = e.ok(files.access(), dialogs);
    EXPECT_FALSE(second.backup);
    EXPECT_EQ(readFile(*first.backup), broken);
}

TEST(AccessEditor, OkRefusesTextAFileCannotHoldAndWritesNothing) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    writeFile(files.parGen(), kMsTp);
    AccessEditor e;
    RecordingDialogs dialogs;
    e.show(files.access(), files.parGen(), dialogs);
    validRead(e.tables, 1, "1");
    e.tables.read().set(1, readcol::Enable, "N"); // disabled rows are saved, so they are tested too
    // U+0002 is a control character that a project file cannot hold, so ok refuses, shows the same
    // text as an error and creates no file.
    e.tables.read().set(1, readcol::Mnemonic, "Hall\x02");
    const auto ok = e.ok(files.access(), dialogs);
    EXPECT_FALSE(ok.saved);
    ASSERT_TRUE(ok.refusal);
    EXPECT_EQ(ok.refusal->text,
              "Row 1 of BACnet_Read, column Mnemonic, holds the character U+0002, which a project file cannot hold");
    EXPECT_EQ(dialogs.errors.back(), ok.refusal->text);
    EXPECT_FALSE(fs::exists(files.access()));
}

// A file the editor cannot read is reported at opening and never replaced:
// a link loop (nobody can tell whether the file is there) and a folder in
// the file's place work for root as well; a file without read permission
// only for other users.
TEST(AccessEditor, UnreadableFileIsReportedAndNeverOverwritten) {
    // Each kind makes the access path unreadable in its own way; the checks after show are the
    // same for all three.
    enum class Kind { LinkLoop, Folder, NoPermission };
    for (Kind kind : {Kind::LinkLoop, Kind::Folder, Kind::NoPermission}) {
        SCOPED_TRACE(static_cast<int>(kind));
        if (kind == Kind::NoPermission && ::geteuid() == 0) continue; // root reads it anyway
        TempDir dir;
        const ProjectFiles files(dir.path());
        writeFile(files.parGen(), kMsTp);
        // A relative link whose target is its own name resolves to itself, giving a loop.
        if (kind == Kind::LinkLoop) fs::create_symlink(kAccessFileName, files.access());
        if (kind == Kind::Folder) fs::create_directory(files.access());
        if (kind == Kind::NoPermission) {
            writeFile(files.access(), "<BACnet_Master_Access><BACnet_Read/><BACnet_Write/></BACnet_Master_Access>");
            fs::permissions(files.access(), fs::perms::none);
        }
        AccessEditor e;
        RecordingDialogs dialogs;
        // show cannot tell what the file holds, so it reports Incomplete with the path in the
        // message rather than Missing.
        const LoadResult load = e.show(files.access(), files.parGen(), dialogs);
        EXPECT_EQ(load.status, LoadStatus::Incomplete);
        EXPECT_NE(load.message.find(files.access().string()), std::string::npos) << load.message;
        validRead(e.tables, 1, "1");
        // ok throws instead of saving and makes no backup, so the link, the folder or the file
        // stays in place.
        EXPECT_THROW(e.ok(files.access(), dialogs), Error);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "BACnet_Master_Access.xml.bak")));
        if (kind == Kind::LinkLoop) {
            EXPECT_TRUE(fs::is_symlink(files.access()));
        }
        if (kind == Kind::Folder) {
            EXPECT_TRUE(fs::is_directory(files.access()));
        }
        if (kind == Kind::NoPermission) {
            // Read permission is given back so the content can be read and compared.
            fs::permissions(files.access(), fs::perms::owner_read);
            EXPECT_EQ(readFile(files.access()),
                      "<BACnet_Master_Access><BACnet_Read/><BACnet_Write/></BACnet_Master_Access>");
        }
    }
}

} // namespace

// A blank read rule at row 2 of three: the save would keep one rule of
// three. OK refuses naming the row, and Yes closes the gap in the read and
// write tables before the checks and the save. The key is the device.
TEST(AccessEditor, ARowThatWouldCutATableIsRefusedAndClosedOnYes) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    writeFile(files.parGen(), kMsTp);
    AccessEditor e;
    RecordingDialogs dialogs;
    e.show(files.access(), files.parGen(), dialogs);
    validRead(e.tables, 1, "3");
    validRead(e.tables, 2, "4");
    validRead(e.tables, 3, "5");
    // Inserting at 2 moves the rules for devices 4 and 5 down to rows 3 and 4, leaving a blank row
    // between filled ones.
    ASSERT_TRUE(e.insertRow(Table::Read, 2, dialogs));
    EXPECT_EQ(e.tables.read().at(2, readcol::Enable), "Y");

    // check returns the first refusal, naming the table, the field and the filled rows a save
    // would drop.
    const auto checked = e.check();
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->text, "Error row 2!! [BACnet Read] Slave ID is empty in this row. A table ends at its first row "
                             "without Slave ID, so saving now would lose the filled rows below it: 2.");
    EXPECT_EQ(checked->table, "BACnet_Read");
    EXPECT_EQ(checked->field, "IP_Address_Slave_ID");

    // Answering no saves nothing, and the single question begins with the check text.
    RecordingDialogs no(false);
    const auto refused = e.ok(files.access(), no);
    EXPECT_FALSE(refused.saved);
    ASSERT_EQ(no.questions.size(), 1u);
    EXPECT_EQ(no.questions[0].substr(0, checked->text.size()), checked->text);
    EXPECT_FALSE(fs::exists(files.access()));

    RecordingDialogs yes(true);
    // Answering yes removes the blank row, so the three rules sit in rows 1 to 3 and the freed row
    // 4 is reset like a new row.
    const auto saved = e.ok(files.access(), yes);
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(e.tables.tableLength(Table::Read), 3);
    EXPECT_EQ(e.tables.read().at(2, readcol::Device), "4");
    EXPECT_EQ(e.tables.read().at(4, readcol::Enable), "Y"); // freed rows are new rows
    EXPECT_EQ(readFile(files.access()), accessFileXml(e.tables));
}

// An EDE import never overwrites a rule: rows in use below a free row are
// stepped over.
TEST(AccessEditor, ImportStepsOverRowsInUse) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    writeFile(files.parGen(), kMsTp);
    AccessEditor e;
    RecordingDialogs dialogs;
    e.show(files.access(), files.parGen(), dialogs);
    // Rows 1 and 3 are in use and row 2 is free: the two imported variables take rows 2 and 4,
    // stepping over 3, and the table grows to four rows.
    validRead(e.tables, 1, "3");
    validRead(e.tables, 3, "5");
    TBACnet_Var v;
    v.objectName = "T";
    v.objectType = 0;
    v.objectInstance = 1;
    std::vector<TBACnet_Var> two{v, v};
    const auto imported = e.importEde(two, "9", dialogs);
    EXPECT_EQ(imported.added.readAdded, 2);
    EXPECT_EQ(e.tables.read().at(2, readcol::Device), "9");
    EXPECT_EQ(e.tables.read().at(3, readcol::Device), "5");
    EXPECT_EQ(e.tables.read().at(4, readcol::Device), "9");
    EXPECT_EQ(e.tables.tableLength(Table::Read), 4);
}
