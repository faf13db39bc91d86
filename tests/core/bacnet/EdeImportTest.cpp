/*
 * Tests the EDE import window and the import into the access tables. It covers the grid built from
 * parsed entries and the check-box clicks that keep each entry's import, read and write marks. It
 * covers the device-address checks behind the window's OK, and importEdeEntries, which appends
 * read and write rules for the marked entries after the rows already in use. The import tests then
 * check where free rows and bytes are found, what is left out when a table's rows or its 1440-byte
 * data area run out, and that real field files import into rules the editor's checks accept.
 */
#include "bacnet/EdeImport.hpp"

#include "BacnetTestSupport.hpp"
#include "bacnet/BACnetChecks.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tessivor::bacnet;
using tessivor::test::RecordingDialogs;

// Builds an entry with the given name, object type and instance. Settable also sets writeMark, so
// a settable entry starts marked for write; the import and read marks keep TBACnet_Var's defaults,
// which the grid below shows as Y.
TBACnet_Var entry(const std::string& name, int type, int instance, bool settable = false,
                  const std::string& description = "") {
    TBACnet_Var v;
    v.objectName = name;
    v.objectType = type;
    v.objectInstance = instance;
    v.description = description;
    v.settable = settable;
    v.writeMark = settable;
    return v;
}

// A row in use of the read table, holding Position and NByte.
void useReadRow(AccessTables& t, int row, const char* position, const char* numByte) {
    // The Device value is what puts the row in use; a row with only Position and NumByte is
    // ignored when the free space is found.
    t.read().set(row, readcol::Device, "1");
    t.read().set(row, readcol::Position, position);
    t.read().set(row, readcol::NumByte, numByte);
}

TEST(EdeImportWindow, GridMarksAndClicks) {
    std::vector<TBACnet_Var> entries = {entry("A", 0, 1), entry("B", 2, 7, true, "Set"), entry("C", 3, 9)};
    // Grid row 0 is the header and rows 1 to n hold the entries in order, with the row number in
    // column 0, so three entries give four rows and entry B sits in row 2.
    const tessivor::grid::TextGrid g = Show_Data_in_Grid(entries);
    ASSERT_EQ(g.rowCount(), 4);
    EXPECT_EQ(g.column(edecol::Commandable).headerRow, 4812);
    EXPECT_EQ(g.at(2, 0), "2");
    EXPECT_EQ(g.at(2, edecol::Import), "Y");
    EXPECT_EQ(g.at(2, edecol::Read), "Y");
    EXPECT_EQ(g.at(2, edecol::Write), "Y");
    // Entry A is not settable, so its write mark and box start as N, while settable B starts as Y.
    EXPECT_EQ(g.at(1, edecol::Write), "N");
    EXPECT_EQ(g.at(2, edecol::Name), "B");
    EXPECT_EQ(g.at(2, edecol::ObjectType), "2");
    EXPECT_EQ(g.at(2, edecol::Instance), "7");
    EXPECT_EQ(g.at(2, edecol::Description), "Set");
    EXPECT_EQ(g.at(2, edecol::Commandable), "Y");
    EXPECT_EQ(g.at(3, edecol::Commandable), "N");
    // An empty list still yields the header plus one blank row.
    EXPECT_EQ(Show_Data_in_Grid({}).rowCount(), 2); // one empty row

    // Write on an entry that is only readable: refused, box stays "N".
    RecordingDialogs dialogs;
    // Clicks use 1-based grid rows: row 3 is entries[2], and the error text names that grid row.
    // Checking the write box of an entry that is not settable shows one error and leaves writeMark
    // false; in every click here the result equals the mark left behind.
    EXPECT_FALSE(ACGCheckBoxClick(entries, 3, edecol::Write, true, dialogs));
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Error line 3!! The Variable is only in read"});
    EXPECT_FALSE(entries[2].writeMark);

    RecordingDialogs quiet;
    // On settable B the write box simply follows the click in both directions, with no error.
    EXPECT_FALSE(ACGCheckBoxClick(entries, 2, edecol::Write, false, quiet));
    EXPECT_FALSE(entries[1].writeMark);
    EXPECT_TRUE(ACGCheckBoxClick(entries, 2, edecol::Write, true, quiet));
    EXPECT_TRUE(entries[1].writeMark);
    // Read and import boxes can be cleared on any entry without an error.
    EXPECT_FALSE(ACGCheckBoxClick(entries, 1, edecol::Read, false, quiet));
    EXPECT_FALSE(entries[0].readMark);
    EXPECT_FALSE(ACGCheckBoxClick(entries, 1, edecol::Import, false, quiet));
    EXPECT_FALSE(entries[0].importMark);
    EXPECT_TRUE(quiet.errors.empty());

    setAllImportMarks(entries, true);
    for (const TBACnet_Var& v : entries) EXPECT_TRUE(v.importMark);
    setAllImportMarks(entries, false);
    AccessTables t(kMasterIp);
    // With every import mark cleared, the read and write marks do not matter: no rule is added and
    // none is counted as left out.
    const EdeImportResult none = importEdeEntries(t, entries, "10.0.0.1");
    EXPECT_EQ(none.readAdded + none.writeAdded + none.readLeftOut + none.writeLeftOut, 0);
    EXPECT_EQ(t.tableLength(Table::Read), 0);
}

