#include "update/JobReader.hpp"
#include "TempDir.hpp"
#include "common/Error.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tessivor::update;
using tessivor::test::TempDir;

const std::string kOperation =
    "<Operation><Ope_Protection_Enabled></Ope_Protection_Enabled><Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>"
    "<Ope_GoToApp_Before>0</Ope_GoToApp_Before><Ope_IP_Address></Ope_IP_Address><Ope_Port>2008</Ope_Port>"
    "<Ope_Port_Sec>2007</Ope_Port_Sec><Ope_Erase_Memory>0</Ope_Erase_Memory>"
    "<Ope_FileName>C:\\Tessivor\\PROJECTS\\demo\\bin\\bank2.bin</Ope_FileName>"
    "<Ope_Start_Address>0x80000</Ope_Start_Address><Ope_Memory_Type>0</Ope_Memory_Type>"
    "<Ope_Bank_Type>2</Ope_Bank_Type><Ope_Read_Back>1</Ope_Read_Back><Ope_Write_CSS>0</Ope_Write_CSS>"
    "<Ope_Address_CSS>0x07A00</Ope_Address_CSS><Ope_Command_CSS>0x02</Ope_Command_CSS>"
    "<Ope_Write_Internal_Data>0</Ope_Write_Internal_Data><Ope_WID_Address>0x07810</Ope_WID_Address>"
    "<Ope_WID_Command>0x02</Ope_WID_Command><Ope_WID_Data>0x00, 0x00, 0x00, 0x01</Ope_WID_Data>"
    "<Ope_GoToApp_After>1</Ope_GoToApp_After></Operation>";

std::string job(const std::string& operations = kOperation) {
    return "<Ethernet_Update><Version>1000</Version><Title>Nalvor - RM48260 Ethernet Update</Title>"
           "<IP_Address_Dev>127.0.0.1</IP_Address_Dev><Application_Port>10000</Application_Port>"
           "<Boot_Port>2008</Boot_Port><Boot_Port_Sec>2007</Boot_Port_Sec>"
           "<Address_Protection>0x07800</Address_Protection><Protections><Protection>0x4A1</Protection>"
           "<Protection>0x4A2</Protection><Protection>0x4A3</Protection></Protections><Operations>" +
           operations + "</Operations></Ethernet_Update>";
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
}

TEST(JobReader, ReadsEveryValueTheDialogWrites) {
    TempDir dir;
    const Job j = parseJob(job(kOperation + kOperation), "Ethernet_Update.xml", dir.path());
    EXPECT_EQ(j.ipAddressDev, "127.0.0.1");
    EXPECT_EQ(j.ip, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(j.applicationPort, 10000);
    EXPECT_EQ(j.bootPort, 2008);
    EXPECT_EQ(j.bootPortSec, 2007);
    EXPECT_EQ(j.addressProtection, 0x07800u);
    EXPECT_EQ(j.protections, kProtectionCodesIp);
    ASSERT_EQ(j.operations.size(), 2u);
    const JobOperation& o = j.operations[0];
    EXPECT_FALSE(o.protectionEnabled);
    EXPECT_EQ(o.port, 2008);
    EXPECT_EQ(o.portSec, 2007);
    EXPECT_EQ(o.startAddress, 0x80000u);
    EXPECT_EQ(o.bankType, 2);
    EXPECT_TRUE(o.readBack);
    EXPECT_EQ(o.addressCss, 0x07A00u);
    EXPECT_EQ(o.commandCss, 2);
    EXPECT_EQ(o.widAddress, 0x07810u);
    EXPECT_EQ(o.widData, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    EXPECT_TRUE(o.goToAppAfter);
    EXPECT_EQ(o.fileName, "C:\\Tessivor\\PROJECTS\\demo\\bin\\bank2.bin");
}

TEST(JobReader, BackslashPathsFoundWithSlashes) {
    TempDir dir;
    tessivor::test::writeFile(dir / "bin/bank2.bin", "x");
    const Job j = parseJob(job(replaced(kOperation, "C:\\Tessivor\\PROJECTS\\demo\\bin\\bank2.bin", "bin\\bank2.bin")),
                           "job", dir.path());
    EXPECT_EQ(j.operations[0].file, dir / "bin/bank2.bin");
}

struct Malformed {
    std::string from, to, message;
};

TEST(JobReader, EveryProblemNamesItsElement) {
    const std::vector<Malformed> cases = {
        {"<Version>1000</Version>", "", "job: Version is missing"},
        {"<Version>1000</Version>", "<Version>2000</Version>", "job: Version \"2000\" is not a job version"},
        {"<IP_Address_Dev>127.0.0.1<", "<IP_Address_Dev>127.0.0.256<", "job: IP_Address_Dev \"127.0.0.256\" is not"},
        {"<IP_Address_Dev>127.0.0.1<", "<IP_Address_Dev>127.0.0.1.5<", "IP_Address_Dev \"127.0.0.1.5\""},
        {"<Boot_Port>2008<", "<Boot_Port>70000<", "job: Boot_Port \"70000\" is not a number from 0 to 65535"},
        {"<Application_Port>10000<", "<Application_Port>0<", "job: Application_Port \"0\" is not a port number"},
        {"<Protection>0x4A2</Protection>", "", "job: Protections holds 2 Protection elements, not three"},
        {"<Protection>0x4A2<", "<Protection>4A2h<", "job: Protection \"4A2h\" is not a protection code"},
        {"<Operations>", "<Operations><Operation/>", "job: Operation 1: Ope_Protection_Enabled is missing"},
        {"<Ope_Read_Back>1<", "<Ope_Read_Back>yes<", "job: Operation 1: Ope_Read_Back \"yes\" is neither 0 nor 1"},
        {"C:\\Tessivor\\PROJECTS\\demo\\bin\\bank2.bin", "", "job: Operation 1: Ope_FileName is empty"},
        {"<Ope_Bank_Type>2<", "<Ope_Bank_Type>256<", "Ope_Bank_Type \"256\" is not a number from 0 to 255"},
        {"0x00, 0x00, 0x00, 0x01", "0x00, 0x100", "Ope_WID_Data \"0x00, 0x100\" is not a list of byte values"},
        {"<Ope_IP_Address></Ope_IP_Address>", "<Ope_IP_Address>192.168.2.205</Ope_IP_Address>",
         "Ope_IP_Address \"192.168.2.205\" differs from IP_Address_Dev"},
        {"<Ethernet_Update>", "<Update>", "not a well-formed XML file"},
    };
    for (const Malformed& c : cases) {
        try {
            parseJob(replaced(job(), c.from, c.to), "job", ".");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const tessivor::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(parseJob(job(""), "job", "."), tessivor::Error);
}

TEST(JobReader, Numbers) {
    EXPECT_EQ(parseJobNumber("0x07A00", 0xFFFFFFFF), 0x7A00u);
    EXPECT_EQ(parseJobNumber(" 2008 ", 65535), 2008u);
    EXPECT_EQ(parseJobNumber("0XfF", 255), 255u);
    EXPECT_FALSE(parseJobNumber("0x", 255));
    EXPECT_FALSE(parseJobNumber("0x100", 255));
    EXPECT_FALSE(parseJobNumber("-1", 255));
    EXPECT_FALSE(parseJobNumber("0x1FFFFFFFF", 0xFFFFFFFF));
    EXPECT_FALSE(parseJobNumber("", 255));
}

} // namespace
