#include "app/Projects.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

using namespace tessivor::app;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

TEST(CreateProject, MakesAFolderWithAnEmptyBin) {
    TempDir dir;
    EXPECT_EQ(createProject(dir.path(), "Plant 1"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "Plant 1" / "bin"));
    EXPECT_TRUE(fs::is_empty(dir / "Plant 1" / "bin"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Plant 1"), fs::directory_iterator()), 1);
    EXPECT_EQ(createProject(dir.path(), "Plant 1"), kMsgNameExists);
}

TEST(CreateProject, RefusedNamesCreateNothing) {
    struct Case {
        std::string name;
        int message;
    };
    const Case cases[] = {
        {"", kMsgNameEmpty},
        {".", kMsgNameInvalid},
        {"..", kMsgNameInvalid},
        {"a/b", kMsgNameInvalid},
        {"../escape", kMsgNameInvalid},
        {"/abs", kMsgNameInvalid},
        {"a\\b", kMsgNameInvalid},
        {std::string("a\0b", 3), kMsgNameInvalid},
        {std::string(300, 'x'), kMsgNameInvalid}, // longer than a folder name may be
    };
    for (const Case& c : cases) {
        TempDir root;
        fs::create_directories(root / "PROJECTS");
        EXPECT_EQ(createProject(root / "PROJECTS", c.name), c.message) << c.name;
        EXPECT_TRUE(fs::is_empty(root / "PROJECTS")) << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1) << c.name;
    }
}

TEST(ProjectList, SortedWithoutCaseAndWithoutHiddenFolders) {
    TempDir dir;
    for (const char* name : {"beta", "Alpha", ".hidden", "gamma", "ALPHA2"}) fs::create_directories(dir / name);
    tessivor::test::writeFile(dir / "afile.txt", "x");
    const std::vector<std::string> expected = {"Alpha", "ALPHA2", "beta", "gamma"};
    EXPECT_EQ(Load_Existing_Configuration(dir.path()), expected);
    EXPECT_TRUE(Load_Existing_Configuration(dir / "missing").empty());
}

TEST(OpenDialog, PreselectsTheActiveProject) {
    const std::vector<std::string> list = {"Alpha", "Plant", "Zeta"};
    EXPECT_EQ(Search_Open_Conf(list, "PLANT"), 1);
    EXPECT_EQ(Search_Open_Conf(list, "none"), -1);

    struct Case {
        std::vector<std::string> list;
        std::string active, previous;
        int index;
        std::string nameConf;
    };
    const Case cases[] = {
        {list, "plant", "", 1, "Plant"},                       // letter case differs on disk
        {{"Plant A", "plant a"}, "plant a", "", 1, "plant a"}, // the exact name wins
        {{"plant a", "Plant A"}, "Plant A", "", 1, "Plant A"},
        {list, "", "", 0, "Alpha"}, // no project: the first one
        {list, "Gone", "Zeta", 0, "Alpha"},
        {{}, "", "Earlier", -1, "Earlier"}, // empty list keeps the earlier choice
        {{}, "", "", -1, ""},
    };
    for (const Case& c : cases) {
        const OpenSelection s = openDialogSelection(c.list, c.active, c.previous);
        EXPECT_EQ(s.index, c.index);
        EXPECT_EQ(s.Name_Conf, c.nameConf);
    }
}

TEST(CreateProject, TypedNameLosesSurroundingBlanks) {
    const std::pair<std::string, std::string> cases[] = {
        {"  Plant  ", "Plant"}, {"\tPlant B\r\n", "Plant B"}, {"Plant  B", "Plant  B"}, {"   ", ""}, {"", ""}};
    for (const auto& [typed, name] : cases) EXPECT_EQ(projectNameFromInput(typed), name) << typed;
    TempDir dir;
    EXPECT_EQ(createProject(dir.path(), projectNameFromInput("   ")), kMsgNameEmpty);
}