// The window's list keeps each mark and its check box in step; the name,
// type, instance, description and settable columns cannot be changed.
TEST(EdeImportWindow, ListKeepsMarksAndBoxesInStep) {
    // A real export with 89 objects; the grid adds its header row, giving 90 rows.
    const std::filesystem::path file =
        std::filesystem::path(TESSIVOR_TEST_DATA) / "ede" / "yabe-export_distech-ecb203_98obj_crlf.csv";
    EdeImportList list;
    ASSERT_TRUE(list.load(file));
    ASSERT_EQ(list.entries().size(), 89u);
    ASSERT_EQ(list.grid().rowCount(), 90);
    // Name through Commandable form a range of column indexes that are all read-only; only Import,
    // Read and Write can be edited.
    for (int col = edecol::Name; col <= edecol::Commandable; ++col)
        EXPECT_TRUE(list.grid().column(col).readOnly) << col;
    for (int col : {edecol::Import, edecol::Read, edecol::Write}) EXPECT_FALSE(list.grid().column(col).readOnly) << col;

    // An entry that is not settable (the file has none that is).
    int readOnly = 0;
    // Finds the first entry whose write box must refuse a check; grid row r maps to entries[r -
    // 1].
    for (int r = 1; r <= 89 && readOnly == 0; ++r)
        if (!list.entries()[static_cast<std::size_t>(r) - 1].settable) readOnly = r;
    ASSERT_GT(readOnly, 0);

    RecordingDialogs dialogs;
    // list.click updates the entry and its grid cell together, so after the refused write the cell
    // still reads N.
    EXPECT_FALSE(list.click(readOnly, edecol::Write, true, dialogs));
    EXPECT_EQ(dialogs.errors,
              std::vector<std::string>{"Error line " + std::to_string(readOnly) + "!! The Variable is only in read"});
    EXPECT_EQ(list.grid().at(readOnly, edecol::Write), "N");
    // Clearing Read changes both the mark and the cell.
    EXPECT_FALSE(list.click(readOnly, edecol::Read, false, dialogs));
    EXPECT_EQ(list.grid().at(readOnly, edecol::Read), "N");
    EXPECT_FALSE(list.entries()[static_cast<std::size_t>(readOnly) - 1].readMark);
    // Clicks on the settable column or past the list change nothing.
    EXPECT_FALSE(list.click(readOnly, edecol::Commandable, true, dialogs));
    // Row 90 is one past the last entry, so the click is ignored without an error; the only error
    // stays the refused write.
    EXPECT_FALSE(list.click(90, edecol::Import, true, dialogs));
    EXPECT_EQ(dialogs.errors.size(), 1u);

    // marksChanged compares against the marks as loaded, not against whether any click happened.
    // It is true after Read was cleared. It turns false once import has gone off and back on and
    // Read is set again, because every mark then equals the loaded one.
    EXPECT_TRUE(list.marksChanged());
    list.setAllImport(false);
    for (int r = 1; r <= 89; ++r) EXPECT_EQ(list.grid().at(r, edecol::Import), "N");
    for (const TBACnet_Var& v : list.entries()) EXPECT_FALSE(v.importMark);
    list.setAllImport(true);
    EXPECT_EQ(list.grid().at(89, edecol::Import), "Y");
    // Back to the file's marks: nothing changed.
    list.click(readOnly, edecol::Read, true, dialogs);
    EXPECT_FALSE(list.marksChanged());

    // A file that cannot be read empties the list shown before.
    const EdeLoad failed = list.load(file.parent_path() / "no-such-file.csv");
    // EdeLoad converts to false when loading fails, and edeLoadMessage gives a non-empty text for
    // that failure.
    EXPECT_FALSE(failed);
    EXPECT_FALSE(edeLoadMessage(failed).empty());
    // The failed load drops the entries loaded before, and the grid falls back to the header and
    // one blank row, as for an empty list.
    EXPECT_TRUE(list.entries().empty());
    EXPECT_EQ(list.grid().rowCount(), 2);
    EXPECT_EQ(list.grid().at(1, edecol::Name), "");
}

