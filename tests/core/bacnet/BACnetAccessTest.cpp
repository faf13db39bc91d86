/*
 * Tests the access tables behind the BACnet master editor and their file: the grid layout built
 * for a master type, the row-in-use rule that decides where each table ends, row insert and
 * delete, the master type read from ParGen.xml, and the XML written and read for
 * BACnet_Master_Access.xml. Tables are built for a master type and filled cell by cell, then saved
 * with saveAccessFile or turned to text with accessFileXml, and loaded back with loadAccessFile
 * into fresh tables. saveAccessFile returns the path of a backup it made, which it does when its
 * last argument is true, as after an Incomplete load.
 */
#include "bacnet/BACnetAccess.hpp"
#include "bacnet/AccessEditor.hpp"

#include "BacnetTestSupport.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace tessivor::bacnet;
using tessivor::LoadResult;
using tessivor::LoadStatus;
using tessivor::test::readFile;
using tessivor::test::RecordingDialogs;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

// ---------------------------------------------------------------------
// Table layout

TEST(AccessTables, ColumnsGapsAndNewRows) {
    // Each grid has row 0 plus data rows 1 to 512; the read grid has 18 columns and the write grid
    // 22.
    const AccessTables t(kMasterIp);
    ASSERT_EQ(t.read().columnCount(), 18);
    ASSERT_EQ(t.write().columnCount(), 22);
    EXPECT_EQ(t.read().rowCount(), 513);
    EXPECT_EQ(t.write().rowCount(), 513);

    // The gap columns are hidden and belong to no attribute; everything
    // else carries the attribute of its column.
    for (int c : {15, 16}) EXPECT_FALSE(t.read().column(c).visible) << c;
    for (int c : {19, 20}) EXPECT_FALSE(t.write().column(c).visible) << c;
    EXPECT_EQ(t.read().column(readcol::Mnemonic).key, "Mnemonic");
    EXPECT_EQ(t.write().column(writecol::Mnemonic).key, "Mnemonic");
    EXPECT_EQ(t.read().column(readcol::StartBit).key, "StartBit");
    EXPECT_EQ(t.write().column(writecol::Timer).key, "OnTimer");
    // Each attribute listed by attributesOf sits in the column keyed by that attribute, so grid
    // columns and file attributes stay matched.
    for (Table table : {Table::Read, Table::Write})
        for (const AttributeColumn& ac : attributesOf(table))
            EXPECT_EQ(t.grid(table).column(ac.column).key, ac.attribute);

    // Every data row starts with Enable "Y" and nothing else.
    for (int r : {1, 200, 512}) {
        // Column 0 shows the row's number and column 1 is Enable.
        EXPECT_EQ(t.read().at(r, 0), std::to_string(r));
        EXPECT_EQ(t.read().at(r, 1), "Y");
        EXPECT_EQ(t.write().at(r, 1), "Y");
        for (int c = 2; c < 22; ++c) EXPECT_EQ(t.write().at(r, c), "") << r << "/" << c;
    }
    EXPECT_TRUE(t.read().isCheckBox(readcol::EnDest));
    EXPECT_TRUE(t.write().isCheckBox(writecol::Change));
}

