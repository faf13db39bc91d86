/*
 * Checks the BACnet access-table checks. Each case starts from one valid read rule and one valid
 * write rule in row 1, overwrites a few cells of one table, and compares the message row of the
 * first refusal from checkAccessTables, where 0 means both tables pass. Further tests cover the
 * destination cells, the device cell by master type, and how Controllo_dati reports through a
 * RecordingDialogs and stops at the first refusal. Others cover the byte-count, data-type and
 * object-type helpers, the read byte-count hint, the cell a refusal points at, and the full
 * problem list of accessTableProblems.
 */
#include "bacnet/BACnetChecks.hpp"

#include "BacnetTestSupport.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace tessivor::bacnet;
using tessivor::test::RecordingDialogs;

using Edits = std::vector<std::pair<const char*, const char*>>; // attribute, cell text

// Fills a read rule that passes every check. The NumByte of 4 matches the hint for an Analog Input
// present value, and Position 0 with StartBit 0 stays inside the data area. Enable is not set
// here: the "valid read" case shows the untouched cell passes, unlike a cell set to empty text.
void fillValidRead(AccessTables& t, int row) {
    auto& g = t.read();
    // kMasterMstp takes a station number in this cell and the other master types a dotted address,
    // so cases that edit other cells meet no device refusal.
    g.set(row, "IP_Address_Slave_ID", t.masterType() == kMasterMstp ? "12" : "192.168.0.10");
    g.set(row, "Object_Type", "Analog Input");
    g.set(row, "Instance", "1");
    g.set(row, "Property", "Present Value (85)");
    g.set(row, "NumByte", "4");
    g.set(row, "Enable_Destination", "N");
    g.set(row, "PollTime", "1000");
    g.set(row, "MaxError", "0");
    g.set(row, "Position", "0");
    g.set(row, "StartBit", "0");
}

// Fills a write rule that passes. Analog Value is writable, and Real is the data type its present
// value expects. NumByte 4 is the maximum Check_Num_Byte_Max gives for Real. OnTimer N leaves
// PollTime unchecked, as the "write poll unchecked with timer off" case shows, so no PollTime is
// set.
void fillValidWrite(AccessTables& t, int row) {
    auto& g = t.write();
    g.set(row, "IP_Address_Slave_ID", t.masterType() == kMasterMstp ? "12" : "192.168.0.10");
    g.set(row, "Object_Type", "Analog Value");
    g.set(row, "Data_Type", "Real");
    g.set(row, "Instance", "1");
    g.set(row, "Property", "Present Value (85)");
    g.set(row, "Priority", "0");
    g.set(row, "NumByte", "4");
    g.set(row, "Enable_Destination", "N");
    g.set(row, "OnChange", "Y");
    g.set(row, "OnTimer", "N");
    g.set(row, "MaxError", "0");
    g.set(row, "Position", "0");
    g.set(row, "StartBit", "0");
}

// One row of the table-driven test. The name is streamed on failure, table picks the grid whose
// row 1 gets the edits, and message is the expected message row of the first refusal.
struct Case {
    const char* name;
    Table table;
    Edits edits;
    int message; // 0: the row passes
};

// One valid rule in each table, then `edits` applied to row 1 of the case's
// table; the first refusal's message row, or 0.
int messageOf(const Case& c, int masterType = kMasterIp) {
    // The master type decides how fillValidRead and fillValidWrite fill the device cell and how
    // checkAccessTables judges it.
    AccessTables t(masterType);
    fillValidRead(t, 1);
    fillValidWrite(t, 1);
    // Edits run in the listed order, so a later edit of the same attribute wins. Only the case's
    // table is touched, and the other keeps its valid rule, so any refusal comes from the edited
    // row.
    for (const auto& [attribute, text] : c.edits) t.grid(c.table).set(1, attribute, text);
    const auto refusal = checkAccessTables(t);
    // An empty optional means no cell was refused; otherwise only the message row is compared, not
    // the text.
    return refusal ? refusal->messageRow : 0;
}

constexpr Table R = Table::Read;
constexpr Table W = Table::Write;

