// An installed program (/usr/bin/tessivor with /usr/share/tessivor) keeps its
// data in the user's folder and finds the read-only resources it was
// installed with there and under share/tessivor, the user's copies first;
// a portable build keeps to its own folders.
#include "app/Settings.hpp"
#include "app/SoftOptions.hpp"
#include "lang/StringTable.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

using namespace tessivor::app;
using tessivor::ResourceFolders;
using tessivor::lang::StringTable;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

namespace {
// A prefix as a package lays it out (bin/, share/tessivor/LANGUAGE and
// MASTER) and a user's data folder with its own LANGUAGE and MASTER.
struct Installed {
    TempDir prefix, home;
    fs::path shared = prefix / "share" / "tessivor";
    ProgramFolders folders;
    Installed() {
        fs::create_directories(prefix / "bin");
        fs::create_directories(shared / "LANGUAGE");
        fs::create_directories(shared / "MASTER");
        folders = ProgramFolders::forDataDir(home.path(), installedSharedDir(prefix / "bin"));
        folders.createMissing();
    }
    fs::path installed(const char* file) const { return shared / "LANGUAGE" / file; }
    fs::path own(const char* file) const { return folders.Language_Dir / file; }
};
} // namespace

TEST(InstalledFolders, SharedFolderOnlyBesideABinFolderThatHasIt) {
    TempDir prefix;
    fs::create_directories(prefix / "bin");
    EXPECT_EQ(installedSharedDir(prefix / "bin"), fs::path()); // a build folder: no share/tessivor
    fs::create_directories(prefix / "share" / "tessivor");
    EXPECT_EQ(installedSharedDir(prefix / "bin"), prefix / "share" / "tessivor");
    EXPECT_EQ(installedSharedDir(prefix / "bin/"), prefix / "share" / "tessivor");
    fs::create_directories(prefix / "tools");
    EXPECT_EQ(installedSharedDir(prefix / "tools"), fs::path()); // not named bin
}

TEST(InstalledFolders, DataFolderChoice) {
    struct Case {
        bool installed, writable;
        const char* dataDir;
    };
    // Installed: the user's folder even for root, who may write /usr/bin.
    const Case cases[] = {{false, true, "/opt/t/bin"},
                          {false, false, "/home/u/data"},
                          {true, true, "/home/u/data"},
                          {true, false, "/home/u/data"}};
    for (const Case& c : cases)
        EXPECT_EQ(chooseDataDir("/opt/t/bin", c.writable, "/home/u/data", c.installed ? "/opt/t/share/tessivor" : ""),
                  c.dataDir)
            << "installed " << c.installed << ", writable " << c.writable;
}

TEST(InstalledFolders, PortableBuildLooksOnlyInItsOwnFolders) {
    TempDir dir;
    const ProgramFolders f = ProgramFolders::forDataDir(dir.path());
    EXPECT_EQ(f.languageFolders().folders(), std::vector<fs::path>{dir / "LANGUAGE"});
    EXPECT_EQ(f.masterDirHolding("Sim48260.sim"), dir / "MASTER");
}

TEST(InstalledFolders, FirmwareImageFromTheUserFirstThenTheInstalledOne) {
    Installed t;
    const char* image = "Sim48260.sim";
    // Nowhere: the user's folder, where the update then misses it.
    EXPECT_EQ(t.folders.masterDirHolding(image), t.folders.Master_Dir);
    writeFile(t.shared / "MASTER" / image, "installed");
    EXPECT_EQ(t.folders.masterDirHolding(image), t.shared / "MASTER");
    writeFile(t.folders.Master_Dir / image, "own");
    EXPECT_EQ(t.folders.masterDirHolding(image), t.folders.Master_Dir);
}

TEST(InstalledFolders, LanguageListJoinsBothFoldersTheUsersCopyDecides) {
    Installed t;
    for (const char* name : {"English.lng", "Italiano.lng", "Deutsch.lng"}) writeFile(t.installed(name), "STR0 = x\n");
    writeFile(t.own("Klingon.lng"), "STR0 = x\n");
    writeFile(t.own("Italiano.lng"), "STR0 = mine\n");
    // A read-only copy of the user's hides the installed language, as it
    // would hide a language of a portable build.
    writeFile(t.own("Deutsch.lng"), "STR0 = x\n");
    fs::permissions(t.own("Deutsch.lng"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    // A folder of a language's name is no copy: the installed file counts.
    writeFile(t.installed("Polski.lng"), "STR0 = x\n");
    fs::create_directories(t.own("Polski.lng"));

    const std::vector<std::string> expected = {"English.lng", "Italiano.lng", "Klingon.lng", "Polski.lng"};
    EXPECT_EQ(Create_Lang_List(t.folders.languageFolders()), expected);

    SoftOptionsEditor editor;
    editor.open(Settings{}, t.folders.languageFolders());
    EXPECT_EQ(editor.SL_Languages, expected);
    EXPECT_EQ(editor.page().entries.size(), expected.size());
}

TEST(InstalledFolders, FlagOfTheLanguageBeforeAnyDefaultFlag) {
    Installed t;
    // The program puts its neutral flag into the user's folder at start; an
    // installed flag of the language itself still wins.
    writeFile(t.own("DefaultFlag.png"), "png");
    writeFile(t.installed("Italiano.bmp"), "bmp");
    EXPECT_EQ(flagPicture(t.folders.languageFolders(), "Italiano"), t.installed("Italiano.bmp"));
    EXPECT_EQ(flagPicture(t.folders.languageFolders(), "Deutsch"), t.own("DefaultFlag.png"));
    writeFile(t.own("Italiano.bmp"), "bmp");
    EXPECT_EQ(flagPicture(t.folders.languageFolders(), "Italiano"), t.own("Italiano.bmp"));
}

TEST(InstalledFolders, LanguageFileFromTheUserFirstThenTheInstalledOne) {
    Installed t;
    StringTable table;
    writeFile(t.installed("Italiano.lng"), "STR15 = Nuova\nSTR16 = Apri\n");
    std::string language = "Italiano";
    table.loadTexts(t.folders.languageFolders(), language);
    EXPECT_EQ(language, "Italiano");
    EXPECT_EQ(table.text(15), "Nuova");

    writeFile(t.own("Italiano.lng"), "STR15 = Mia\n");
    table.loadTexts(t.folders.languageFolders(), language);
    EXPECT_EQ(table.text(15), "Mia");
    EXPECT_EQ(table.text(16), "Open Configuration"); // one file only: the user's

    // A language found nowhere falls back to the installed English.lng.
    writeFile(t.installed("English.lng"), "STR16 = Open it\n");
    language = "Deutsch";
    table.loadTexts(t.folders.languageFolders(), language);
    EXPECT_EQ(language, "English");
    EXPECT_EQ(table.text(16), "Open it");
}

TEST(InstalledFolders, ResourceLookupTakesOnlyFiles) {
    TempDir a, b;
    fs::create_directories(a / "x.lng"); // a folder of that name is no file
    writeFile(b / "x.lng", "");
    const ResourceFolders both(std::vector<fs::path>{fs::path(), a.path(), a / "missing", b.path()});
    EXPECT_EQ(both.find("x.lng"), b / "x.lng");
    EXPECT_EQ(both.find("y.lng"), std::nullopt);
}
