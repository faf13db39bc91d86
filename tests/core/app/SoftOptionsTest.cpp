/*
 * Tests the logic behind the options dialog. It covers parsing version answers and judging them
 * against the program's version, building the version request URL, and listing language files and
 * flag pictures through ResourceFolders. It also covers paging the language list six entries at a
 * time and the SoftOptionsEditor, which open fills from Settings and store writes back. The
 * dialog's enabling rule for the connection boxes closes the file.
 */
#include "app/SoftOptions.hpp"
#include "lang/StringTable.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

using namespace tessivor::app;
using tessivor::ResourceFolders;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// The digits at positions 0, 2, 3 and 4 of the trimmed version part form the number: "2.345" gives
// 2*1000 + 3*100 + 4*10 + 5 = 2345. The "VER." prefix is optional and matched in any letter case.
// Fewer than five characters, or a non-digit at any of those positions (a sign, a hex letter),
// gives -1.
TEST(Version, ConvVersion) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"VER. 1.020", 1020},
        {"1.010", 1010},
        {"ver. 0.000", 0},
        {"VER. 1.020 beta", 1020}, // characters 1, 3, 4, 5 of "1.020 beta"
        {"VER.   2.345  ", 2345},  // the version part is trimmed
        {"VER. 1.02", -1},         // shorter than five characters
        {"1.0", -1},
        {"", -1},
        {"VER.", -1},
        {"VER. x.abc", -1},
        {"VER. -.123", -1},   // a sign is no version
        {"VER. $.ABC", -1},   // nor a hex number
        {"VER. 9_999", 9999}, // the second character is not looked at
    };
    for (const Case& c : cases) EXPECT_EQ(Conv_Version(c.text), c.value) << c.text;
}

// The answer is trimmed first and is newer only when its version is above 1.010, which these cases
// show is the program's own version: 1.010 is not newer and 1.011 is. An answer that parses to -1
// or 0 is never newer, and a bare "1.011" without prefix still counts.
TEST(Version, CheckVersionAgainstProgramVersion) {
    struct Case {
        const char* answer;
        bool newer;
    };
    const Case cases[] = {
        {"VER. 1.011", true},
        {"VER. 1.020", true},
        {"VER. 2.000\r\n", true}, // surrounding line breaks are trimmed
        {"  VER. 1.011  ", true},
        {"VER. 1.010", false}, // the same version
        {"VER. 1.009", false},
        {"VER. 0.000", false}, // the service knows no version
        {"ver. 0.000", false},
        {"", false}, // a failed request
        {"   ", false},
        {"VER. 1.0", false}, // too short
        {"<html>Not Found</html>", false},
        {"1.011", true}, // no blank: the whole answer is the version
    };
    for (const Case& c : cases) EXPECT_EQ(Check_Version(c.answer), c.newer) << '"' << c.answer << '"';
}

// The options dialog says "No Update Available" only when the service said
// so; a check that reached no service says that instead.
TEST(Version, FindingTellsANoAnswerFromNoNewerVersion) {
    // versionFinding is stricter than Check_Version: a bare "1.011" is NoService here, so a
    // finding needs the "VER. " form. A version of 0.000 counts as Current, not NoService.
    // noServiceText gives the timeout in seconds when the first argument is true, otherwise the
    // error text, and without an error text a hint about the service address.
    struct Case {
        const char* answer;
        VersionFinding finding;
    };
    const Case cases[] = {
        {"VER. 1.011", VersionFinding::Newer},
        {"VER. 1.010\r\n", VersionFinding::Current},
        {"ver. 0.000", VersionFinding::Current}, // the service knows no version
        {"", VersionFinding::NoService},         // a failed request
        {"<html>Login to the guest network</html>", VersionFinding::NoService},
        {"VER. 1.0", VersionFinding::NoService},
        {"1.011", VersionFinding::NoService},
    };
    for (const Case& c : cases) EXPECT_EQ(versionFinding(c.answer), c.finding) << '"' << c.answer << '"';
    EXPECT_EQ(noServiceText(true, 10, ""), "No answer from the version service within 10 s");
    EXPECT_EQ(noServiceText(false, 10, "Connection refused"),
              "The version service could not be reached: Connection refused");
    EXPECT_EQ(noServiceText(false, 10, ""),
              "The answer did not come from the version service (no \"VER. \" and a version): is its address right?");
}

// The address is trimmed and one trailing slash is dropped before the fixed path is appended. The
// scheme must be http or https in any letter case and followed by a host. An empty host, user
// info, a path or a query all give an empty optional, as does any other scheme or none at all.
TEST(Version, RequestUrl) {
    const std::string path = "/home/download/GetversionSW.asp?nomesw=RM48260";
    EXPECT_EQ(versionRequestUrl(kMakerSite), std::string(kMakerSite) + path);
    EXPECT_EQ(versionRequestUrl("http://127.0.0.1:8080/"), "http://127.0.0.1:8080" + path);
    EXPECT_EQ(versionRequestUrl(" HTTPS://example.test "), "HTTPS://example.test" + path);
    for (const char* refused : {"", "ftp://host", "file:///etc/passwd", "host.test", "http://", "https:///x",
                                "http://user@host", "http://host/path", "http://host?x=1"})
        EXPECT_FALSE(versionRequestUrl(refused).has_value()) << refused;
}

