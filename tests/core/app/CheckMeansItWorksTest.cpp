// What a passing check promises, tried on random single-value edits of a
// valid project: whenever the whole-project check finds no error, (a) the
// image builds, (b) it carries the same values as the image built after
// the editors have saved the files, and (c) every text and number element
// of the parameters that has a field of its own, and is shown, reaches
// that field unchanged.
#include "DemoCopy.hpp"
#include "ScriptedDialogs.hpp"
#include "TempDir.hpp"

#include "app/ProjectCheck.hpp"
#include "bacnet/AccessEditor.hpp"
#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "image/ImageReader.hpp"
#include "image/USaveBincc.hpp"
#include "mqtt/TopicEditor.hpp"
#include "params/ParGenEditor.hpp"
#include "params/ParGenImage.hpp"
#include "params/ParGenLayout.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace tessivor;
using tessivor::test::ScriptedDialogs;
using tessivor::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Spellings that have been read two ways, and plain values.
const std::vector<std::string> kValues = {"",
                                          " ",
                                          "0",
                                          "1",
                                          "01",
                                          "-1",
                                          "2",
                                          "3",
                                          "7",
                                          "8",
                                          "16",
                                          "60",
                                          "127",
                                          "255",
                                          "256",
                                          "300",
                                          "1000",
                                          "1439",
                                          "1440",
                                          "10000",
                                          "47808",
                                          "65535",
                                          "65536",
                                          "70000",
                                          "4194303",
                                          "4194304",
                                          "2147483647",
                                          "2147483648",
                                          "1e3",
                                          "abc",
                                          " 1",
                                          "1 ",
                                          "+5",
                                          "Y",
                                          "N",
                                          " Y",
                                          "y",
                                          "n",
                                          "x",
                                          "Float",
                                          "int ",
                                          "String",
                                          "Base64",
                                          "SInt",
                                          "Hex",
                                          "M2",
                                          "M9",
                                          "6",
                                          "12, 7",
                                          "192.168.1.5:47808",
                                          "Analog Value",
                                          "binary input",
                                          "200",
                                          "Units (117)",
                                          "present value (85)",
                                          "600",
                                          "70000",
                                          "Real",
                                          "Enumerated",
                                          "Boolean",
                                          "$VALUE$",
                                          "$VALUE",
                                          "@x16.8@",
                                          "a/+/b",
                                          "a/#",
                                          "plant/x",
                                          "SIM 2",
                                          "sim 2",
                                          "PAP or chap",
                                          "None",
                                          "\xCE\xA9",
                                          "caf\xC3\xA9",
                                          std::string(16, 'n'),
                                          std::string(33, 's'),
                                          "192",
                                          "168",
                                          "10",
                                          "24"};

// One random single-value edit of the project's files.
class Editor {
public:
    // mt19937 is deterministic, so the same seed gives the same edits with the same standard
    // library.
    explicit Editor(unsigned seed) : random_(seed) {}

    // Returns what was edited, for failure messages.
    std::string edit(const ProjectFiles& files) {
        // pick(4) gives 0 to 3. Values 0 and 1 edit the parameters, so half of all edits go there,
        // while 2 edits the topics and 3 the access rows.
        const int which = pick(4);
        if (which <= 1) return editParGen(files.parGen());
        return editRows(which == 2 ? files.topics() : files.access());
    }

private:
    // Draws uniformly from 0 to n − 1 using a new distribution each time.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::string value() {
        // One value in five is a random integer from −5 to 70000. The rest are drawn from kValues,
        // where an entry listed twice, such as "70000", comes up twice as often.
        if (pick(5) == 0) return std::to_string(std::uniform_int_distribution<int>(-5, 70000)(random_));
        return kValues[static_cast<std::size_t>(pick(static_cast<int>(kValues.size())))];
    }

    // Picks one top-level element of the parameters file. One time in eight it removes the
    // element; otherwise it replaces the element's text. The description reads like `Name = "255"`
    // or `Name removed`.
    std::string editParGen(const fs::path& file) {
        pugi::xml_document doc;
        loadXmlFile(doc, file);
        pugi::xml_node root = rootElement(doc);
        std::vector<pugi::xml_node> elements;
        for (pugi::xml_node n : root.children()) elements.push_back(n);
        // Each element of the root is equally likely to be picked.
        pugi::xml_node n = elements[static_cast<std::size_t>(pick(static_cast<int>(elements.size())))];
        std::string what = n.name();
        if (pick(8) == 0) {
            root.remove_child(n);
            what += " removed";
        } else {
            const std::string v = value();
            n.text().set(v.c_str());
            what += " = \"" + v + "\"";
        }
        saveXmlFile(doc, file);
        return what;
    }

    // Gathers every attribute of every row of every list under the root. Each is labelled with its
    // list's name and the row's place in that list, counted from 1. One is picked uniformly, so
    // lists with more rows or attributes are edited more often.
    std::string editRows(const fs::path& file) {
        pugi::xml_document doc;
        loadXmlFile(doc, file);
        std::vector<std::pair<std::string, pugi::xml_attribute>> attributes;
        for (pugi::xml_node list : rootElement(doc).children()) {
            int row = 0;
            for (pugi::xml_node r : list.children("row")) {
                ++row;
                for (pugi::xml_attribute a : r.attributes())
                    attributes.emplace_back(std::string(list.name()) + " row " + std::to_string(row), a);
            }
        }
        const auto& [where, a] = attributes[static_cast<std::size_t>(pick(static_cast<int>(attributes.size())))];
        const std::string v = value();
        const std::string what = where + " " + a.name() + " = \"" + v + "\"";
        // a is a const reference from the structured binding. Copying it into a pugi handle makes
        // set_value callable, and the copy still points at the same attribute in doc.
        pugi::xml_attribute(a).set_value(v.c_str());
        saveXmlFile(doc, file);
        return what;
    }

    std::mt19937 random_;
};