// Walks the limits of each column, with read and write using separate message rows for the same
// check. Example: Object_Type "1023" passes on read but "1024" gives 4740. "4194303" passes as
// Instance, "4194304" gives 3142 on read, and only past "4294967295" does the number itself fail
// with 4741.
TEST(AccessChecks, RulesOfBothTables) {
    // Property limits, traced: a bare number up to 65535 passes. 65536 gives 3144 on read, and up
    // to 4194303 the write gives 3145. 4194304 and beyond give 4742, the same row as a named
    // property the object type lacks, such as Scale of an Analog Input.
    const Case cases[] = {
        {"valid read", R, {}, 0},
        {"valid write", W, {}, 0},
        // Device (BACnet/IP).
        {"IP with blanks around", R, {{"IP_Address_Slave_ID", " 10.0.0.1 "}}, 0},
        {"IP octet 256", R, {{"IP_Address_Slave_ID", "10.0.0.256"}}, 4738},
        {"IP three numbers", R, {{"IP_Address_Slave_ID", "10.0.1"}}, 4738},
        {"IP five numbers", W, {{"IP_Address_Slave_ID", "10.0.0.1.1"}}, 4747},
        {"IP blank inside", W, {{"IP_Address_Slave_ID", "10.0. 0.1"}}, 4747},
        {"IP signed octet", R, {{"IP_Address_Slave_ID", "10.0.+0.1"}}, 4738},
        // Object types.
        {"name in any case", R, {{"Object_Type", "analog input "}}, 0},
        {"input not writable", W, {{"Object_Type", "analog input "}}, 4749},
        {"accumulator not writable", W, {{"Object_Type", "Accumulator"}}, 4749},
        {"proprietary 200 read", R, {{"Object_Type", "200"}}, 0},
        {"proprietary 200 write", W, {{"Object_Type", "200"}}, 0},
        {"proprietary 1023", R, {{"Object_Type", "1023"}}, 0},
        {"1024", R, {{"Object_Type", "1024"}}, 4740},
        {"127", W, {{"Object_Type", "127"}}, 4749},
        {"unknown name", R, {{"Object_Type", "Trend Log"}}, 4740},
        // Instance.
        {"largest BACnet instance", R, {{"Instance", "4194303"}}, 0},
        {"instance above BACnet's", R, {{"Instance", "4194304"}}, 3142},
        {"instance above BACnet's, write", W, {{"Instance", "4294967295"}}, 3143},
        {"instance too big", R, {{"Instance", "4294967296"}}, 4741},
        {"instance negative", W, {{"Instance", "-1"}}, 4750},
        {"instance empty", W, {{"Instance", ""}}, 4750},
        // Properties.
        {"units of binary input", R, {{"Object_Type", "Binary Input"}, {"Property", "Units (117)"}}, 4742},
        {"units of analog input", R, {{"Property", "units (117)"}}, 0},
        {"scale of accumulator", R, {{"Object_Type", "Accumulator"}, {"Property", "Scale (187)"}}, 0},
        {"scale of analog input", R, {{"Property", "Scale (187)"}}, 4742},
        {"polarity of binary value", R, {{"Object_Type", "Binary Value"}, {"Property", "Polarity (84)"}}, 0},
        {"states of multi-state value",
         R,
         {{"Object_Type", "Multi-State Value"}, {"Property", "Number of States (74)"}},
         0},
        {"states of analog input", R, {{"Property", "Number of States (74)"}}, 4742},
        {"status flags of proprietary", R, {{"Object_Type", "300"}, {"Property", "Status Flags (111)"}}, 0},
        {"proprietary property the image holds", R, {{"Property", "65535"}}, 0},
        {"proprietary property beyond 16 bits", R, {{"Property", "65536"}}, 3144},
        {"proprietary property max", W, {{"Property", "4194303"}}, 3145},
        {"proprietary property too big", R, {{"Property", "4194304"}}, 4742},
        {"property 511", W, {{"Property", "511"}}, 4751},
        {"bare 85", R, {{"Property", "85"}}, 4742},
        {"read-only property on write", W, {{"Property", "Units (117)"}}, 4751},
        // Data types of present-value writes.
        {"positive integer as real", W, {{"Object_Type", "Positive Integer Value"}, {"Data_Type", "Real"}}, 4758},
        {"positive integer unsigned", W, {{"Object_Type", "Positive Integer Value"}, {"Data_Type", "unsigned int"}}, 0},
        {"integer value signed", W, {{"Object_Type", "Integer Value"}, {"Data_Type", "Signed Int"}}, 0},
        {"large analog double",
         W,
         {{"Object_Type", "Large Analog Value"}, {"Data_Type", "Double"}, {"NumByte", "8"}},
         0},
        {"binary output enumerated", W, {{"Object_Type", "Binary Output"}, {"Data_Type", "Enumerated"}}, 0},
        {"life safety point", W, {{"Object_Type", "Life Safety Point"}, {"Data_Type", "Enumerated"}}, 4752},
        {"proprietary boolean nbyte 2", W, {{"Object_Type", "200"}, {"Data_Type", "Boolean"}, {"NumByte", "2"}}, 4754},
        {"proprietary string 255",
         W,
         {{"Object_Type", "200"}, {"Data_Type", "Character String"}, {"NumByte", "255"}},
         0},
        {"proprietary property any type", W, {{"Property", "600"}, {"Data_Type", "Date"}}, 0},
        // Priority and NByte.
        {"priority 16", W, {{"Priority", "16"}}, 0},
        {"priority 17", W, {{"Priority", "17"}}, 4753},
        {"read nbyte 255", R, {{"NumByte", "255"}, {"Position", "0"}}, 0},
        {"read nbyte 256", R, {{"NumByte", "256"}}, 4743},
        {"write real nbyte 5", W, {{"NumByte", "5"}}, 4754},
        {"write nbyte empty", W, {{"NumByte", ""}}, 4754},
        // Poll time and Max Err.
        {"read poll max", R, {{"PollTime", "100000000"}}, 0},
        {"read poll too big", R, {{"PollTime", "100000001"}}, 4744},
        {"write poll unchecked with timer off", W, {{"PollTime", "abc"}}, 0},
        {"write poll with timer on", W, {{"OnTimer", "Y"}, {"PollTime", "abc"}}, 4755},
        {"max err 65535", R, {{"MaxError", "65535"}}, 0},
        {"max err 65536 read", R, {{"MaxError", "65536"}}, 4745},
        {"max err 65536 write", W, {{"MaxError", "65536"}}, 4756},
        // Position and Start Bit keep the value inside the data area.
        {"empty position", R, {{"Position", ""}}, 4818},
        {"empty start bit", W, {{"StartBit", " "}}, 4821},
        {"last four bytes", R, {{"Position", "1436"}}, 0},
        {"position 1440", R, {{"Position", "1440"}}, 4818},
        {"position past the end", W, {{"Position", "1439"}}, 4823},
        {"start bit 8", W, {{"StartBit", "8"}}, 4821},
        {"position text", R, {{"Position", "x"}}, 4818},
        // Disabled rows are not checked; anything but "N" is enabled.
        {"disabled garbage",
         R,
         {{"Enable", "N"},
          {"IP_Address_Slave_ID", "x"},
          {"Object_Type", "x"},
          {"Instance", "x"},
          {"NumByte", "x"},
          {"PollTime", "x"},
          {"MaxError", "x"}},
         0},
        {"disabled lower case", W, {{"Enable", " n "}, {"Object_Type", "x"}}, 0},
        {"empty enable: shown unticked, run by the converter", W, {{"Enable", ""}}, 3141},
        {"enable yes", R, {{"Enable", "yes"}}, 3140},
        {"enable with blanks", R, {{"Enable", " y "}}, 0},
    };
    // Every case builds fresh tables through messageOf, so no edit leaks into the next case.
    for (const Case& c : cases) EXPECT_EQ(messageOf(c), c.message) << c.name;
}

