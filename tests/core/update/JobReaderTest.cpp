/*
 * Tests the job reader against one job template that each case edits at a single substring. A case
 * is checked by whether the parse is accepted and, if refused, whether the thrown message contains
 * the expected text naming the element. The template's backslash file name is resolved under the
 * data folder passed to parseJob. Other cases cover which resolved files an update may send: the
 * data folder's project banks, its MASTER firmware image, and optionally one image in an installed
 * MASTER folder. Further cases cover refusing job files that are not small regular files, and the
 * number rule parseJobNumber applies to element values.
 */
#include "update/JobReader.hpp"
#include "TempDir.hpp"
#include "common/Error.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace tessivor::update;
using tessivor::test::TempDir;

// One Operation element holding every Ope_ field the reader checks. Its file name uses
// backslashes, and the other tests replace that exact string to try other file names.
const std::string kOperation =
    "<Operation><Ope_Protection_Enabled></Ope_Protection_Enabled><Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>"
    "<Ope_GoToApp_Before>0</Ope_GoToApp_Before><Ope_IP_Address></Ope_IP_Address><Ope_Port>2008</Ope_Port>"
    "<Ope_Port_Sec>2007</Ope_Port_Sec><Ope_Erase_Memory>0</Ope_Erase_Memory>"
    "<Ope_FileName>PROJECTS\\demo\\bin\\bank2.bin</Ope_FileName>"
    "<Ope_Start_Address>0x80000</Ope_Start_Address><Ope_Memory_Type>0</Ope_Memory_Type>"
    "<Ope_Bank_Type>2</Ope_Bank_Type><Ope_Read_Back>1</Ope_Read_Back><Ope_Write_CSS>0</Ope_Write_CSS>"
    "<Ope_Address_CSS>0x07A00</Ope_Address_CSS><Ope_Command_CSS>0x02</Ope_Command_CSS>"
    "<Ope_Write_Internal_Data>0</Ope_Write_Internal_Data><Ope_WID_Address>0x07810</Ope_WID_Address>"
    "<Ope_WID_Command>0x02</Ope_WID_Command><Ope_WID_Data>0x00, 0x00, 0x00, 0x01</Ope_WID_Data>"
    "<Ope_GoToApp_After>1</Ope_GoToApp_After></Operation>";

// Wraps the given operations in a whole Ethernet_Update document with one operation by default;
// job("") leaves Operations empty, which the reader must refuse.
std::string job(const std::string& operations = kOperation) {
    return "<Ethernet_Update><Version>1000</Version><Title>Nalvor - RM48260 Ethernet Update</Title>"
           "<IP_Address_Dev>127.0.0.1</IP_Address_Dev><Application_Port>10000</Application_Port>"
           "<Boot_Port>2008</Boot_Port><Boot_Port_Sec>2007</Boot_Port_Sec>"
           "<Address_Protection>0x07800</Address_Protection><Protections><Protection>0x4A1</Protection>"
           "<Protection>0x4A2</Protection><Protection>0x4A3</Protection></Protections><Operations>" +
           operations + "</Operations></Ethernet_Update>";
}

// Replaces only the first occurrence; `from` must occur in `s`, since find would return npos and
// std::string::replace throws std::out_of_range for that position.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
}

