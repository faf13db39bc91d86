// Nothing unconfigured reaches a device: the check the update runs before
// it builds the image for the update dialog.
#include "update/UpdateCheck.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// The demo project two folders above the test data folder. Each case copies it, so the original is
// never changed.
const fs::path kDemo = fs::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";

// Replaces the first occurrence only. If `from` is missing, a test failure is recorded and the
// text comes back unchanged.
std::string edited(const std::string& text, const std::string& from, const std::string& to) {
    std::string s = text;
    const std::size_t at = s.find(from);
    // Records a failure without stopping, so the case goes on with the unedited text.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// Sets the text of element1 to element4 to "0". Each replacement runs from the end of the opening
// tag to the next '<'.
std::string zeroOctets(std::string parGen, const std::string& element) {
    for (int i = 1; i <= 4; ++i) {
        const std::string open = "<" + element + std::to_string(i) + ">";
        const std::size_t at = parGen.find(open);
        const std::size_t end = parGen.find('<', at + open.size());
        parGen.replace(at + open.size(), end - at - open.size(), "0");
    }
    return parGen;
}

// Each case edits ParGen.xml in a fresh copy of the demo and expects exactly the listed problems,
// in order. The unedited demo must have none.
TEST(UpdateCheck, ProblemsListedBeforeAnythingIsBuilt) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> edit;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"the demo", [](const std::string& s) { return s; }, {}},
        {"a check that fails",
         [](const std::string& s) {
             return edited(s, "<NTP_Poll_Time>3600</NTP_Poll_Time>", "<NTP_Poll_Time></NTP_Poll_Time>");
         },
         {"ParGen.xml: Error NTP!! Poll Time must be between 0 and 10000000 seconds"}},
        {"no address",
         [](const std::string& s) { return zeroOctets(s, "BACnet_Master_IP"); },
         {"ParGen.xml: the converter's address BACnet_Master_IP is 0.0.0.0; set it in Set Communication"}},
        {"no mask on the second interface",
         [](const std::string& s) { return zeroOctets(s, "Ethernet_SM"); },
         {"ParGen.xml: the converter's subnet mask Ethernet_SM is 0.0.0.0; set it in Set Communication"}},
        {"BACnet MS/TP: the Ethernet page's address is the converter's (no access rules)",
         [](const std::string& s) {
             // Switches the master type to 1 and clears the Ethernet page's address and mask,
             // which gives two problems.
             return zeroOctets(zeroOctets(edited(s, "<BACnet_Master_Type>0<", "<BACnet_Master_Type>1<"), "Ethernet_IP"),
                               "Ethernet_SM");
         },
         {"ParGen.xml: the converter's address Ethernet_IP is 0.0.0.0; set it in Set Communication",
          "ParGen.xml: the converter's subnet mask Ethernet_SM is 0.0.0.0; set it in Set Communication"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::copy(kDemo, dir.path(), fs::copy_options::recursive);
        // Only the case whose description mentions "no access rules" also deletes the access rules
        // file.
        if (std::string(c.what).find("no access rules") != std::string::npos)
            fs::remove(dir / "BACnet_Master_Access.xml");
        // The edit is applied to the copy's ParGen.xml before the check reads it.
        writeFile(dir / "ParGen.xml", c.edit(readFile(dir / "ParGen.xml")));
        const std::vector<std::string> problems = tessivor::update::problemsBeforeUpdate(dir.path());
        EXPECT_EQ(problems, c.problems) << c.what;
        // No bank1.bin is created in the copy's bin folder, whatever the outcome.
        EXPECT_FALSE(fs::exists(dir / "bin" / "bank1.bin")) << c.what; // the check writes nothing
    }
    // Each problem goes on its own "- " line below a fixed heading.
    EXPECT_EQ(tessivor::update::updateRefusal({"a", "b"}), "This project cannot be loaded into a device:\n- a\n- b");
}

} // namespace