// Runs each destination case on both tables with Enable_Destination " y", whose blank still counts
// as on. A length "M<n>" takes a list of n comma-separated bytes of at most 255 each: M3 and M8
// pass, M0, M9 and an empty length are refused. Length 6 needs an address with a port, and lengths
// 1 and 2 take one number of that many bytes. Length 3 is refused, and the network must lie
// between 1 and 65535.
TEST(AccessChecks, Destinations) {
    struct Dest {
        const char* name;
        const char* net;
        const char* len;
        const char* add;
        int readMessage; // the write table's message is the next row up, as listed
        int writeMessage;
    };
    // Example: "1,256,3" under M3 has the right count but one value over a byte, so it gets
    // 4782/4783 instead of the too-few or too-many rows.
    const Dest cases[] = {
        {"list of three", "5", "M3", "1,2,3", 0, 0},
        {"list with blanks", "5", "m3", " 1, 2 ,3 ", 0, 0},
        {"list of eight", "5", "M8", "0,1,2,3,4,5,6,255", 0, 0},
        {"two of three", "5", "M3", "1,2", 4788, 4789},
        {"four of three", "5", "M3", "1,2,3,4", 4784, 4785},
        {"value 256", "5", "M3", "1,256,3", 4782, 4783},
        {"empty value", "5", "M3", "1,,3", 4782, 4783},
        {"empty list", "5", "M3", "", 4788, 4789},
        {"M9", "5", "M9", "1", 4786, 4787},
        {"M0", "5", "M0", "", 4786, 4787},
        {"empty length", "5", "", "1", 4786, 4787},
        {"address with port", "5", "6", "192.168.0.15:47808", 0, 0},
        {"address with blanks", "5", "6", " 192.168.0.15 : 47808 ", 0, 0},
        {"address without port", "5", "6", "192.168.0.15", 4774, 4779},
        {"port too big", "5", "6", "192.168.0.15:65536", 4774, 4779},
        {"three octets", "5", "6", "192.168.0:47808", 4774, 4779},
        {"one byte", "5", "1", "255", 0, 0},
        {"one byte 256", "5", "1", "256", 4772, 4777},
        {"two bytes", "5", "2", "65535", 0, 0},
        {"two bytes zero", "5", "2", "0", 4773, 4778},
        {"length 3", "5", "3", "1", 4771, 4776},
        {"network 0", "0", "1", "1", 4770, 4775},
        {"network 65535", "65535", "1", "1", 0, 0},
        {"network 65536", "65536", "1", "1", 4770, 4775},
    };
    for (const Dest& d : cases) {
        for (Table t : {R, W}) {
            // The message field is left 0 because the expected row comes from the Dest case for
            // the table being run.
            const Case c{d.name,
                         t,
                         {{"Enable_Destination", " y"},
                          {"Destination_Network", d.net},
                          {"Destination_Length", d.len},
                          {"Destination_Address", d.add}},
                         0};
            // The stream adds the table name, since each Dest name is run twice.
            EXPECT_EQ(messageOf(c), t == R ? d.readMessage : d.writeMessage) << d.name << (t == R ? " read" : " write");
        }
    }
    // With En Dest off nothing of the destination is looked at.
    EXPECT_EQ(messageOf({"off",
                         R,
                         {{"Enable_Destination", "N"},
                          {"Destination_Network", "x"},
                          {"Destination_Length", "M42"},
                          {"Destination_Address", "junk"}},
                         0}),
              0);
}

