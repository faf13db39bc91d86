/*
 * Tests creating project folders, refusing names with a stated reason, listing existing projects,
 * preselecting a project in the open dialog and trimming a typed name. createProject yields a
 * result that tests false on success; on refusal it carries a message constant in row and the text
 * in message, and must leave the disk untouched.
 */
#include "app/Projects.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

using namespace tessivor::app;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

// A new project holds nothing but an empty bin folder. Creating the same name again is refused
// with kMsgNameExists instead of reusing the folder.
TEST(CreateProject, MakesAFolderWithAnEmptyBin) {
    TempDir dir;
    EXPECT_FALSE(createProject(dir.path(), "Plant 1"));
    EXPECT_TRUE(fs::is_directory(dir / "Plant 1" / "bin"));
    EXPECT_TRUE(fs::is_empty(dir / "Plant 1" / "bin"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Plant 1"), fs::directory_iterator()), 1);
    EXPECT_EQ(createProject(dir.path(), "Plant 1").row, kMsgNameExists);
    EXPECT_EQ(createProject(dir.path(), "Plant 1").message,
              "Error! Name project is not valid because directory already exists");
}

// Each case gets a fresh root holding only an empty PROJECTS, so the checks below catch anything
// created inside PROJECTS or beside it, such as a folder "escape" from "../escape". The expected
// messages show the order of the tests: a leading dot wins over a slash ("../escape" is
// kMsgNameHidden), and a device name matches in any letter case and by the part before its first
// dot ("AUX.tar.gz").
TEST(CreateProject, RefusedNamesCreateNothing) {
    struct Case {
        std::string name;
        int message;
    };
    // Projects are copied between Linux and Windows machines: a name that a
    // Windows computer cannot hold as a folder is refused, with the reason.
    const Case cases[] = {
        {"", kMsgNameEmpty},
        {".", kMsgNameHidden},
        {"..", kMsgNameHidden},
        {".plant", kMsgNameHidden}, // hidden: never listed
        {"a/b", kMsgNameCharacter},
        {"../escape", kMsgNameHidden},
        {"/abs", kMsgNameCharacter},
        {"a\\b", kMsgNameCharacter},
        {"a:b*c?", kMsgNameCharacter},
        {"<plant>", kMsgNameCharacter},
        {"say \"hi\"", kMsgNameCharacter},
        {"a|b", kMsgNameCharacter},
        {std::string("a\0b", 3), kMsgNameControl},
        {"tab\there", kMsgNameControl},
        {"plant.", kMsgNameTrailing},
        {"plant ", kMsgNameTrailing},
        {"CON", kMsgNameDevice},
        {"con", kMsgNameDevice},
        {"Nul.txt", kMsgNameDevice},
        {"AUX.tar.gz", kMsgNameDevice},
        {"PRN", kMsgNameDevice},
        {"COM1", kMsgNameDevice},
        {"lpt9.plant", kMsgNameDevice},
        {std::string(300, 'x'), kMsgNameInvalid}, // longer than a folder name may be
    };
    for (const Case& c : cases) {
        TempDir root;
        fs::create_directories(root / "PROJECTS");
        EXPECT_EQ(createProject(root / "PROJECTS", c.name).row, c.message) << c.name;
        EXPECT_TRUE(fs::is_empty(root / "PROJECTS")) << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1) << c.name;
    }
}

// The character message puts the refused character right after "character", so "a:b" reads
// "character ::". The accepted names mark the limits of the device rule: only COM1 to COM9 and
// LPT1 to LPT9 count ("COM10", "LPT0"), the name must be exactly the device word before any dot
// ("CONSOLE", "CON-2"), an inner dot is fine, and UTF-8 letters are allowed.
TEST(CreateProject, RefusalsSayWhy) {
    TempDir dir;
    EXPECT_EQ(createProject(dir.path(), "a:b").message,
              "Error! A project name cannot hold the character :: Windows does not allow < > : \" / \\ | ? * in a "
              "folder name");
    EXPECT_EQ(createProject(dir.path(), "com3.x").message,
              "Error! \"com3.x\" is a device name on Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, also "
              "with an extension): a Windows computer could not hold this project");
    // Names close to a device name, and names Windows takes, are fine.
    for (const char* name : {"CONSOLE", "COM10", "LPT0", "Plant.1", "Anlage \xC3\xBC", "CON-2", "a.b c"})
        EXPECT_FALSE(createProject(dir.path(), name)) << name;
}

// Only folders are listed, without those starting with a dot, sorted ignoring letter case: "Alpha"
// < "ALPHA2" < "beta". A folder that does not exist gives an empty list rather than an error.
TEST(ProjectList, SortedWithoutCaseAndWithoutHiddenFolders) {
    TempDir dir;
    for (const char* name : {"beta", "Alpha", ".hidden", "gamma", "ALPHA2"}) fs::create_directories(dir / name);
    tessivor::test::writeFile(dir / "afile.txt", "x");
    const std::vector<std::string> expected = {"Alpha", "ALPHA2", "beta", "gamma"};
    EXPECT_EQ(Load_Existing_Configuration(dir.path()), expected);
    EXPECT_TRUE(Load_Existing_Configuration(dir / "missing").empty());
}

// Search_Open_Conf finds a name regardless of case and returns -1 when none matches.
// openDialogSelection prefers an exact match over a case-only match, as the two "Plant A" lists
// show in both orders. Without a match it falls back to the first entry, and on an empty list it
// gives -1 with an empty name.
TEST(OpenDialog, PreselectsTheActiveProject) {
    const std::vector<std::string> list = {"Alpha", "Plant", "Zeta"};
    EXPECT_EQ(Search_Open_Conf(list, "PLANT"), 1);
    EXPECT_EQ(Search_Open_Conf(list, "none"), -1);

    struct Case {
        std::vector<std::string> list;
        std::string active;
        int index;
        std::string nameConf;
    };
    const Case cases[] = {
        {list, "plant", 1, "Plant"},                       // letter case differs on disk
        {{"Plant A", "plant a"}, "plant a", 1, "plant a"}, // the exact name wins
        {{"plant a", "Plant A"}, "Plant A", 1, "Plant A"},
        {list, "", 0, "Alpha"}, // no project: the first one
        {list, "Gone", 0, "Alpha"},
        {{}, "Plant", -1, ""}, // an empty list chooses nothing, not an earlier choice
    };
    for (const Case& c : cases) {
        const OpenSelection s = openDialogSelection(c.list, c.active);
        EXPECT_EQ(s.index, c.index);
        EXPECT_EQ(s.Name_Conf, c.nameConf);
    }
}

// Blanks, tabs, CR and LF are cut only at both ends; inner runs of blanks stay. An all-blank input
// becomes "" and is then refused as an empty name.
TEST(CreateProject, TypedNameLosesSurroundingBlanks) {
    const std::pair<std::string, std::string> cases[] = {
        {"  Plant  ", "Plant"}, {"\tPlant B\r\n", "Plant B"}, {"Plant  B", "Plant  B"}, {"   ", ""}, {"", ""}};
    for (const auto& [typed, name] : cases) EXPECT_EQ(projectNameFromInput(typed), name) << typed;
    TempDir dir;
    EXPECT_EQ(createProject(dir.path(), projectNameFromInput("   ")).row, kMsgNameEmpty);
}