TEST(EdeImportWindow, DeviceAddressOfOk) {
    struct Case {
        int masterType;
        const char* text;
        int message; // 0: accepted
    };
    const Case cases[] = {
        {kMasterIp, "192.168.1.20", 0},
        {kMasterIp, " 192.168.1.20 ", 0},
        {kMasterIp, "192.168.1.300", 4816},
        {kMasterIp, "12", 4816},
        {kMasterIp, "", 4816},
        {kMasterMstp, "12", 0},
        {kMasterMstp, "0", 0},
        {kMasterMstp, "254", 0},
        {kMasterMstp, "255", 4817},
        {kMasterMstp, "-1", 4817},
        {kMasterMstp, "1.2.3.4", 4817},
        {5, "", 0},
        {5, "anything", 0},
    };
    for (const Case& c : cases) {
        const auto refusal = checkImportDeviceAddress(c.text, c.masterType);
        EXPECT_EQ(refusal ? refusal->messageRow : 0, c.message) << c.text;
    }

    RecordingDialogs dialogs;
    // importWindowOk shows the refusal's text through the dialogs and returns false; an accepted
    // address adds no error.
    EXPECT_FALSE(importWindowOk("255", kMasterMstp, dialogs));
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Error!! Slave ID must be between 0 and 254"});
    EXPECT_TRUE(importWindowOk("12", kMasterMstp, dialogs));
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

// The address goes into every imported rule: whatever the master type,
// text a project file cannot hold is refused before the type's own rule.
TEST(EdeImportWindow, DeviceAddressAProjectFileCannotHold) {
    const struct {
        const char* text;
        const char* message; // empty: accepted
    } cases[] = {
        {"dev\x01", "The device address holds the character U+0001, which a project file cannot hold"},
        {"\xFF", "The device address holds the byte 0xFF, which is not UTF-8"},
        {"a\tb", ""}, // a tab can be stored; the type's own rule judges it
        {"Kessel \xC3\xA9", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // checkImportDeviceText judges only whether the text can be stored. U+0001 and a lone 0xFF
        // byte are refused, while a tab, an accented letter in UTF-8 and empty text are left for
        // the type's own rule.
        const std::optional<tessivor::Refusal> refusal = checkImportDeviceText(c.text);
        if (*c.message == '\0') {
            EXPECT_EQ(refusal, std::nullopt);
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        // rfind(message, 0) == 0 checks that the refusal text begins with the expected message;
        // more text may follow.
        EXPECT_EQ(refusal->text.rfind(c.message, 0), 0u) << refusal->text;
        // Whatever the master type, importWindowOk reports exactly this one refusal, so the
        // storage check runs before the type's own address rule.
        for (const int masterType : {kMasterIp, kMasterMstp, 2}) {
            RecordingDialogs dialogs;
            EXPECT_FALSE(importWindowOk(c.text, masterType, dialogs));
            EXPECT_EQ(dialogs.errors, std::vector<std::string>{refusal->text});
        }
    }
}

TEST(EdeImport, AppendsAfterTheRowsInUse) {
    // The three rows in use end at byte 12 (row 3 starts at 10 and takes 2). The first import
    // therefore goes to row 4 at byte 12, and after its 4 bytes the second goes to row 5 at 16.
    AccessTables t(kMasterMstp);
    useReadRow(t, 1, "0", "4");
    useReadRow(t, 2, "4", "4");
    useReadRow(t, 3, "10", "2");
    // Row 4 holds stray cells but no Device, so it is not in use, and the import overwrites every
    // column of it, as the full-row comparison below shows.
    t.read().set(4, 15, "old gap text"); // below the table: overwritten
    t.read().set(4, readcol::Mnemonic, "old");

    // Both entries share a name, and the mnemonic joins name, " - " and description, so the two
    // rules can be told apart. Both give read rules; only B, which is settable, gives a write
    // rule.
    std::vector<TBACnet_Var> entries = {entry("TEMP", 0, 4123, false, "Room"), entry("TEMP", 2, 77, true, "Hall")};
    const EdeImportResult r = importEdeEntries(t, entries, "12");
    EXPECT_EQ(r.readAdded, 2);
    EXPECT_EQ(r.writeAdded, 1);
    // leftOutMessage is empty when nothing was left out.
    EXPECT_EQ(leftOutMessage(r), "");

    const std::vector<std::string> read4 = {
        "4", "Y", "12", "Analog Input", "4123", "Present Value (85)", "4", "N", "", "", "", "1000", "0", "12",
        "0", "",  "",   "TEMP - Room"};
    for (int c = 0; c < readcol::Count; ++c) EXPECT_EQ(t.read().at(4, c), read4[static_cast<std::size_t>(c)]) << c;
    EXPECT_EQ(t.read().at(5, readcol::Position), "16");
    EXPECT_EQ(t.read().at(5, readcol::ObjectType), "Analog Value");
    EXPECT_EQ(t.read().at(5, readcol::Mnemonic), "TEMP - Hall");

    // The write table was empty, so B's rule is row 1 at byte 0; unlike a read rule, a write rule
    // also names a data type (Real).
    const std::vector<std::string> write1 = {"1",
                                             "Y",
                                             "12",
                                             "Analog Value",
                                             "Real",
                                             "77",
                                             "Present Value (85)",
                                             "0",
                                             "4",
                                             "N",
                                             "",
                                             "",
                                             "",
                                             "N",
                                             "N",
                                             "1000",
                                             "0",
                                             "0",
                                             "0",
                                             "",
                                             "",
                                             "TEMP - Hall"};
    for (int c = 0; c < writecol::Count; ++c) EXPECT_EQ(t.write().at(1, c), write1[static_cast<std::size_t>(c)]) << c;
    // The read table's length runs to its last row in use: 3 old rows plus 2 imported ones.
    EXPECT_EQ(t.tableLength(Table::Read), 5);
    // The imported rules pass the editor's checks.
    for (int row : {4, 5}) EXPECT_TRUE(accessRowProblems(t, Table::Read, row).empty()) << row;
    // accessRowProblems returns an empty list when the editor finds nothing wrong with a row.
    EXPECT_TRUE(accessRowProblems(t, Table::Write, 1).empty());
}

TEST(EdeImport, MarksDecideTheRules) {
    // A has its read mark cleared and B its import mark. C is skipped whatever its marks, so only
    // A's write rule results and the read table stays empty.
    std::vector<TBACnet_Var> entries = {entry("A", 1, 1, true), entry("B", 4, 2, true), entry("C", 8, 3, true)};
    entries[0].readMark = false; // write only
    entries[1].importMark = false;
    AccessTables t(kMasterIp);
    const EdeImportResult r = importEdeEntries(t, entries, "10.0.0.9");
    EXPECT_EQ(r.readAdded, 0);
    EXPECT_EQ(r.writeAdded, 1); // the Device object (8) is never imported
    EXPECT_EQ(t.write().at(1, writecol::ObjectType), "Analog Output");
    EXPECT_EQ(t.write().at(1, writecol::Position), "0");
    EXPECT_EQ(t.tableLength(Table::Read), 0);
}

TEST(EdeImport, WhereTheFreeSpaceIs) {
    // The first free byte looks at every row in use, also below a gap,
    // and ignores rows whose Position or NByte is not a number.
    AccessTables t(kMasterIp);
    // Row 1 ends at 4, row 3 at 108, row 4 has no byte count, row 5 ends at -1 and row 6 has no
    // Device. The largest end, 108, is the first free byte, while the gap at row 2 is the first
    // free row.
    useReadRow(t, 1, "0", "4");
    useReadRow(t, 3, "100", "8");
    useReadRow(t, 4, "2000", "x");
    useReadRow(t, 5, "-5", "4");
    t.read().set(6, readcol::Position, "500"); // not in use
    t.read().set(6, readcol::NumByte, "4");
    ImportStart s = importStart(t, Table::Read);
    EXPECT_EQ(s.firstFreeRow, 2);
    EXPECT_EQ(s.firstFreeByte, 108);
    s = importStart(t, Table::Write);
    EXPECT_EQ(s.firstFreeRow, 1);
    EXPECT_EQ(s.firstFreeByte, 0);

    // Without a device column the Object Type makes a row, for the import
    // as for the table.
    AccessTables other(5);
    // Master type 5 has no Device column, so an Object Type alone puts row 1 in use. The new
    // Binary Input therefore goes to row 2 at byte 4, after row 1's 4 bytes.
    other.read().set(1, readcol::ObjectType, "Analog Input");
    other.read().set(1, readcol::Position, "0");
    other.read().set(1, readcol::NumByte, "4");
    importEdeEntries(other, {entry("X", 3, 1)}, "");
    EXPECT_EQ(other.read().at(1, readcol::ObjectType), "Analog Input");
    EXPECT_EQ(other.read().at(2, readcol::ObjectType), "Binary Input");
    EXPECT_EQ(other.read().at(2, readcol::Position), "4");
}

TEST(EdeImport, WhatDoesNotFitIsLeftOutAndCounted) {
    // 510 rows in use: two rows left.
    AccessTables full(kMasterIp);
    // Each row takes 1 byte at position 0, so only rows run short; the table holds 512.
    for (int r = 1; r <= 510; ++r) useReadRow(full, r, "0", "1");
    std::vector<TBACnet_Var> five;
    for (int i = 0; i < 5; ++i) five.push_back(entry("E" + std::to_string(i), 3, i, true));
    // Settable type-3 entries each ask for a read rule and a write rule. The read table takes E0
    // and E1 in rows 511 and 512 and leaves E2 to E4 out, while the empty write table takes all
    // five.
    EdeImportResult r = importEdeEntries(full, five, "10.0.0.2");
    EXPECT_EQ(r.readAdded, 2);
    EXPECT_EQ(r.readLeftOut, 3);
    EXPECT_EQ(r.writeAdded, 5);
    EXPECT_EQ(r.writeLeftOut, 0);
    // The description is empty, so the mnemonic ends with " - ".
    EXPECT_EQ(full.read().at(512, readcol::Mnemonic), "E1 - ");
    EXPECT_EQ(leftOutMessage(r),
              "Some rules were not imported because their table has no free row left or the data area of 1440 bytes "
              "is full. Read rules not imported: 3, Write rules not imported: 0");

    // Bytes: 1436 used, so one 4-byte value still fits exactly; the next
    // does not, and neither does anything after it, however small.
    AccessTables area(kMasterIp);
    // 1400 + 36 = 1436 of the 1440 bytes are used. A takes 4 bytes at 1436 and ends exactly at
    // 1440; B and C after it are left out, so readLeftOut is 2.
    useReadRow(area, 1, "1400", "36");
    r = importEdeEntries(area, {entry("A", 0, 1), entry("B", 0, 2), entry("C", 3, 3)}, "10.0.0.2");
    EXPECT_EQ(r.readAdded, 1);
    EXPECT_EQ(r.readLeftOut, 2);
    EXPECT_EQ(area.read().at(2, readcol::Position), "1436");
    // Row 3 stays empty, because nothing is written for a left-out rule.
    EXPECT_EQ(area.read().at(3, readcol::Device), "");
    EXPECT_TRUE(accessRowProblems(area, Table::Read, 2).empty()); // ends exactly at the end of the area

    // A table already past the end takes nothing.
    AccessTables past(kMasterIp);
    // 1439 + 4 = 1443 already passes 1440, so no byte is free and the one entry is counted as left
    // out.
    useReadRow(past, 1, "1439", "4");
    r = importEdeEntries(past, {entry("A", 3, 1)}, "10.0.0.2");
    EXPECT_EQ(r.readAdded, 0);
    EXPECT_EQ(r.readLeftOut, 1);
}

// Every field file imports into empty tables, and the result passes the
// editor's checks. The figures were counted from the files themselves.
TEST(EdeImport, FieldFiles) {
    struct Case {
        const char* file;
        int readAdded, readBytes, readLeftOut;
        int writeAdded, writeBytes;
    };
    // readBytes and writeBytes are the first free byte after the import, which is the end of the
    // last rule. In the second file the read table fills all 512 rows and 983 read rules are left
    // out, while every write rule fits.
    const Case cases[] = {
        {"yabe-export_distech-ecb203_98obj_crlf.csv", 89, 323, 0, 0, 0},
        {"controller-export_no-edeheader_no-mandatory_1774rows_latin1_crlf.csv", 512, 1010, 983, 379, 1282},
        {"big-eu-official-example-2.2_proposal-header_trailing-semicolons_8obj_lf.csv", 6, 21, 0, 1, 4},
        {"siemens-export_no-edeheader_hash-prefixed-keys_mandatory-line4_202obj_utf8_lf.csv", 150, 531, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The loaded entries keep the marks the loader gives them; no click is simulated.
        const EdeLoad load = Load_EDE_File(std::filesystem::path(TESSIVOR_TEST_DATA) / "ede" / c.file);
        AccessTables t(kMasterIp);
        const EdeImportResult r = importEdeEntries(t, load.entries, "192.168.10.20");
        EXPECT_EQ(r.readAdded, c.readAdded) << c.file;
        EXPECT_EQ(r.readLeftOut, c.readLeftOut) << c.file;
        EXPECT_EQ(r.writeAdded, c.writeAdded) << c.file;
        EXPECT_EQ(r.writeLeftOut, 0) << c.file;
        // The tables start empty, so each table's length equals the number of rules added to it.
        EXPECT_EQ(t.tableLength(Table::Read), c.readAdded) << c.file;
        EXPECT_EQ(t.tableLength(Table::Write), c.writeAdded) << c.file;
        EXPECT_EQ(importStart(t, Table::Read).firstFreeByte, c.readBytes) << c.file;
        EXPECT_EQ(importStart(t, Table::Write).firstFreeByte, c.writeBytes) << c.file;
        const auto refusal = checkAccessTables(t);
        // The text after << is only built when the expectation fails, which is when refusal holds
        // a value.
        EXPECT_FALSE(refusal) << c.file << ": " << refusal->text;
    }
}

} // namespace
