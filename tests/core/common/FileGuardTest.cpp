/*
 * Checks the helpers that look at files on disk, all inside a temporary folder. fileExists must
 * return false only for a path that is truly absent and throw on any other failure. keepBackup
 * copies an existing file to a .bak beside it, or throws and leaves no copy. parseXmlFile reports
 * the file, line and column of a parse failure. refuseUnstorableText names the table, row and
 * field of text a project file cannot hold. A self-referencing symbolic link is used to force a
 * lookup error other than "not found".
 */
#include "TempDir.hpp"

#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Result.hpp"
#include "common/Xml.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tessivor;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

namespace fs = std::filesystem;

namespace {

// A symbolic link that points at itself: the system cannot tell whether
// the file behind it exists (ELOOP), for root as for anybody.
fs::path selfLink(const TempDir& dir, const std::string& name) {
    const fs::path link = dir / name;
    // The target is the link's own relative name, resolved in the link's folder, so the link
    // points at itself.
    fs::create_symlink(name, link);
    return link;
}

TEST(FileExists, OnlyNoSuchFileCountsAsMissing) {
    TempDir dir;
    writeFile(dir / "there.xml", "<a/>");
    writeFile(dir / "plain", "x");
    EXPECT_TRUE(fileExists(dir / "there.xml"));
    EXPECT_TRUE(fileExists(dir.path())) << "a folder is there too";
    EXPECT_FALSE(fileExists(dir / "absent.xml"));
    EXPECT_FALSE(fileExists(dir / "no-folder" / "absent.xml"));
    // A regular file used as a folder on the path counts as missing, not as an error.
    EXPECT_FALSE(fileExists(dir / "plain" / "below.xml")) << "a file on the path: nothing can be below it";
}

TEST(FileExists, AnErrorWhileLookingIsReportedNamingTheFile) {
    TempDir dir;
    // The name mimics a real project file, to check that the path shows up in the message.
    const fs::path loop = selfLink(dir, "ParGen.xml");
    try {
        fileExists(loop);
        // Reached only if the call returned instead of throwing.
        FAIL() << "a link loop was taken as an answer";
    } catch (const Error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(loop.string()), std::string::npos) << what;
        EXPECT_NE(what.find("symbolic links"), std::string::npos) << what;
    }
    // A loop partway along the path is also an error, not an absent file.
    EXPECT_THROW(fileExists(loop / "below.xml"), Error);
}

TEST(KeepBackup, CopiesAnExistingFileOnlyAndFailsLoudly) {
    TempDir dir;
    // For an absent file, the result is empty and no backup appears.
    EXPECT_FALSE(keepBackup(dir / "absent.xml"));
    EXPECT_FALSE(fs::exists(dir / "absent.xml.bak"));

    writeFile(dir / "f.xml", "<broken");
    // The copy is taken byte for byte even when the XML is broken. Its name is the full file name
    // with .bak appended.
    const auto bak = keepBackup(dir / "f.xml");
    ASSERT_TRUE(bak);
    EXPECT_EQ(*bak, dir / "f.xml.bak");
    EXPECT_EQ(readFile(*bak), "<broken");

    // Cannot tell, or there but unreadable (a folder): an error, no copy.
    EXPECT_THROW(keepBackup(selfLink(dir, "loop.xml")), Error);
    EXPECT_FALSE(fs::exists(dir / "loop.xml.bak"));
    fs::create_directory(dir / "folder.xml");
    EXPECT_THROW(keepBackup(dir / "folder.xml"), Error);
    EXPECT_FALSE(fs::exists(dir / "folder.xml.bak"));
}

// The same document object is reused for all three loads.
TEST(ParseXmlFile, ResultNamesFileLineAndColumn) {
    TempDir dir;
    writeFile(dir / "ok.xml", "<a><b/></a>");
    pugi::xml_document doc;
    const LoadResult ok = parseXmlFile(doc, dir / "ok.xml");
    EXPECT_TRUE(ok);
    EXPECT_EQ(ok.status, LoadStatus::Loaded);

    writeFile(dir / "bad.xml", "<a>\n  <b>\n</a>");
    const LoadResult bad = parseXmlFile(doc, dir / "bad.xml");
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.status, LoadStatus::Failed);
    EXPECT_EQ(bad.file, dir / "bad.xml");
    // Line and column are 1-based and point at the mismatched end tag.
    EXPECT_EQ(bad.line, 3);
    EXPECT_EQ(bad.column, 3);
    EXPECT_EQ(bad.message, "\"" + (dir / "bad.xml").string() +
                               "\" is not well-formed XML: Start-end tags mismatch at line 3, column 3");

    const LoadResult absent = parseXmlFile(doc, dir / "absent.xml");
    EXPECT_EQ(absent.status, LoadStatus::Failed);
    EXPECT_NE(absent.message.find((dir / "absent.xml").string()), std::string::npos) << absent.message;
    EXPECT_EQ(absent.line, 0);
}

TEST(RefuseUnstorableText, NamesWhereTheTextStandsAndWhatItHolds) {
    struct Case {
        const char* name;
        std::string text, table;
        int row;
        std::string field;
        std::string expected; // empty: accepted
    };
    // Tab, CR and LF pass, while other control characters are refused. Invalid UTF-8 is reported
    // by its byte value instead of as a character. An empty table with row 0 switches the message
    // to name a single element.
    const Case cases[] = {
        {"plain text", "Room 1 \xC3\xA4 \t\r\n", "MQTT_Publish", 3, "Mnemonic", ""},
        {"control character in a cell", "a\x01", "MQTT_Publish", 3, "Mnemonic",
         "Row 3 of MQTT_Publish, column Mnemonic, holds the character U+0001, which a project file cannot hold"},
        {"invalid UTF-8 in a cell", "\xFF", "BACnet_Write", 12, "IP_Address_Slave_ID",
         "Row 12 of BACnet_Write, column IP_Address_Slave_ID, holds the byte 0xFF, which is not UTF-8"},
        {"an element of its own", "pa\x1Fss", "", 0, "MQTT_Password",
         "The element MQTT_Password holds the character U+001F, which a project file cannot hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = refuseUnstorableText(c.text, c.table, c.row, c.field);
        if (c.expected.empty()) {
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, c.expected);
        EXPECT_EQ(refusal->table, c.table);
        EXPECT_EQ(refusal->row, c.row);
        EXPECT_EQ(refusal->field, c.field);
        // messageRow is -1 in every case.
        EXPECT_EQ(refusal->messageRow, -1);
    }
}

} // namespace