// Under kMasterMstp the device cell must be a number from 0 to 254: " 254 " passes after trimming,
// while 255, -1 and a dotted address are refused. Master type 5 passes the text "anything".
TEST(AccessChecks, DeviceByMasterType) {
    struct Dev {
        int masterType;
        const char* device;
        int readMessage, writeMessage;
    };
    const Dev cases[] = {
        {kMasterMstp, "0", 0, 0},        {kMasterMstp, " 254 ", 0, 0},          {kMasterMstp, "255", 4739, 4748},
        {kMasterMstp, "-1", 4739, 4748}, {kMasterMstp, "10.0.0.1", 4739, 4748}, {5, "anything", 0, 0},
    };
    // These cases carry no name, so the master type and the device text label a failure instead.
    for (const Dev& d : cases)
        for (Table t : {R, W})
            EXPECT_EQ(messageOf({"", t, {{"IP_Address_Slave_ID", d.device}}, 0}, d.masterType),
                      t == R ? d.readMessage : d.writeMessage)
                << d.masterType << " " << d.device;
}

// Builds three valid rows per table, then breaks write row 1 and read row 3, and fills disabled
// read row 2 with a bad instance. Only read row 3 is reported, so the read table is checked before
// the write table and the first refusal ends the check.
TEST(AccessChecks, MessagesNameTableAndRowAndStopAtTheFirst) {
    AccessTables t(kMasterIp);
    for (int r = 1; r <= 3; ++r) {
        fillValidRead(t, r);
        fillValidWrite(t, r);
    }
    // Positive Integer Value expects Unsigned Int, so the Real left by fillValidWrite is refused.
    t.write().set(1, "Object_Type", "Positive Integer Value"); // data type Real: refused
    t.read().set(3, "Instance", "4294967296");
    t.read().set(2, "Enable", "N");
    // Row 2 is disabled by the line before, so this bad instance is never looked at.
    t.read().set(2, "Instance", "x");

    RecordingDialogs dialogs;
    // Controllo_dati returns false on a refusal and passes only its text to the dialogs' error.
    EXPECT_FALSE(Controllo_dati(t, dialogs));
    EXPECT_EQ(dialogs.errors,
              std::vector<std::string>{"Error in Read, row 3!! Instance must be between 0 and 4294967295"});

    // With read row 3 mended, the write row 1 data type becomes the first refusal, now checked
    // cell by cell. The text keeps the spelling "Aspected".
    t.read().set(3, "Instance", "7");
    auto refusal = checkAccessTables(t);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->table, "BACnet_Write");
    EXPECT_EQ(refusal->field, "Data_Type");
    EXPECT_EQ(refusal->row, 1);
    EXPECT_EQ(refusal->text, "Error in Write, row 1!! Data Type is not correct. Aspected Data Type is Unsigned Int");

    t.write().set(1, "Object_Type", "200");
    t.write().set(1, "Data_Type", "Boolean");
    t.write().set(1, "NumByte", "2");
    refusal = checkAccessTables(t);
    ASSERT_TRUE(refusal);
    // The bound 1 matches Check_Num_Byte_Max("boolean") in HelperTables; proprietary type 200
    // accepts any data type, so only the byte count is refused.
    EXPECT_EQ(refusal->text, "Error in Write, row 1!! NByte must be between 0 and 1");

    // Rows after the first row not in use are not part of the table.
    t.write().set(1, "NumByte", "1");
    // Rows 1 to 3 are filled and row 4 is empty, so this row 5 lies past the first row not in use
    // and its bad address raises nothing.
    t.write().set(5, "IP_Address_Slave_ID", "not an address");
    RecordingDialogs quiet;
    // With every checked row valid, Controllo_dati returns true and shows no error.
    EXPECT_TRUE(Controllo_dati(t, quiet));
    EXPECT_TRUE(quiet.errors.empty());

    // The empty destination address now says why it is refused.
    t.read().set(2, "Enable", "Y");
    // The instance replaces the "x" of the disabled row, so the destination is the first thing
    // refused. Under M2 the address cell, never set, holds no bytes.
    t.read().set(2, "Instance", "2");
    t.read().set(2, "Enable_Destination", "Y");
    t.read().set(2, "Destination_Network", "5");
    t.read().set(2, "Destination_Length", "M2");
    // The optional is dereferenced without a test, so a passing table would make this line
    // undefined rather than a failed expectation.
    EXPECT_EQ(checkAccessTables(t)->text, "Error in Read, row 2!! Destination Address has too few bytes");
}

