#include <gtest/gtest.h>

#include "lang/BuiltinTexts.hpp"

#include <string>
#include <string_view>

namespace {

using tessivor::lang::BuiltinRow;
using tessivor::lang::builtinRows;
using tessivor::lang::kRowCount;

// Text a row holds in the built-in table: its listed text, else a single blank.
std::string_view builtinText(int row) {
    for (const BuiltinRow& r : builtinRows()) {
        if (r.row == row) return r.text;
    }
    return " ";
}

TEST(BuiltinTexts, RowsAreStrictlyIncreasingAndInsideTheTable) {
    int previous = -1;
    for (const BuiltinRow& r : builtinRows()) {
        EXPECT_GT(r.row, previous) << "row " << r.row << " out of order or listed twice";
        EXPECT_GE(r.row, 0);
        EXPECT_LT(r.row, kRowCount);
        previous = r.row;
    }
}

TEST(BuiltinTexts, ListsNoBlankOrEmptyText) {
    for (const BuiltinRow& r : builtinRows()) {
        EXPECT_FALSE(r.text.empty()) << "row " << r.row;
        EXPECT_NE(r.text, " ") << "row " << r.row << " is a spare row and must not be listed";
    }
}

struct Expected {
    int row;
    const char* text;
};

// Texts the windows and messages rely on, blanks at either end included:
// several of them are joined with a number or a value before being shown.
constexpr Expected kSpotChecks[] = {
    // main window
    {0, "Begin"},
    {3, "Step 3"},
    {9, "None Configuration Opened "},
    {11, "Opened Configuration of the Converter : "},
    {18, "Error! Project not Valid"},
    {67, "Set the BACnet Slave Access Rules"},
    {27, " "},
    // project dialogs
    {106, "Error! Name project is not valid because directory already exists"},
    {202, "List of Avaliable Configurations"},
    // options dialog: "Page 2 / 3" and the language question are assembled
    {305, "Page "},
    {306, " / "},
    {316, "Do you want to change the Language from "},
    {317, " to "},
    {318, "?"},
    // communication parameters
    {404, "Confirm and Save the current configuration"},
    {432, "Insert the Port of MQTT server (default 1883, default with TLS 883)"},
    {568, "Insert the Pasword for the Client Certificate"},
    {576, "Error Ethernet!! IP Address 1 must be between 0 and 255"},
    {577, "Error Ethernet!! IP Address 2 must be between 0 and 255"},
    {578, "Error Ethernet!! IP Address 3 must be between 0 and 255"},
    {579, "Error Ethernet!! IP Address 4 must be between 0 and 255"},
    {587, "Error Ethernet!! Gateway IP 4 must be between 0 and 255"},
    {618, "Error NTP!! Poll Time must be between 0 and 10000000 seconds"},
    {4155, "Error GSM / GPRS!! Length of PIN and APN must be lower or equal to 512 characters"},
    {4169, "Gateway"},
    {4200, "Error BACnet!! IP Address 4 must be between 0 and 255"},
    {4248, "Type"},
    {4270, "Enable/disable the possibility to do a Subsctibe for any Topic in list"},
    // topic editor: column headers, joined messages
    {714, "N"},
    {737, "Data Type"},
    {785, "Time(ms)"},
    {5001, "Hex"},
    {723, "Are you sure to delete the Row number "},
    {751, "Error row "},
    {756, "!! [MQTT Publish] Position must be beetween 0 and "},
    {799, "Allow CR and LF in Template"},
    // update dialog
    {1021, "Insert first byte of IP Address"},
    {1024, "Insert fourth byte of IP Address"},
    {1036, "Device Not Found!"},
    // grid row operations and template window
    {1101, "Error in the Copy values!!! Copy a valid row before Paste it"},
    {1705, "Keyword"},
    {1747, "Date and Time of the EtherNet/IP Request"},
    // BACnet access and EDE import
    {4709, "IP Address"},
    {4722, "Slave ID"},
    {4737, "Error in Read, row "},
    {4757, "Select the BACnet Type in the \"Set Communication\" section"},
    {4758, "!! Data Type is not correct. Aspected Data Type is "},
    {4774, "!! Destination Address must be in correct form, IP Address plus Port (ex. 192.168.0.15:47808)"},
    {4789, "!! Destination Address has too few bytes"},
    {4813, "Error line "},
    {4812, "Commandable"},
    // rows above the language-file limit
    {5102, " "},
    {5104, "Station"},
    {5167, "Auto Search"},
    {5178, "11"},
    {5182, "Error DNS (Cable Connection)!! DNS 4 must be between 0 and 255"},
    {5186, "Error DNS (Wi-Fi Connection)!! DNS 4 must be between 0 and 255"},
    {5206, "Error WiFi!! DHCP SUBNET Mask 4 must be between 0 and 255"},
    // Wi-Fi station: the first number names the address group, the second the octet
    {5208, "Error WiFi - IP Address 1 !! IP Address 1 must be between 0 and 255"},
    {5211, "Error WiFi - IP Address 1 !! IP Address 4 must be between 0 and 255"},
    {5220, "Error WiFi - IP Address 2 !! IP Address 1 must be between 0 and 255"},
    {5223, "Error WiFi - IP Address 2 !! IP Address 4 must be between 0 and 255"},
    {5230, "Error WiFi - IP Address 2 !! Gateway 3 must be between 0 and 255"},
    {5247, "Insert the CA Certificate for the Client"},
    {5299, " "},
};

TEST(BuiltinTexts, SpotChecksHoldTheirExactText) {
    for (const Expected& e : kSpotChecks) {
        EXPECT_EQ(builtinText(e.row), std::string_view(e.text)) << "row " << e.row;
    }
}

// Messages and captions that the windows show although their wording is not
// fixed elsewhere: they must exist, not fall back to the spare blank.
TEST(BuiltinTexts, DescribedMessagesAreNotSpare) {
    constexpr int kRows[] = {4210, 4700, 4701, 4702, 4703, 4704, 4705, 4745, 4756, 4759, 4802, 4803};
    for (int row : kRows) {
        EXPECT_NE(builtinText(row), " ") << "row " << row;
    }
}

TEST(BuiltinTexts, MaxErrMessagesNameTheirRange) {
    for (int row : {4745, 4756}) {
        const std::string text(builtinText(row));
        EXPECT_EQ(text.rfind("!! ", 0), 0u) << "row " << row << " must join after the row prefix";
        EXPECT_NE(text.find("0 and 65535"), std::string::npos) << "row " << row;
    }
}

} // namespace
