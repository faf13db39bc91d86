// Each editor class, opened, changed and confirmed with OK, writes the very
// bytes that `tessivor-cli resave` writes for a file holding the same
// change: the windows and the command line cannot disagree.
#include "RunProgram.hpp"
#include "ScriptedDialogs.hpp"
#include "TempDir.hpp"

#include "bacnet/AccessEditor.hpp"
#include "common/ProjectFiles.hpp"
#include "mqtt/TopicEditor.hpp"
#include "params/ParGenEditor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace tessivor;
using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::ScriptedDialogs;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

const fs::path kDemo = fs::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";

// The demo project's three files, each as a hand-written file would start
// (a declaration and a line break in front of the root).
void copyDemo(const TempDir& dir) {
    for (const char* name : {kParGenFileName, kTopicFileName, kAccessFileName})
        writeFile(dir / name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + readFile(kDemo / name));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Cycle {
    const char* name;
    const char* file;
    // The change made in the editor, from opening to OK; returns whether OK saved.
    std::function<bool(const ProjectFiles&)> editor;
    // The same change made in the file's text.
    std::string from, to;
};

TEST(EditorCycle, OkWritesWhatResaveWrites) {
    const Cycle cycles[] = {
        {"parameters", kParGenFileName,
         [](const ProjectFiles& files) {
             params::ParGenEditor e;
             EXPECT_EQ(e.show(files.parGen()).status, LoadStatus::Loaded);
             e.values.setText("E_MQTT_Client_ID", "plant-7");
             ScriptedDialogs dialogs;
             return e.ok(files.parGen(), dialogs).saved;
         },
         "<MQTT_Client_ID>tessivor-demo-01</MQTT_Client_ID>", "<MQTT_Client_ID>plant-7</MQTT_Client_ID>"},
        {"topics", kTopicFileName,
         [](const ProjectFiles& files) {
             mqtt::TopicEditor e;
             EXPECT_EQ(e.show(files.topics()).status, LoadStatus::Loaded);
             e.tables.publish.set(1, mqtt::attr::Mnemonic, "Supply air, AHU 1");
             ScriptedDialogs dialogs;
             return e.ok(files.topics(), dialogs).saved;
         },
         "Mnemonic=\"Supply air temperature\"", "Mnemonic=\"Supply air, AHU 1\""},
        {"access rules", kAccessFileName,
         [](const ProjectFiles& files) {
             bacnet::AccessEditor e;
             ScriptedDialogs dialogs;
             EXPECT_EQ(e.show(files.access(), files.parGen(), dialogs).status, LoadStatus::Loaded);
             e.tables.read().set(1, bacnet::readcol::Instance, "7");
             return e.ok(files.access(), dialogs).saved;
         },
         "Instance=\"1\"", "Instance=\"7\""},
    };
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(c.name);
        TempDir viaEditor, viaResave;
        copyDemo(viaEditor);
        copyDemo(viaResave);
        const std::string original = readFile(viaEditor / c.file);

        ASSERT_TRUE(c.editor(ProjectFiles(viaEditor.path())));
        writeFile(viaResave / c.file, replaced(original, c.from, c.to));
        const auto r = runProgram("tessivor-cli", {"resave", viaResave.path().string()});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

        const std::string bytes = readFile(viaEditor / c.file);
        EXPECT_EQ(bytes, readFile(viaResave / c.file));
        EXPECT_NE(bytes.find(c.to), std::string::npos);
        EXPECT_EQ(bytes.find("<?xml"), std::string::npos) << "written in the editor's own form";
    }
}

} // namespace