// Check_Num_Byte_Max matches type names ignoring case and surrounding blanks (" double " gives 8,
// "boolean" gives 1). An unknown name such as "Float" and the empty name both get 255, the same as
// the string types.
TEST(AccessChecks, HelperTables) {
    struct Max {
        const char* type;
        int max;
    };
    for (const Max& m :
         {Max{"Null", 0}, Max{"boolean", 1}, Max{"Unsigned Int", 4}, Max{"Signed Int", 4}, Max{"Real", 4},
          Max{" double ", 8}, Max{"Octet String", 255}, Max{"Character String", 255}, Max{"Bit String", 120},
          Max{"Enumerated", 4}, Max{"Date", 4}, Max{"Time", 4}, Max{"Object ID", 4}, Max{"", 255}, Max{"Float", 255}})
        EXPECT_EQ(Check_Num_Byte_Max(m.type), m.max) << m.type;

    struct Expected {
        int code;
        const char* type; // nullptr: none
    };
    // Aspected_Data_Type_Value maps a code to the data type a present-value write must use: code 3
    // gives "Unsigned Int", while 14, 15 and 200 give none.
    for (const Expected& e : {Expected{3, "Unsigned Int"}, Expected{10, "Unsigned Int"}, Expected{11, "Unsigned Int"},
                              Expected{8, "Signed Int"}, Expected{5, "Real"}, Expected{12, "Real"},
                              Expected{9, "Double"}, Expected{7, "Enumerated"}, Expected{13, "Enumerated"},
                              Expected{14, nullptr}, Expected{15, nullptr}, Expected{200, nullptr}}) {
        const auto type = Aspected_Data_Type_Value(e.code, PropertyResult::PresentValue);
        EXPECT_EQ(type.has_value(), e.type != nullptr) << e.code;
        if (type && e.type) {
            EXPECT_EQ(*type, e.type);
        }
        // For a property result of Accepted, none of these codes gives an expected type.
        EXPECT_FALSE(Aspected_Data_Type_Value(e.code, PropertyResult::Accepted)) << e.code;
    }

    // Check_Object_Type trims and ignores case, returns no type for an input type on the write
    // table, and takes "+128" as decimal 128 but refuses the hex "0x80".
    EXPECT_EQ(Check_Object_Type(" MULTI-STATE value", Table::Write), kMultiStateValue);
    EXPECT_EQ(Check_Object_Type("Multi-State Input", Table::Read), kMultiStateInput);
    EXPECT_FALSE(Check_Object_Type("Multi-State Input", Table::Write));
    EXPECT_EQ(Check_Object_Type("+128", Table::Read), 128);
    EXPECT_FALSE(Check_Object_Type("0x80", Table::Read));

    // isIpv4Address wants exactly four dotted numbers from 0 to 255 with nothing after.
    // isAddressWithPort wants such an address plus one port, and port 0 is accepted.
    EXPECT_TRUE(isIpv4Address("0.0.0.0"));
    EXPECT_TRUE(isIpv4Address("255.255.255.255"));
    EXPECT_FALSE(isIpv4Address("1.2.3."));
    EXPECT_FALSE(isIpv4Address(""));
    EXPECT_FALSE(isIpv4Address("1.2.3.4:80"));
    EXPECT_TRUE(isAddressWithPort("10.0.0.1:0"));
    EXPECT_FALSE(isAddressWithPort("10.0.0.1:80:81"));
    EXPECT_FALSE(isAddressWithPort("10.0.0.1.5:80"));
}