// Two operations are given, so the reader must keep both. No file exists under dir here, yet
// o.file is still the name joined to dir, with the backslashes turned into slashes.
TEST(JobReader, ReadsEveryValueTheDialogWrites) {
    TempDir dir;
    const Job j = parseJob(job(kOperation + kOperation), "Ethernet_Update.xml", dir.path());
    EXPECT_EQ(j.ipAddressDev, "127.0.0.1");
    EXPECT_EQ(j.ip, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_EQ(j.applicationPort, 10000);
    EXPECT_EQ(j.bootPort, 2008);
    EXPECT_EQ(j.bootPortSec, 2007);
    EXPECT_EQ(j.addressProtection, 0x07800u);
    // The three codes 0x4A1, 0x4A2 and 0x4A3 in the template are expected to equal
    // kProtectionCodesIp.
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
    EXPECT_EQ(o.fileName, "PROJECTS\\demo\\bin\\bank2.bin");
    EXPECT_EQ(o.file, dir / "PROJECTS/demo/bin/bank2.bin");
}

// With the named file present, the resolved path is the same slash form under dir.
TEST(JobReader, BackslashPathsFoundWithSlashes) {
    TempDir dir;
    tessivor::test::writeFile(dir / "PROJECTS/demo/bin/bank2.bin", "x");
    const Job j = parseJob(job(), "job", dir.path());
    EXPECT_EQ(j.operations[0].file, dir / "PROJECTS/demo/bin/bank2.bin");
}

// `from` is the substring to edit, `to` its replacement, and `message` a part the error text must
// contain.
struct Malformed {
    std::string from, to, message;
};

// Each case breaks exactly one value of an otherwise valid job. Messages are matched as
// substrings, so a case may fix only the leading words, for example the element name and quoted
// value.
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
        {"PROJECTS\\demo\\bin\\bank2.bin", "", "job: Operation 1: Ope_FileName is empty"},
        {"<Ope_Bank_Type>2<", "<Ope_Bank_Type>256<", "Ope_Bank_Type \"256\" is not a number from 0 to 255"},
        {"0x00, 0x00, 0x00, 0x01", "0x00, 0x100", "Ope_WID_Data \"0x00, 0x100\" is not a list of byte values"},
        {"<Ope_IP_Address></Ope_IP_Address>", "<Ope_IP_Address>192.168.2.205</Ope_IP_Address>",
         "Ope_IP_Address \"192.168.2.205\" differs from IP_Address_Dev"},
        {"<Ethernet_Update>", "<Update>", "not a well-formed XML file"},
    };
    for (const Malformed& c : cases) {
        try {
            // The data folder "." is a folder these cases never set up.
            parseJob(replaced(job(), c.from, c.to), "job", ".");
            // Reached only if parseJob returned, meaning the broken job was accepted.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const tessivor::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // An Operations element with no Operation inside is refused; its message is not checked.
    EXPECT_THROW(parseJob(job(""), "job", "."), tessivor::Error);
}

// Returns the reader's message or "accepted". An empty installedMaster means no installed MASTER
// folder is given, as for a portable build.
std::string errorOf(const std::string& xml, const std::filesystem::path& dir = ".",
                    const std::filesystem::path& installedMaster = {}) {
    try {
        parseJob(xml, "job", dir, installedMaster);
    } catch (const tessivor::Error& e) {
        return e.what();
    }
    return "accepted";
}

TEST(JobReader, ValuesThatReadersWouldTakeDifferentlyAreRefused) {
    // Each of these would leave one reader with the first part of a value
    // and another with the whole: refused, naming the element.
    const std::vector<Malformed> cases = {
        {"<Boot_Port>2008</Boot_Port>", "<Boot_Port>2008</Boot_Port><Boot_Port>9</Boot_Port>",
         "job: Boot_Port appears 2 times; it may appear once"},
        {"<Ope_Bank_Type>2</Ope_Bank_Type>", "<Ope_Bank_Type>2</Ope_Bank_Type><Ope_Bank_Type>1</Ope_Bank_Type>",
         "job: Operation 1: Ope_Bank_Type appears 2 times"},
        {"<Operations>", "<Operations></Operations><Operations>", "job: Operations appears 2 times"},
        {"<Boot_Port>2008<", "<Boot_Port>20<!-- c -->08<", "job: Boot_Port holds a comment inside its value"},
        {"<Version>1000<", "<Version><!-- x -->1000<", "job: Version holds a comment inside its value"},
        {"PROJECTS\\demo\\bin\\bank2.bin", "PROJECTS/demo/bin/bank2.bin&#0;.txt",
         "Ope_FileName holds \"&#0;\", which is not a character a value may hold"},
        {"PROJECTS\\demo\\bin\\bank2.bin", "PROJECTS/demo/bin/bank2.bin&#x0;", "Ope_FileName holds \"&#x0;\""},
        {"PROJECTS\\demo\\bin\\bank2.bin", "a&b", "Ope_FileName holds \"&b\""},
        {"<Ope_Read_Back>1<", "<Ope_Read_Back>1<x>0</x><", "Ope_Read_Back holds the element <x> inside its value"},
        {"<Title>Nalvor - RM48260 Ethernet Update<", "<Title><![CDATA[a]]>b<", "job: Title holds its value in pieces"},
        {"<Protection>0x4A2</Protection>", "<Protection>0x4A2</Protection><Other/>",
         "job: Protections holds something other than Protection elements"},
        {"<Ethernet_Update>", std::string("<Ethernet_Update>\0", 18), "not a job file (it holds a NUL byte)"},
    };
    for (const Malformed& c : cases) {
        // Every case edits the default template and uses "." as the data folder.
        const std::string e = errorOf(replaced(job(), c.from, c.to));
        EXPECT_NE(e.find(c.message), std::string::npos) << c.message << "\n" << e;
    }
    // What stays allowed: references, CDATA alone, comments between elements.
    TempDir dir;
    // Three forms that must still parse: a comment between elements, a Title whose whole value is
    // one CDATA section, and a character reference inside a value.
    const Job j = parseJob(replaced(replaced(job(), "<Title>Nalvor - RM48260 Ethernet Update<",
                                             "<!-- the title --><Title><![CDATA[A & B]]><"),
                                    "<Ope_WID_Data>0x00, 0x00, 0x00, 0x01<", "<Ope_WID_Data>0x00,&#32;0x01<"),
                           "job", dir.path());
    // The CDATA content is taken literally, so its "&" needs no escaping.
    EXPECT_EQ(j.title, "A & B");
    // &#32; reads as a space, so "0x00,&#32;0x01" becomes the two-byte list {0, 1}.
    EXPECT_EQ(j.operations[0].widData, (std::vector<std::uint8_t>{0, 1}));
}

TEST(JobReader, OnlyTheAddressOfOneDevice) {
    // The zero network, the limited broadcast address, the multicast range 224 to 239 and the 240
    // range each name no single device and must be refused with the same wording.
    for (const char* address : {"0.0.0.0", "0.1.2.3", "255.255.255.255", "224.0.0.1", "239.1.2.3", "240.0.0.1"}) {
        const std::string e = errorOf(replaced(job(), "127.0.0.1", address));
        EXPECT_NE(e.find(std::string("job: IP_Address_Dev \"") + address + "\" is not the address of one device"),
                  std::string::npos)
            << e;
    }
}

// Builds a data folder with one genuine bank file, other files the dialog never names, and links
// that lead out of the project folders. Only a bank file in a project's bin folder or the MASTER
// firmware image may be sent.
TEST(JobReader, SendsOnlyTheFilesTheDialogNames) {
    TempDir dir;
    namespace fs = std::filesystem;
    tessivor::test::writeFile(dir / "PROJECTS/demo/bin/bank1.bin", "1");
    tessivor::test::writeFile(dir / "PROJECTS/demo/ParGen.xml", "p");
    tessivor::test::writeFile(dir / "MASTER/Sim48260.sim", "f");
    tessivor::test::writeFile(dir / "private/secret.txt", "s");
    tessivor::test::writeFile(dir / "elsewhere/bank2.bin", "2");
    fs::create_directories(dir / "PROJECTS/leaky");
    // The bin folder of this project is a link to a folder outside PROJECTS, so a file reached
    // through it must be refused.
    fs::create_symlink(dir / "elsewhere", dir / "PROJECTS/leaky/bin");
    // The file name itself is right, but it is a link to a private file, so it must be refused.
    fs::create_symlink(dir / "private/secret.txt", dir / "PROJECTS/demo/bin/bank2.bin");
    fs::create_directories(dir / "MASTER2");
    // The image name is right, but MASTER2 is not the MASTER folder, and the file links outside
    // the data folder.
    fs::create_symlink("/etc/hostname", dir / "MASTER2/Sim48260.sim");
    const auto withFile = [](const std::string& name) {
        return replaced(job(), "PROJECTS\\demo\\bin\\bank2.bin", name);
    };
    const std::string refused = "Operation 1: Ope_FileName \"";
    for (const std::string& name :
         {std::string("/etc/hostname"), (dir / "private/secret.txt").string(), std::string("../secret.txt"),
          std::string("PROJECTS/demo/bin/../../../private/secret.txt"), std::string("PROJECTS/demo/ParGen.xml"),
          std::string("PROJECTS/demo/bin/bank3.bin"), std::string("PROJECTS/bank1.bin"),
          std::string("PROJECTS/leaky/bin/bank2.bin"), std::string("PROJECTS/demo/bin/bank2.bin"),
          std::string("MASTER/other.sim"), std::string("MASTER2/Sim48260.sim"), std::string("bin/bank1.bin")}) {
        const std::string e = errorOf(withFile(name), dir.path());
        // Refused names are quoted in the message exactly as the job gave them, before any
        // resolving.
        EXPECT_NE(e.find(refused + name + "\" is not a file an update sends"), std::string::npos) << name << "\n" << e;
    }
    // The files the dialog names, relative or absolute.
    for (const std::string& name : {std::string("PROJECTS/demo/bin/bank1.bin"), (dir / "MASTER/Sim48260.sim").string(),
                                    (dir / "PROJECTS/demo/bin/bank1.bin").string()})
        EXPECT_EQ(errorOf(withFile(name), dir.path()), "accepted") << name;
    // A project folder that is itself a link (kept on another disk) is fine.
    fs::create_directories(dir / "disk/far/bin");
    // Unlike the linked bin folder at 546, a link for the whole project folder is accepted, and
    // the bank file is found through it.
    tessivor::test::writeFile(dir / "disk/far/bin/bank1.bin", "1");
    fs::create_symlink(dir / "disk/far", dir / "PROJECTS/far");
    EXPECT_EQ(errorOf(withFile("PROJECTS/far/bin/bank1.bin"), dir.path()), "accepted");
}

// An installed configurator names the firmware image installed with the
// programs when the user has none: the updater installed beside it sends
// that one file of the installed MASTER folder, and nothing else from there.
TEST(JobReader, TheInstalledFirmwareImageIsSentToo) {
    // `data` is an empty data folder and `shared` stands for the installation holding its own
    // MASTER folder.
    TempDir data, shared;
    namespace fs = std::filesystem;
    tessivor::test::writeFile(shared / "MASTER/Sim48260.sim", "f");
    tessivor::test::writeFile(shared / "MASTER/other.sim", "o");
    fs::create_directories(shared / "LINKED");
    fs::create_symlink("/etc/hostname", shared / "LINKED/Sim48260.sim");
    const auto withFile = [](const fs::path& name) {
        return replaced(job(), "PROJECTS\\demo\\bin\\bank2.bin", name.string());
    };
    const fs::path master = shared / "MASTER";
    // Accepted only because the installed MASTER folder is passed as the third argument.
    EXPECT_EQ(errorOf(withFile(master / "Sim48260.sim"), data.path(), master), "accepted");
    EXPECT_NE(errorOf(withFile(master / "Sim48260.sim"), data.path()), "accepted") << "a portable build has none";
    // Only the firmware image name counts, not any file in the installed folder.
    EXPECT_NE(errorOf(withFile(master / "other.sim"), data.path(), master), "accepted");
    // Refused although this path leads to the accepted file, since it goes through "..".
    EXPECT_NE(errorOf(withFile(master / "../MASTER/Sim48260.sim"), data.path(), master), "accepted");
    const fs::path linked = shared / "LINKED";
    // Even when passed as the installed folder, a link to a file outside it is refused.
    EXPECT_NE(errorOf(withFile(linked / "Sim48260.sim"), data.path(), linked), "accepted") << "a link out of it";
}

// Each job file is refused by readJobFile from its type or size, and a missing file is refused by
// the same function.
TEST(JobReader, JobFileThatIsNoRegularFileIsRefusedAtOnce) {
    TempDir dir;
    namespace fs = std::filesystem;
    // The FIFO has no writer, so a reader that opened and read it would block.
    ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
    // A link to /dev/zero would give endless bytes if read.
    fs::create_symlink("/dev/zero", dir / "zero.xml");
    // One byte more than the limit, which the message gives as 1048576 bytes.
    tessivor::test::writeFile(dir / "huge.xml", std::string(kMaxJobFileSize + 1, ' '));
    const struct {
        const char* file;
        const char* message;
    } cases[] = {{"fifo.xml", "it is a FIFO (named pipe), not a regular file"},
                 {"zero.xml", "it is a character device, not a regular file"},
                 {"huge.xml", "more than the 1048576 bytes"},
                 {"none.xml", "does not exist"}};
    for (const auto& c : cases) {
        try {
            readJobFile(dir / c.file);
            ADD_FAILURE() << c.file;
        } catch (const tessivor::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// parseJobNumber takes decimal or hex with 0x or 0X and skips surrounding spaces. It gives no
// value when the text is empty, malformed or above the given maximum; for example, 0x100 is 256,
// which exceeds 255, and 0x1FFFFFFFF needs 33 bits.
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