// Offered are regular files, or links to them, with the extension exactly ".lng" in lower case,
// not starting with a dot, writable by mode bits and readable. They are sorted ignoring case, so
// "italiano" falls between "English" and "Link". Upper.LNG, the folder, the read-only and
// unreadable files and the dangling link are all left out.
TEST(LanguageFiles, OfferedFilesAndOrder) {
    TempDir dir;
    for (const char* name : {"italiano.lng", "English.lng", "Deutsch.lng", ".Hidden.lng", "notes.txt", "Upper.LNG"})
        writeFile(dir / name, "STR0 = x\n");
    fs::create_directories(dir / "Folder.lng");
    writeFile(dir / "ReadOnly.lng", "STR0 = x\n");
    fs::permissions(dir / "ReadOnly.lng", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    writeFile(dir / "Unreadable.lng", "STR0 = x\n");
    fs::permissions(dir / "Unreadable.lng", fs::perms::owner_read, fs::perm_options::remove);
    fs::create_symlink(dir / "Deutsch.lng", dir / "Link.lng");
    fs::create_symlink(dir / "missing.lng", dir / "Dangling.lng");

    // Judged by the mode bits: the same list for root, who could write the
    // read-only file anyway.
    const std::vector<std::string> expected = {"Deutsch.lng", "English.lng", "italiano.lng", "Link.lng"};
    EXPECT_EQ(Create_Lang_List(ResourceFolders(dir.path())), expected);
    EXPECT_TRUE(Create_Lang_List(ResourceFolders(dir / "missing")).empty());
}

// flagPicture tries <language>.bmp, then <language>.png, then DefaultFlag.bmp, then
// DefaultFlag.png, skipping folders, and gives nothing if none exists. defaultFlagToCreate names
// DefaultFlag.png only when the folder exists and holds neither DefaultFlag.png nor
// DefaultFlag.bmp.
TEST(LanguageFiles, FlagPictures) {
    TempDir dir;
    EXPECT_FALSE(flagPicture(ResourceFolders(dir.path()), "Italiano").has_value());
    EXPECT_EQ(defaultFlagToCreate(dir.path()), dir / "DefaultFlag.png");

    writeFile(dir / "DefaultFlag.png", "png");
    EXPECT_EQ(flagPicture(ResourceFolders(dir.path()), "Italiano"), dir / "DefaultFlag.png");
    EXPECT_FALSE(defaultFlagToCreate(dir.path()).has_value());
    writeFile(dir / "DefaultFlag.bmp", "bmp");
    EXPECT_EQ(flagPicture(ResourceFolders(dir.path()), "Italiano"), dir / "DefaultFlag.bmp");
    writeFile(dir / "Italiano.png", "png");
    EXPECT_EQ(flagPicture(ResourceFolders(dir.path()), "Italiano"), dir / "Italiano.png");
    writeFile(dir / "Italiano.bmp", "bmp");
    EXPECT_EQ(flagPicture(ResourceFolders(dir.path()), "Italiano"), dir / "Italiano.bmp");
    fs::create_directories(dir / "Deutsch.bmp"); // a folder is no picture
    EXPECT_EQ(flagPicture(ResourceFolders(dir.path()), "Deutsch"), dir / "DefaultFlag.bmp");

    // A user's own DefaultFlag.bmp alone also keeps ours away.
    TempDir user;
    writeFile(user / "DefaultFlag.bmp", "bmp");
    EXPECT_FALSE(defaultFlagToCreate(user.path()).has_value());
    EXPECT_FALSE(defaultFlagToCreate(user / "missing").has_value());
}

namespace {
// The names L10.lng, L11.lng and so on share one length, so their sorted order is their numeric
// order.
std::vector<std::string> languageFiles(int count) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) files.push_back("L" + std::to_string(10 + i) + ".lng");
    return files;
}
} // namespace