// readByteCountHint gives the read byte count as text for an object type and property, matched
// without regard to case. It is empty for proprietary or unknown object types, for bare property
// numbers, and for properties refused for the object type, as PreScale is for an Analog Input.
TEST(AccessChecks, ReadByteCountHint) {
    struct Hint {
        const char* objectType;
        const char* property;
        const char* hint;
    };
    const Hint cases[] = {
        {"Analog Input", "Present Value (85)", "4"},
        {"accumulator", "present value (85)", "4"},
        {"Positive Integer Value", "Present Value (85)", "4"},
        {"Binary Output", "Present Value (85)", "1"},
        {"Large Analog Value", "Present Value (85)", "8"},
        {"Analog Value", "Present Value (85)", "4"},
        {"Binary Value", "Present Value (85)", "1"},
        {"Life Safety Zone", "Present Value (85)", "2"},
        {"200", "Present Value (85)", ""},
        {"Analog Input", "Object Identifier (75)", "4"},
        {"Analog Input", "Units (117)", "4"},
        {"Multi-State Value", "Number of States (74)", "4"},
        {"Binary Input", "Polarity (84)", "1"},
        {"Binary Input", "Status Flags (111)", "1"},
        {"Accumulator", "Scale (187)", "1"},
        {"Accumulator", "PreScale (185)", "5"},
        {"Analog Input", "Object Type (79)", "2"},
        {"Analog Input", "PreScale (185)", ""}, // refused for this object type
        {"Analog Input", "600", ""},
        {"Trend Log", "Present Value (85)", ""},
    };
    for (const Hint& h : cases)
        EXPECT_EQ(readByteCountHint(h.objectType, h.property), h.hint) << h.objectType << " " << h.property;

    // The hint of a table row comes from its Object Type and Property cells.
    AccessTables t(kMasterIp);
    // Row 4 holds a Binary Input present value and gets hint "1"; row 5 is empty and gets "".
    fillValidRead(t, 4);
    t.read().set(4, "Object_Type", "Binary Input");
    EXPECT_EQ(Str_Hint_Read(t.read(), 4), "1");
    EXPECT_EQ(Str_Hint_Read(t.read(), 5), "");
}

} // namespace