TEST(AccessTables, ItemLists) {
    const AccessTables t(kMasterIp);
    // Position offers 0 to 1439 and StartBit ends at 7; the write grid offers fewer object types
    // and Present Value as its one property.
    const auto& position = t.read().column(readcol::Position).items;
    ASSERT_EQ(position.size(), 1440u);
    EXPECT_EQ(position.front(), "0");
    EXPECT_EQ(position.back(), "1439");
    EXPECT_EQ(t.write().column(writecol::Position).items.size(), 1440u);
    EXPECT_EQ(t.read().column(readcol::StartBit).items.back(), "7");
    EXPECT_EQ(t.read().column(readcol::ObjectType).items.size(), 15u);
    EXPECT_EQ(t.read().column(readcol::ObjectType).items.front(), "Accumulator");
    EXPECT_EQ(t.write().column(writecol::ObjectType).items.size(), 9u);
    EXPECT_EQ(t.write().column(writecol::ObjectType).items.front(), "Multi-State Output");
    EXPECT_EQ(t.read().column(readcol::Property).items.back(), "Number of States (74)");
    EXPECT_EQ(t.write().column(writecol::Property).items, std::vector<std::string>{"Present Value (85)"});
    EXPECT_EQ(t.write().column(writecol::DataType).items.size(), 13u);
    EXPECT_EQ(t.write().column(writecol::DataType).items.back(), "Object ID");
    EXPECT_EQ(t.read().column(readcol::DLen).items,
              (std::vector<std::string>{"1", "2", "6", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"}));
}

TEST(AccessTables, DeviceColumnAndRowInUseFollowTheMasterType) {
    struct Case {
        int masterType;
        int readHeader, writeHeader;
        bool shown;
    };
    // Master types 0 and 1 show the Device column, each with its own header rows; type 5 hides it
    // and gives header row -1.
    for (const Case& c : {Case{0, 4709, 4721, true}, Case{1, 4710, 4722, true}, Case{5, -1, -1, false}}) {
        AccessTables t(c.masterType);
        EXPECT_EQ(t.read().column(readcol::Device).headerRow, c.readHeader) << c.masterType;
        EXPECT_EQ(t.write().column(writecol::Device).headerRow, c.writeHeader) << c.masterType;
        EXPECT_EQ(t.read().column(readcol::Device).visible, c.shown) << c.masterType;
        EXPECT_EQ(t.write().column(writecol::Device).visible, c.shown) << c.masterType;

        // Row 1 has only a device, row 2 only an Object Type.
        t.read().set(1, readcol::Device, "10.0.0.1");
        t.read().set(2, readcol::ObjectType, "Analog Input");
        EXPECT_EQ(t.rowInUse(Table::Read, 1), c.shown) << c.masterType;
        EXPECT_EQ(t.rowInUse(Table::Read, 2), !c.shown) << c.masterType;
        EXPECT_EQ(t.tableLength(Table::Read), c.shown ? 1 : 0) << c.masterType;
    }
    // A blank device does not make a row.
    AccessTables t(kMasterMstp);
    // Whitespace alone does not count as a device.
    t.write().set(1, writecol::Device, "  ");
    EXPECT_FALSE(t.rowInUse(Table::Write, 1));
}

TEST(AccessTables, InsertAndDeleteRows) {
    AccessEditor e;
    AccessTables& t = e.tables;
    for (int r = 1; r <= 3; ++r) t.read().set(r, readcol::Device, "10.0.0." + std::to_string(r));
    // Gap column 15 of row 2 is filled to show that insert moves the whole row, hidden cells
    // included.
    t.read().set(2, 15, "carried");

    RecordingDialogs dialogs;
    // Inserting at 2 pushes row 2 and all below it down one and makes row 2 a new row with Enable
    // Y.
    EXPECT_TRUE(e.insertRow(Table::Read, 2, dialogs));
    EXPECT_EQ(t.read().at(2, readcol::Enable), "Y");
    EXPECT_EQ(t.read().at(2, readcol::Device), "");
    EXPECT_EQ(t.read().at(3, readcol::Device), "10.0.0.2");
    EXPECT_EQ(t.read().at(3, 15), "carried");
    EXPECT_TRUE(dialogs.errors.empty());

    // A full table: the last row's rule would be pushed out, so nothing moves.
    t.read().set(512, readcol::Device, "10.0.0.99");
    const std::vector<std::string> full = t.read().cells();
    EXPECT_FALSE(e.insertRow(Table::Read, 2, dialogs));
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"The table is full: its last row is in use, and Insert Row "
                                                       "would push it out. Delete a row first."});
    EXPECT_EQ(t.read().cells(), full);

    RecordingDialogs no(false);
    // Delete asks first; answering no leaves the rows in place.
    EXPECT_FALSE(e.deleteRow(Table::Read, 2, no));
    ASSERT_EQ(no.questions, std::vector<std::string>{"Are you sure to delete the Row number 2"});
    EXPECT_EQ(t.read().at(3, readcol::Device), "10.0.0.2");

    RecordingDialogs yes(true);
    // Row 512 is disabled but has a device, so it is still a rule and moves up to 511 when row 1
    // is deleted.
    t.read().set(512, readcol::Enable, "N");
    t.read().set(512, readcol::Device, "10.0.0.42");
    EXPECT_TRUE(e.deleteRow(Table::Read, 1, yes));
    EXPECT_EQ(t.read().at(1, readcol::Device), "");
    EXPECT_EQ(t.read().at(2, readcol::Device), "10.0.0.2");
    EXPECT_EQ(t.read().at(511, readcol::Device), "10.0.0.42");
    // The emptied last row is a new row like any other.
    EXPECT_EQ(t.read().at(512, readcol::Enable), "Y");
    EXPECT_EQ(t.read().at(512, readcol::Device), "");
}

// ---------------------------------------------------------------------
// Master type from ParGen.xml

TEST(MasterType, ReadFromParGen) {
    // message4757 marks the cases where loadMasterType shows the request to select the BACnet
    // type.
    struct Case {
        const char* name;
        const char* content; // nullptr: no file
        int type;
        bool message4757;
    };
    // The element counts only as a direct child of the root, whatever the root is called, and its
    // text is trimmed before it is read. A number such as 5 comes back as it is; text that is no
    // number gives 0 with no message; a missing file or element gives 0 with the message.
    const Case cases[] = {
        {"no file", nullptr, 0, true},
        {"no element", "<ParGen><MQTT_Port>1883</MQTT_Port></ParGen>", 0, true},
        {"BACnet/IP", "<ParGen><BACnet_Master_Type>0</BACnet_Master_Type></ParGen><!--SW_VERSION = 1.010-->", 0, false},
        {"MS/TP", "<ParGen><BACnet_Master_Type> 1 </BACnet_Master_Type></ParGen>", 1, false},
        {"hand-edited 5", "<?xml version=\"1.0\"?><Any><BACnet_Master_Type>5</BACnet_Master_Type></Any>", 5, false},
        {"not a number", "<ParGen><BACnet_Master_Type>IP</BACnet_Master_Type></ParGen>", 0, false},
        {"nested only", "<ParGen><X><BACnet_Master_Type>1</BACnet_Master_Type></X></ParGen>", 0, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.content) writeFile(dir / "ParGen.xml", c.content);
        RecordingDialogs dialogs;
        EXPECT_EQ(loadMasterType(dir / "ParGen.xml", dialogs), c.type) << c.name;
        if (c.message4757)
            EXPECT_EQ(dialogs.errors,
                      std::vector<std::string>{"Select the BACnet Type in the \"Set Communication\" section"})
                << c.name;
        else
            EXPECT_TRUE(dialogs.errors.empty()) << c.name;
    }
}

TEST(MasterType, BrokenParGenIsReportedAndTakenAsIp) {
    TempDir dir;
    // A ParGen.xml that is not well-formed gives IP, 0, and one error naming the file instead of
    // the select-type request.
    writeFile(dir / "ParGen.xml", "<ParGen><BACnet_Master_Type>1</ParGen>");
    RecordingDialogs dialogs;
    EXPECT_EQ(loadMasterType(dir / "ParGen.xml", dialogs), 0);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(dialogs.errors[0].find("ParGen.xml"), std::string::npos);
}

// ---------------------------------------------------------------------
// BACnet_Master_Access.xml

// Every cell of row r of a table gets a text naming its row and column.
void fillRow(AccessTables& t, Table table, int r) {
    // Texts carry <, &, both quotes and > to test escaping and name their attribute and row so any
    // mix-up shows; odd rows are enabled, even rows not.
    for (const AttributeColumn& ac : attributesOf(table))
        t.grid(table).set(r, ac.column, std::string(ac.attribute) + "#" + std::to_string(r) + " <&\"'>");
    t.grid(table).set(r, columnsOf(table).enable, r % 2 ? "Y" : "N");
}

TEST(AccessFile, RoundTripOfFullTablesIsExactAndStable) {
    TempDir dir;
    const fs::path file = dir / "BACnet_Master_Access.xml";
    AccessTables t(kMasterIp);
    // All 512 rows of both tables are in use, the most a load accepts.
    for (int r = 1; r <= kDataRows; ++r) {
        fillRow(t, Table::Read, r);
        fillRow(t, Table::Write, r);
    }
    t.read().set(7, 15, "gap"); // hidden gap cells are never stored
    // CR LF, a tab and non-ASCII bytes must come back unchanged.
    t.write().set(3, writecol::Mnemonic, "two\r\nlines\tand a tab, \xC3\xA4");
    // Keeping the original is not asked for, so no backup path is returned.
    EXPECT_FALSE(saveAccessFile(file, t, false));
    const std::string first = readFile(file);

    AccessTables back(kMasterIp);
    const LoadResult load = loadAccessFile(file, back);
    EXPECT_TRUE(load.exists());
    EXPECT_EQ(load.status, LoadStatus::Loaded) << load.message;
    EXPECT_EQ(load.rowsLoaded[0], 512);
    EXPECT_EQ(load.rowsLoaded[1], 512);
    for (int r = 1; r <= kDataRows; ++r)
        for (Table table : {Table::Read, Table::Write})
            for (const AttributeColumn& ac : attributesOf(table))
                ASSERT_EQ(back.grid(table).at(r, ac.column), t.grid(table).at(r, ac.column)) << r << ac.attribute;
    EXPECT_EQ(back.read().at(7, 15), "");

    // Saving the reloaded tables must give the same bytes as the first save.
    saveAccessFile(file, back, false);
    EXPECT_EQ(readFile(file), first);
}

TEST(AccessFile, WrittenForm) {
    AccessTables t(kMasterMstp);
    // Only row 1 of each table is in use, so each list holds one row; every attribute is written
    // in a fixed order, empty ones too, and CR LF become character references so an XML parser
    // keeps them.
    t.read().set(1, readcol::Device, "12");
    t.read().set(1, readcol::Mnemonic, "a\r\nb");
    t.write().set(1, writecol::Device, "3");
    // A disabled row is written with Enable N, not left out.
    t.write().set(1, writecol::Enable, "N");
    EXPECT_EQ(accessFileXml(t),
              "<BACnet_Master_Access><BACnet_Read>"
              "<row Enable=\"Y\" IP_Address_Slave_ID=\"12\" Object_Type=\"\" Instance=\"\" Property=\"\" NumByte=\"\" "
              "Enable_Destination=\"\" Destination_Network=\"\" Destination_Length=\"\" Destination_Address=\"\" "
              "PollTime=\"\" MaxError=\"\" Position=\"\" StartBit=\"\" Mnemonic=\"a&#13;&#10;b\"/>"
              "</BACnet_Read><BACnet_Write>"
              "<row Enable=\"N\" IP_Address_Slave_ID=\"3\" Object_Type=\"\" Data_Type=\"\" Instance=\"\" Property=\"\" "
              "Priority=\"\" NumByte=\"\" Enable_Destination=\"\" Destination_Network=\"\" Destination_Length=\"\" "
              "Destination_Address=\"\" OnChange=\"\" OnTimer=\"\" PollTime=\"\" MaxError=\"\" Position=\"\" "
              "StartBit=\"\" Mnemonic=\"\"/>"
              "</BACnet_Write></BACnet_Master_Access><!--SW_VERSION = 1.010-->");

    // Empty tables still give both list elements.
    EXPECT_EQ(accessFileXml(AccessTables(kMasterIp)),
              "<BACnet_Master_Access><BACnet_Read/><BACnet_Write/></BACnet_Master_Access><!--SW_VERSION = 1.010-->");
}

TEST(AccessFile, TableEndsAtFirstRowNotInUse) {
    AccessTables t(kMasterIp);
    // Row 4 has no device, so under IP the read table ends at row 3 and rows 5 and 6 are not
    // saved.
    for (int r : {1, 2, 3, 5, 6}) t.read().set(r, readcol::Device, "10.0.0." + std::to_string(r));
    t.read().set(4, readcol::ObjectType, "Analog Input"); // no device: not in use
    t.read().set(2, readcol::Enable, "N");                // disabled rows are saved
    AccessTables back(kMasterIp);
    TempDir dir;
    saveAccessFile(dir / "f.xml", t, false);
    loadAccessFile(dir / "f.xml", back);
    EXPECT_EQ(back.tableLength(Table::Read), 3);
    EXPECT_EQ(back.read().at(2, readcol::Enable), "N");
    EXPECT_EQ(back.read().at(5, readcol::Device), "");

    // Master type 5: the Object Type decides, devices may be empty.
    AccessTables other(5);
    // Under type 5 rows 1 and 2 are in use by their Object Type; row 3, with only a device, ends
    // the table, so its address never reaches the text.
    other.write().set(1, writecol::ObjectType, "Analog Value");
    other.write().set(2, writecol::ObjectType, "Binary Value");
    other.write().set(3, writecol::Device, "10.0.0.3");
    const std::string xml = accessFileXml(other);
    EXPECT_NE(xml.find("Object_Type=\"Binary Value\""), std::string::npos);
    EXPECT_EQ(xml.find("10.0.0.3"), std::string::npos);
}

TEST(AccessFile, FallbacksOfOldFiles) {
    TempDir dir;
    // An older layout: the declaration, comments, whitespace and a root of any name are passed
    // over, and attributes may come in any order or be absent.
    writeFile(dir / "BACnet_Master_Access.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- old -->\n<Whatever>\n"
              "  <BACnet_Read>\n    <row IP_Address_Slave_ID=\"10.0.0.1\" Object_Type=\"Analog Input\"/>\n"
              "    <!-- a note -->\n    <row IP_Address_Slave_ID=\"10.0.0.2\" Enable=\"N\" Enable_Destination=\"Y\"/>\n"
              "  </BACnet_Read>\n  <BACnet_Write>\n    <row IP_Address_Slave_ID=\"10.0.0.3\" Priority=\"8\"/>\n"
              "  </BACnet_Write>\n</Whatever>\n");
    AccessTables t(kMasterIp);
    t.read().set(9, readcol::Device, "stale"); // loading starts from empty tables
    const LoadResult load = loadAccessFile(dir / "BACnet_Master_Access.xml", t);
    EXPECT_EQ(load.status, LoadStatus::Loaded) << load.message;
    EXPECT_EQ(load.rowsLoaded[0], 2);
    EXPECT_EQ(load.rowsLoaded[1], 1);
    // Absent attributes take defaults: Enable Y, the destination, change and timer flags N, the
    // rest empty; row 9, set before the load, is cleared.
    EXPECT_EQ(t.read().at(1, readcol::Enable), "Y");
    EXPECT_EQ(t.read().at(1, readcol::EnDest), "N");
    EXPECT_EQ(t.read().at(1, readcol::Mnemonic), "");
    EXPECT_EQ(t.read().at(2, readcol::Enable), "N");
    EXPECT_EQ(t.read().at(2, readcol::EnDest), "Y");
    EXPECT_EQ(t.read().at(9, readcol::Device), "");
    EXPECT_EQ(t.write().at(1, writecol::Enable), "Y");
    EXPECT_EQ(t.write().at(1, writecol::EnDest), "N");
    EXPECT_EQ(t.write().at(1, writecol::Change), "N");
    EXPECT_EQ(t.write().at(1, writecol::Timer), "N");
    EXPECT_EQ(t.write().at(1, writecol::Priority), "8");
    EXPECT_EQ(t.write().at(1, writecol::DataType), "");
}

// A missing file is no error: the result reports no file, converts to true, carries no message and
// leaves the tables reset to new rows.
TEST(AccessFile, MissingFileGivesEmptyTablesSilently) {
    TempDir dir;
    AccessTables t(kMasterIp);
    t.read().set(1, readcol::Device, "x");
    const LoadResult load = loadAccessFile(dir / "BACnet_Master_Access.xml", t);
    EXPECT_FALSE(load.exists());
    EXPECT_TRUE(load);
    EXPECT_TRUE(load.message.empty());
    EXPECT_EQ(t.read().at(1, readcol::Device), "");
    EXPECT_EQ(t.read().at(1, readcol::Enable), "Y");
}

TEST(AccessFile, IncompleteLoadsAndTheBackupBeforeTheNextSave) {
    std::string tooMany = "<BACnet_Master_Access><BACnet_Read>";
    // 513 rows, one more than a table holds.
    for (int i = 1; i <= 513; ++i) tooMany += "<row IP_Address_Slave_ID=\"10.0.0." + std::to_string(i % 250) + "\"/>";
    tooMany += "</BACnet_Read><BACnet_Write/></BACnet_Master_Access>";
    struct Case {
        const char* name;
        std::string content;
        int readRows, writeRows;
        const char* errorPart;
    };
    // Each broken file loads as far as it can: a parse error keeps nothing and names the line, a
    // file without the write list keeps its read rows, one without the read list keeps nothing,
    // not even its write row, and 513 rows keep the first 512.
    const Case cases[] = {
        {"not well-formed", "<BACnet_Master_Access><BACnet_Read><row></BACnet_Read>", 0, 0, "line 1"},
        {"no write list",
         "<BACnet_Master_Access><BACnet_Read><row "
         "IP_Address_Slave_ID=\"10.0.0.1\"/></BACnet_Read></BACnet_Master_Access>",
         1, 0, "\"BACnet_Write\" is missing"},
        {"no read list", "<BACnet_Master_Access><BACnet_Write><row/></BACnet_Write></BACnet_Master_Access>", 0, 0,
         "\"BACnet_Read\" is missing"},
        {"more than 512 rows", tooMany, 512, 0, "more than 512 rows"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir / "BACnet_Master_Access.xml";
        writeFile(file, c.content);
        AccessTables t(kMasterIp);
        const LoadResult load = loadAccessFile(file, t);
        EXPECT_TRUE(load.exists()) << c.name;
        EXPECT_EQ(load.status, LoadStatus::Incomplete) << c.name;
        EXPECT_NE(load.message.find("BACnet_Master_Access.xml"), std::string::npos) << c.name << ": " << load.message;
        EXPECT_NE(load.message.find(c.errorPart), std::string::npos) << c.name << ": " << load.message;
        EXPECT_EQ(load.rowsLoaded[0], c.readRows) << c.name;
        EXPECT_EQ(load.rowsLoaded[1], c.writeRows) << c.name;

        // The next save keeps the file as it was before replacing it...
        t.read().set(1, readcol::Device, "192.168.0.1");
        // true because the load was Incomplete: the original bytes are copied to the file name
        // plus .bak before the new tables are written.
        const auto backup = saveAccessFile(file, t, load.status == LoadStatus::Incomplete);
        ASSERT_TRUE(backup) << c.name;
        EXPECT_EQ(*backup, dir / "BACnet_Master_Access.xml.bak");
        EXPECT_EQ(readFile(dir / "BACnet_Master_Access.xml.bak"), c.content) << c.name;
        EXPECT_NE(readFile(file).find("192.168.0.1"), std::string::npos);
        EXPECT_NE(AccessEditor().backupKeptMessage(*backup).find("BACnet_Master_Access.xml.bak"), std::string::npos);
        // ... once: a later save of the same tables (which the editor makes
        // without keeping the original) leaves the copy alone.
        EXPECT_FALSE(saveAccessFile(file, t, false));
        EXPECT_EQ(readFile(dir / "BACnet_Master_Access.xml.bak"), c.content) << c.name;
    }
}

TEST(AccessFile, CompleteLoadMakesNoBackup) {
    TempDir dir;
    const fs::path file = dir / "BACnet_Master_Access.xml";
    writeFile(file, "<BACnet_Master_Access><BACnet_Read/><BACnet_Write/></BACnet_Master_Access>");
    AccessTables t(kMasterIp);
    const LoadResult load = loadAccessFile(file, t);
    // A complete load passes false, so nothing is backed up and no .bak file appears.
    EXPECT_FALSE(saveAccessFile(file, t, load.status == LoadStatus::Incomplete));
    EXPECT_FALSE(fs::exists(dir / "BACnet_Master_Access.xml.bak"));
}

} // namespace