// A page holds six entries and pages is the number of files divided by six, rounded up. With 13
// files that gives 3 pages, and page 3 holds 13 - 12 = 1 entry starting at the thirteenth file,
// L22. Entry names drop ".lng". prev is shown from page 2 on and next before the last page; no
// files give 0 pages and no entries.
TEST(LanguagePages, PageArithmetic) {
    struct Case {
        int files, page;
        int pages, slots;
        bool prev, next;
        const char* firstName;
    };
    const Case cases[] = {
        {0, 1, 0, 0, false, false, ""},    {6, 1, 1, 6, false, false, "L10"}, {7, 1, 2, 6, false, true, "L10"},
        {7, 2, 2, 1, true, false, "L16"},  {13, 1, 3, 6, false, true, "L10"}, {13, 2, 3, 6, true, true, "L16"},
        {13, 3, 3, 1, true, false, "L22"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const LanguagePage p = languagePage(languageFiles(c.files), c.page, ResourceFolders(dir.path()));
        SCOPED_TRACE(std::to_string(c.files) + " files, page " + std::to_string(c.page));
        EXPECT_EQ(p.page, c.page);
        EXPECT_EQ(p.pages, c.pages);
        EXPECT_EQ(int(p.entries.size()), c.slots);
        EXPECT_EQ(p.prevVisible, c.prev);
        EXPECT_EQ(p.nextVisible, c.next);
        if (!p.entries.empty()) {
            EXPECT_EQ(p.entries[0].name, c.firstName);
        }
    }
}

// open copies the language and flags from the settings and starts on page 1. The built-in English
// plus the 7 files make 8 entries, so page 1 shows English and L10 to L14, and page 2 shows L15
// and L16. Paging stops at both ends instead of wrapping, and a slot outside the page gives
// nothing.
TEST(SoftOptionsEditor, PagingChoosingAndStoring) {
    TempDir dir;
    for (const std::string& f : languageFiles(7)) writeFile(dir / f, "STR0 = x\n");
    Settings s;
    s.Language = "English";
    s.enable_internet = true;
    s.Double_Click_Auto_Size = true;
    SoftOptionsEditor e;
    e.open(s, ResourceFolders(dir.path()));
    EXPECT_EQ(e.Language_In_Use, "English");
    EXPECT_EQ(e.Show_Page, 1);
    EXPECT_TRUE(e.internet);
    EXPECT_FALSE(e.update);
    EXPECT_TRUE(e.doubleClickAutoSize);

    // The built-in English comes first, without a file of its own.
    EXPECT_EQ(e.slotLanguage(0), "English");
    EXPECT_EQ(e.slotLanguage(5), "L14");
    e.previousPage();
    EXPECT_EQ(e.Show_Page, 1);
    e.nextPage();
    EXPECT_EQ(e.Show_Page, 2);
    e.nextPage();
    EXPECT_EQ(e.Show_Page, 2);
    EXPECT_EQ(e.slotLanguage(1), "L16");
    EXPECT_FALSE(e.slotLanguage(2).has_value());
    EXPECT_FALSE(e.slotLanguage(-1).has_value());
    EXPECT_EQ(e.switchQuestion("L16"), "Do you want to change the Language from English to L16?");

    // The dialog's values, including a disabled but ticked update box.
    e.Language_In_Use = "L16";
    e.internet = false;
    e.update = true;
    e.jumpFieldTables = true;
    Settings stored = s;
    e.store(stored);
    EXPECT_EQ(stored.Language, "L16");
    EXPECT_FALSE(stored.enable_internet);
    EXPECT_TRUE(stored.enable_update);
    EXPECT_TRUE(stored.enable_jump_field_tables);
    EXPECT_TRUE(stored.Double_Click_Auto_Size);
    EXPECT_FALSE(updateTimerEnabled(stored));
    EXPECT_EQ(stored.Last_IP_Address, s.Last_IP_Address);
}

// English.lng is added in its sorted place when no such file exists and is never listed twice.
// languageToRestore returns the language from the settings only after the dialog switched away
// from it, so Cancel can undo a switch that was already applied.
TEST(SoftOptionsEditor, EnglishIsAlwaysOfferedAndCancelRestoresTheLanguage) {
    TempDir dir;
    writeFile(dir / "Deutsch.lng", "STR0 = x\n");
    writeFile(dir / "Italiano.lng", "STR0 = x\n");
    Settings s;
    s.Language = "Italiano";
    SoftOptionsEditor e;
    e.open(s, ResourceFolders(dir.path()));
    EXPECT_EQ(e.SL_Languages, (std::vector<std::string>{"Deutsch.lng", "English.lng", "Italiano.lng"}));
    EXPECT_FALSE(e.languageToRestore(s).has_value());
    e.Language_In_Use = "English"; // chosen in the dialog, then Cancel
    EXPECT_EQ(e.languageToRestore(s), "Italiano");

    // A file of its own is listed once; no file at all still offers English.
    writeFile(dir / "English.lng", "STR0 = x\n");
    e.open(s, ResourceFolders(dir.path()));
    EXPECT_EQ(e.SL_Languages, (std::vector<std::string>{"Deutsch.lng", "English.lng", "Italiano.lng"}));
    TempDir empty;
    e.open(s, ResourceFolders(empty.path()));
    EXPECT_EQ(e.SL_Languages, std::vector<std::string>{"English.lng"});
}

// The update box is enabled by internet alone, and the check button only when both internet and
// update are set.
TEST(SoftOptionsEditor, ConnectionEnablingRule) {
    struct Case {
        bool internet, update;
        bool updateEnabled, checkEnabled;
    };
    const Case cases[] = {
        {false, false, false, false},
        {false, true, false, false}, // the tick stays, the box is disabled
        {true, false, true, false},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        const ConnectionEnabling e = Update_CheckBox(c.internet, c.update);
        EXPECT_EQ(e.updateEnabled, c.updateEnabled) << c.internet << c.update;
        EXPECT_EQ(e.checkEnabled, c.checkEnabled) << c.internet << c.update;
    }
}