namespace {
// A refusal points at the cell to correct: its table, row and attribute.
TEST(AccessChecks, RefusalNamesTheRefusedCell) {
    // One case: the edits for row 1 of the table and the attribute the refusal must name.
    struct Where {
        const char* name;
        Table table;
        Edits edits;
        const char* field;
    };
    const Where cases[] = {
        {"device", R, {{"IP_Address_Slave_ID", "x"}}, "IP_Address_Slave_ID"},
        {"destination network", W, {{"Enable_Destination", "Y"}, {"Destination_Network", "0"}}, "Destination_Network"},
        {"destination length",
         R,
         {{"Enable_Destination", "Y"}, {"Destination_Network", "1"}, {"Destination_Length", "M9"}},
         "Destination_Length"},
        {"destination bytes",
         W,
         {{"Enable_Destination", "Y"},
          {"Destination_Network", "1"},
          {"Destination_Length", "M2"},
          {"Destination_Address", "1,2,3"}},
         "Destination_Address"},
        {"area overflow", R, {{"Position", "1439"}}, "Position"},
    };
    // SCOPED_TRACE labels every failure in this pass, including one from ASSERT_TRUE.
    for (const Where& c : cases) {
        SCOPED_TRACE(c.name);
        AccessTables t(kMasterIp);
        fillValidRead(t, 1);
        fillValidWrite(t, 1);
        for (const auto& [attribute, text] : c.edits) t.grid(c.table).set(1, attribute, text);
        const auto refusal = checkAccessTables(t);
        // ASSERT_TRUE returns from the whole test body, so a case with no refusal also skips the
        // cases after it.
        ASSERT_TRUE(refusal);
        // tableElement turns the Table into the element name that refusals carry, such as
        // "BACnet_Write" in the messages test.
        EXPECT_EQ(refusal->table, tableElement(c.table));
        EXPECT_EQ(refusal->row, 1);
        EXPECT_EQ(refusal->field, c.field);
    }
}
} // namespace

namespace {
// Every problem of both tables, each with its cell, in table and row order.
TEST(AccessChecks, ProblemsListEveryCell) {
    // accessTableProblems goes past the first problem. It lists the read table before the write
    // table, rows in order, and the cells of a row in column order (Instance before MaxError).
    // Disabled row 2 adds nothing, while row 3's empty Enable adds one.
    AccessTables t(kMasterIp);
    fillValidRead(t, 1);
    fillValidRead(t, 2);
    fillValidRead(t, 3);
    fillValidWrite(t, 1);
    // 5000000 fits the number but exceeds 4194303, so it gives 3142, not the 4741 of an instance
    // past 4294967295.
    t.read().set(1, "Instance", "5000000");
    t.read().set(1, "MaxError", "-1");
    t.read().set(2, "Enable", "N");
    t.read().set(2, "Object_Type", "x"); // disabled: not checked
    t.read().set(3, "Enable", "");
    // 70000 is past 16 bits but below 4194304, so on the write table it gives 3145.
    t.write().set(1, "Property", "70000");
    t.write().set(1, "Position", "");
    std::vector<std::string> where;
    // Each problem is flattened to table:row:field:messageRow so the whole list compares in one
    // expectation.
    for (const tessivor::Problem& p : accessTableProblems(t))
        where.push_back(p.table + ":" + std::to_string(p.row) + ":" + p.field + ":" + std::to_string(p.messageRow));
    EXPECT_EQ(where, (std::vector<std::string>{"BACnet_Read:1:Instance:3142", "BACnet_Read:1:MaxError:4745",
                                               "BACnet_Read:3:Enable:3140", "BACnet_Write:1:Property:3145",
                                               "BACnet_Write:1:Position:4819"}));
    // checkAccessTables gives the first entry of the same list with its full text.
    EXPECT_EQ(checkAccessTables(t)->text,
              "Error in Read, row 1!! Instance must be between 0 and 4194303, the largest BACnet object instance");
    // Index 2 is read row 3's Enable problem, the third in the list.
    EXPECT_EQ(accessTableProblems(t)[2].text, "Error in Read, row 3!! Enable holds \"\": the window shows it "
                                              "unticked, but the converter would run the rule; write Y or N");
}
} // namespace
