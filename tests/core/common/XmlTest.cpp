#include "common/Error.hpp"
#include "common/Xml.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

using namespace tessivor;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

TEST(XmlFiles, BlankOnlyTextSurvivesAndIndentationIsIgnored) {
    TempDir dir;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Par_Gen");
    root.append_child("WiFi_PWD").text().set("  ");
    root.append_child("Other").text().set("x");
    saveXmlFile(doc, dir / "a.xml");

    pugi::xml_document back;
    loadXmlFile(back, dir / "a.xml");
    EXPECT_EQ(childText(rootElement(back), "WiFi_PWD"), std::optional<std::string>("  "));

    // Indentation between elements is layout, not text.
    writeFile(dir / "b.xml", "<?xml version=\"1.0\"?>\n<!-- c -->\n<R>\n  <A>1</A>\n  <B/>\n</R>\n");
    loadXmlFile(back, dir / "b.xml");
    const pugi::xml_node r = rootElement(back);
    EXPECT_STREQ(r.name(), "R");
    EXPECT_EQ(childText(r, "A"), std::optional<std::string>("1"));
    EXPECT_EQ(childText(r, "B"), std::optional<std::string>(""));
    EXPECT_EQ(childText(r, "C"), std::nullopt);
    EXPECT_EQ(std::distance(r.begin(), r.end()), 2);
}

TEST(XmlFiles, ErrorsNameTheFileAndThePlace) {
    TempDir dir;
    writeFile(dir / "bad.xml", "<R>\n<A>1</B>\n</R>");
    pugi::xml_document doc;
    try {
        loadXmlFile(doc, dir / "bad.xml");
        FAIL() << "no error";
    } catch (const Error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("bad.xml"), std::string::npos) << what;
        EXPECT_NE(what.find("line 2"), std::string::npos) << what;
    }
    EXPECT_THROW(loadXmlFile(doc, dir / "missing.xml"), Error);
}
