/*
 * Exercises the XML file helpers through a temporary directory: saving and loading round trips,
 * the childText and rootElement lookups, xmlToString, and the Error each of them throws. Each test
 * either builds a document in memory or writes raw text to disk, runs it through the helpers, and
 * then checks the values read back or the error message. A message must name the file, and also
 * the line, path or character at fault. A write refused for a character XML 1.0 cannot hold must
 * leave the directory empty, and loading a FIFO must end in an Error that names it.
 */
#include "common/Xml.hpp"
#include "common/Error.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessivor;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

TEST(XmlFiles, BlankOnlyTextSurvivesAndIndentationIsIgnored) {
    TempDir dir;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Par_Gen");
    // The value is only blanks, so the round trip shows that whitespace-only text is kept, unlike
    // the indentation in b.xml below.
    root.append_child("WiFi_PWD").text().set("  ");
    root.append_child("Other").text().set("x");
    saveXmlFile(doc, dir / "a.xml");

    pugi::xml_document back;
    loadXmlFile(back, dir / "a.xml");
    // childText returns the text as an optional string, and here it must be exactly the two
    // blanks.
    EXPECT_EQ(childText(rootElement(back), "WiFi_PWD"), std::optional<std::string>("  "));

    // Indentation between elements is layout, not text.
    writeFile(dir / "b.xml", "<?xml version=\"1.0\"?>\n<!-- c -->\n<R>\n  <A>1</A>\n  <B/>\n</R>\n");
    loadXmlFile(back, dir / "b.xml");
    // The XML declaration and the comment come before R, so rootElement must step past both to
    // reach the first element.
    const pugi::xml_node r = rootElement(back);
    EXPECT_STREQ(r.name(), "R");
    EXPECT_EQ(childText(r, "A"), std::optional<std::string>("1"));
    // An empty element gives an empty string, while a child that does not exist gives nullopt, as
    // the next check shows.
    EXPECT_EQ(childText(r, "B"), std::optional<std::string>(""));
    EXPECT_EQ(childText(r, "C"), std::nullopt);
    // Exactly two children means that the indentation between elements did not become text nodes.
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
    // A file that does not exist raises the same Error type as a malformed one.
    EXPECT_THROW(loadXmlFile(doc, dir / "missing.xml"), Error);
}

// Only well-formed XML is written: a character XML 1.0 does not allow is
// refused, naming where it stands and what it is, and no file is written.
TEST(XmlFiles, CharactersXmlCannotHoldAreNeverWritten) {
    // The lambdas capture nothing, so they convert to this plain function pointer; messageParts
    // lists substrings that the error text must contain.
    struct Case {
        const char* name;
        void (*fill)(pugi::xml_node root);
        std::vector<std::string> messageParts;
    };
    const Case cases[] = {
        {"control character in an attribute",
         [](pugi::xml_node r) {
             // The first row is valid, so the bad value sits in the second row, and the message
             // must locate it as row[2] in its path.
             r.append_child("BACnet_Read").append_child("row").append_attribute("Mnemonic").set_value("ok");
             r.child("BACnet_Read").append_child("row").append_attribute("Mnemonic").set_value("a\x01z");
         },
         {"\"Mnemonic\"", "/R/BACnet_Read/row[2]", "U+0001"}},
        {"invalid UTF-8 in a text",
         [](pugi::xml_node r) { r.append_child("MQTT_Client_ID").text().set("caf\xFF"); },
         {"text", "/R/MQTT_Client_ID", "0xFF"}},
        {"escape character in a comment",
         [](pugi::xml_node r) { r.append_child(pugi::node_comment).set_value("\x1B"); },
         {"comment", "U+001B"}},
        {"U+FFFE", [](pugi::xml_node r) { r.append_attribute("A").set_value("\xEF\xBF\xBE"); }, {"U+FFFE"}},
        {"lone surrogate", [](pugi::xml_node r) { r.append_child("T").text().set("\xED\xA0\x80"); }, {"0xED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        pugi::xml_document doc;
        c.fill(doc.append_child("R"));
        try {
            saveXmlFile(doc, dir / "a.xml");
            ADD_FAILURE() << "written";
        } catch (const Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("a.xml"), std::string::npos) << what;
            for (const std::string& part : c.messageParts) EXPECT_NE(what.find(part), std::string::npos) << what;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "a.xml"));
        // is_empty also rules out any partial or temporary file left behind, which the exists
        // check alone would miss.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        try {
            (void)xmlToString(doc);
            ADD_FAILURE() << "serialised";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("\"R\""), std::string::npos) << e.what();
        }
    }
    // Tab, line feed, carriage return and every other allowed character are written.
    pugi::xml_document doc;
    // Tab, line feed and carriage return are allowed, but inside an attribute they are expected as
    // numeric character references, because XML attribute normalisation would turn literal ones
    // into spaces on reading.
    doc.append_child("R").append_attribute("A").set_value("\t\n\r \xC3\xA9\xEF\xBF\xBD\xF0\x9F\x98\x80");
    EXPECT_EQ(xmlToString(doc), "<R A=\"&#09;&#10;&#13; \xC3\xA9\xEF\xBF\xBD\xF0\x9F\x98\x80\"/>");
}

TEST(XmlFiles, FifoIsRefusedAtOnce) {
    TempDir dir;
    // The named pipe is created with owner read and write permissions; the load is expected to
    // throw, naming the file and FIFO.
    ASSERT_EQ(::mkfifo((dir / "Tessivor.xml").c_str(), 0600), 0);
    pugi::xml_document doc;
    try {
        loadXmlFile(doc, dir / "Tessivor.xml");
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Tessivor.xml"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("FIFO"), std::string::npos) << e.what();
    }
}
