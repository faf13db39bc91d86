// A project file the command line cannot read is reported, by name, and
// never overwritten as if it were new. A link loop (nobody can tell whether
// the file is there) and a folder in the file's place work for root too; a
// file without read permission only for other users.
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

const std::string kEde = (fs::path(TESSIVOR_TEST_DATA) / "ede" /
                          "big-eu-official-example-2.2_proposal-header_trailing-semicolons_8obj_lf.csv")
                             .string();

std::string lineOf(const std::string& out, const std::string& file) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(file + ": ", 0) == 0) return line;
    return {};
}

enum class Kind { LinkLoop, Folder, NoPermission };

// Puts an unreadable `name` into `dir`; false when the kind cannot be made
// to fail here (root reads a file without permissions).
bool makeUnreadable(const TempDir& dir, const std::string& name, Kind kind) {
    const fs::path file = dir / name;
    switch (kind) {
    case Kind::LinkLoop: fs::create_symlink(name, file); return true;
    case Kind::Folder: fs::create_directory(file); return true;
    case Kind::NoPermission:
        if (::geteuid() == 0) return false;
        writeFile(file, "<x/>");
        fs::permissions(file, fs::perms::none);
        return true;
    }
    return false;
}

// What is at `file` now, to compare with what was there before.
std::string stateOf(const fs::path& file) {
    const fs::file_status st = fs::symlink_status(file);
    if (fs::is_symlink(st)) return "link to " + fs::read_symlink(file).string();
    if (fs::is_directory(st)) return "folder";
    return "file, permissions " + std::to_string(static_cast<int>(st.permissions()));
}

TEST(CliUnreadableFile, CheckResaveAndImportReportItAndWriteNothing) {
    for (const char* name : {"MQTT_Set_Topic.xml", "BACnet_Master_Access.xml", "ParGen.xml"}) {
        for (Kind kind : {Kind::LinkLoop, Kind::Folder, Kind::NoPermission}) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(static_cast<int>(kind)));
            TempDir dir;
            if (!makeUnreadable(dir, name, kind)) continue;
            const std::string before = stateOf(dir / name);
            for (const char* command : {"check", "resave"}) {
                const auto r = runProgram("tessivor-cli", {command, dir.path().string()});
                EXPECT_EQ(r.exitCode, 1) << command << ": " << r.out << r.err;
                const std::string line = lineOf(r.out, name);
                EXPECT_NE(line.find("\"" + (dir / name).string() + "\""), std::string::npos) << command << ": " << line;
            }
            if (std::string(name) == "BACnet_Master_Access.xml") {
                const auto r =
                    runProgram("tessivor-cli", {"import-ede", dir.path().string(), kEde, "--device", "10.0.0.5"});
                EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
                EXPECT_NE(r.err.find((dir / name).string()), std::string::npos) << r.err;
            }
            EXPECT_EQ(stateOf(dir / name), before);
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (std::string(name) + ".bak"))));
            if (kind == Kind::NoPermission) {
                fs::permissions(dir / name, fs::perms::owner_read);
                EXPECT_EQ(readFile(dir / name), "<x/>");
            }
        }
    }
}

} // namespace