// The image of a project folder, built in memory and read back.
image::DecodedImage imageOf(const fs::path& dir) {
    // Both banks are built in memory and decoded together. Build_Image may throw, which the test
    // checks with ASSERT_NO_THROW.
    image::ImageCompiler compiler(dir);
    compiler.Build_Image();
    return image::decodeImage(compiler.bank1(), compiler.bank2());
}

// What each editor's OK writes, a user answering Yes to "Save anyway?".
void saveWithTheEditors(const ProjectFiles& files) {
    // Every "Save anyway?" question is answered Yes. Each editor loads its file and must report
    // that OK saved it. The access editor is also given the parameters file.
    ScriptedDialogs yes;
    params::ParGenEditor parameters;
    parameters.show(files.parGen());
    ASSERT_TRUE(parameters.ok(files.parGen(), yes).saved);
    mqtt::TopicEditor topics;
    topics.show(files.topics());
    ASSERT_TRUE(topics.ok(files.topics(), yes).saved);
    bacnet::AccessEditor access;
    access.show(files.access(), files.parGen(), yes);
    ASSERT_TRUE(access.ok(files.access(), yes).saved);
}

// (c): the elements with a field of their own that the image reads and the
// window shows, and the values their fields hold.
void expectShownValuesInTheImage(const ProjectFiles& files, const image::DecodedImage& img, const std::string& edit) {
    // Maps each field name in the decoded image to its value; later fields of the same name
    // overwrite earlier ones.
    std::map<std::string, std::string> fields;
    for (const image::ImageField& f : image::imageFields(img)) fields[f.name] = f.value;
    pugi::xml_document doc;
    loadXmlFile(doc, files.parGen());
    const params::ParGenTexts texts = params::ParGenTexts::fromXml(rootElement(doc));
    std::vector<params::ImageRead> reads;
    // Fills reads with the parameter elements that the image takes in.
    params::readParGenImage(texts, &reads);
    const params::ParGenValues shown = params::loadParGen(files.parGen());
    // The layout is computed from the loaded values, so only what the window would show and enable
    // is checked.
    const params::Layout layout = params::Move_GroupBoxs(shown);
    for (const params::ImageRead& read : reads) {
        const params::Element& e = params::parGenElements()[read.element];
        // Elements without a field of their own, or hidden or disabled in the layout, are skipped.
        if (e.image.field.empty() || !layout.shownAndEnabled(e.control)) continue;
        SCOPED_TRACE(edit + ": " + e.name);
        const std::string& text = shown.text(e.name);
        const auto it = fields.find(std::string(e.image.field));
        ASSERT_NE(it, fields.end()) << e.image.field;
        // Integer fields are compared by their parsed value. Text that parses to 1 must appear in
        // the image as "1", and text that does not parse fails the test.
        if (e.image.reading == params::ImageReading::Integer) {
            const std::optional<std::int32_t> n = parseInt32(text);
            ASSERT_TRUE(n) << text;
            EXPECT_EQ(std::to_string(*n), it->second);
        } else {
            // Every other field must hold the text exactly as written.
            EXPECT_EQ(text, it->second);
        }
    }
}

// A few hundred edits with a fixed seed; TESSIVOR_EDITS and TESSIVOR_SEED
// run others (a long search by hand).
int fromEnvironment(const char* name, int fallback) {
    const char* v = std::getenv(name);
    // When the variable is set, readInt is given the same fallback.
    return v ? readInt(v, fallback) : fallback;
}

} // namespace

TEST(CheckMeansItWorks, RandomSingleEditsOfAValidProject) {
    // With no variables set, the test runs 300 edits with seed 20.
    const int kEdits = fromEnvironment("TESSIVOR_EDITS", 300);
    Editor editor(static_cast<unsigned>(fromEnvironment("TESSIVOR_SEED", 20)));
    int passed = 0;
    for (int i = 0; i < kEdits; ++i) {
        // Each edit gets a fresh copy of the demo project, so exactly one edit separates each
        // tested project from the valid one.
        TempDir dir(test::memoryFolder());
        fs::copy(test::kDemoProject, dir.path(), fs::copy_options::recursive);
        const ProjectFiles files(dir.path());
        const std::string edit = editor.edit(files);
        SCOPED_TRACE(edit);
        // Only edits that pass the check are held to its promises; the rest are skipped.
        if (app::checkProject(dir.path()).hasErrors()) continue;
        ++passed;

        image::DecodedImage before;
        ASSERT_NO_THROW(before = imageOf(dir.path())); // (a)
        ASSERT_TRUE(before.valid()) << before.problems.front();

        // The editors save into a separate copy, so the files that (c) reads stay as the edit left
        // them.
        TempDir saved(test::memoryFolder());
        fs::copy(dir.path(), saved.path(), fs::copy_options::recursive);
        saveWithTheEditors(ProjectFiles(saved.path()));
        const image::DecodedImage after = imageOf(saved.path());
        // Each differing field fails once, showing "-" for a side where the field is missing.
        for (const image::FieldChange& c : image::diffImages(before, after)) // (b)
            ADD_FAILURE() << c.name << ": " << (c.before ? c.before->value : "-") << " -> "
                          << (c.after ? c.after->value : "-");

        expectShownValuesInTheImage(files, before, edit); // (c)
    }
    // The edits must reach both sides of the check.
    EXPECT_GT(passed, kEdits / 4);
    EXPECT_LT(passed, kEdits);
}
