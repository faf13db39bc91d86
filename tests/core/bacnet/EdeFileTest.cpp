/*
 * Tests the EDE reader, which turns the semicolon-separated engineering export into TBACnet_Var
 * entries. Raw file bytes first pass through decodeEdeText, which yields UTF-8. parseEdeText then
 * finds where the object lines begin, splits and trims fields, drops unaccepted object types and
 * fills an EdeLoad with status, dataStart, messageRow and entries. edeLoadMessage turns a load
 * into user text, and Load_EDE_File performs the whole chain on a file on disk. The tests cover
 * header layouts, encodings, the accepted type table, real exported files and the refusal of
 * control characters.
 */
#include "bacnet/EdeFile.hpp"

#include "TempDir.hpp"
#include "common/Error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tessivor::bacnet;
using tessivor::LoadStatus;

// Eight header lines, so the first object line has index 8 counting from 0. That is the dataStart
// expected throughout: the "#mandatory" line at index 6 plus 2, or the "# keyname" column titles
// at index 7 plus 1.
const std::string kHeader =
    "#Engineering-Data-Exchange - B.I.G.-EU\n"
    "PROJECT_NAME;Test\n"
    "VERSION_OF_REFERENCEFILE;1\n"
    "TIMESTAMP_OF_LAST_CHANGE;1.1.2024\n"
    "AUTHOR_OF_LAST_CHANGE;me\n"
    "VERSION_OF_LAYOUT;2.2\n"
    "#mandatory;mandatory;mandatory;mandatory;mandatory;optional;optional;optional;optional;optional;optional;"
    "optional;optional;optional;optional;optional\n"
    "# keyname;device obj.-instance;object-name;object-type;object-instance;description;present-value-default;"
    "min-present-value;max-present-value;settable;supports COV;hi-limit;low-limit;state-text-reference;unit-code;"
    "vendor-specific-address\n";

// Exercises the field rules: whitespace around fields is trimmed, blank and whitespace-only lines
// are skipped, lowercase "y" counts as yes, and non-numeric numbers become -1. Type 8 (Device) and
// the non-numeric type "foo" are dropped. Fields after the fifteenth are kept together as the
// vendor-specific address.
const std::string kObjects =
    "Dev;10;Controller;8;10;The device;;;;N;N;;;;;A1\n"
    " Key1 ; 10 ; TEMP ; 0 ; 4123 ; Room ; 20 ; 0 ; 100 ; N ; y ; 24 ; 18 ; 7 ; 62 ; T1;128;15 ;\n"
    "\n"
    "K2;10;Damper;2;1111;Hall;;;;y\n"
    "   \t\n"
    "K3;x;Name;3;abc\n"
    "K4;10;Bad;foo;1\n"
    "K5;10;Big;48;4194303;Desc;;;;N\n";

// Collects object names in entry order, so one comparison checks both which lines survived and
// their order.
std::vector<std::string> namesOf(const EdeLoad& load) {
    std::vector<std::string> names;
    for (const TBACnet_Var& v : load.entries) names.push_back(v.objectName);
    return names;
}

TEST(EdeFile, StandardFile) {
    const EdeLoad load = parseEdeText(kHeader + kObjects);
    EXPECT_EQ(load.status, LoadStatus::Loaded);
    EXPECT_EQ(load.dataStart, 8);
    // The Device (8) and the line without an object type are dropped.
    ASSERT_EQ(namesOf(load), (std::vector<std::string>{"TEMP", "Damper", "Name", "Big"}));

    const TBACnet_Var& temp = load.entries[0];
    EXPECT_EQ(temp.keyName, "Key1");
    EXPECT_EQ(temp.deviceInstance, 10);
    EXPECT_EQ(temp.objectType, 0);
    EXPECT_EQ(temp.objectInstance, 4123);
    EXPECT_EQ(temp.description, "Room");
    EXPECT_EQ(temp.presentValueDefault, "20");
    EXPECT_EQ(temp.minPresentValue, "0");
    EXPECT_EQ(temp.maxPresentValue, "100");
    EXPECT_FALSE(temp.settable);
    EXPECT_TRUE(temp.supportsCov);
    EXPECT_EQ(temp.highLimit, "24");
    EXPECT_EQ(temp.lowLimit, "18");
    EXPECT_EQ(temp.stateTextReference, "7");
    EXPECT_EQ(temp.unitCode, "62");
    // The three extra columns stay joined with their semicolons, and the trailing " ;" is gone.
    EXPECT_EQ(temp.vendorSpecificAddress, "T1;128;15");
    EXPECT_TRUE(temp.importMark);
    EXPECT_TRUE(temp.readMark);
    // writeMark follows settable, which is "N" here, while importMark and readMark are set for
    // every entry shown.
    EXPECT_FALSE(temp.writeMark);

    // A short line: the missing fields are empty; settable "y" counts.
    const TBACnet_Var& damper = load.entries[1];
    EXPECT_TRUE(damper.settable);
    EXPECT_TRUE(damper.writeMark);
    EXPECT_FALSE(damper.supportsCov);
    EXPECT_EQ(damper.unitCode, "");
    EXPECT_EQ(damper.vendorSpecificAddress, "");

    // Numbers that are not numbers are -1.
    EXPECT_EQ(load.entries[2].deviceInstance, -1);
    EXPECT_EQ(load.entries[2].objectInstance, -1);
    // 4194303 is kMaxInstance, the largest instance, so the top of the range is not mistaken for a
    // bad number.
    EXPECT_EQ(load.entries[3].objectInstance, 4194303);
}

TEST(EdeFile, WhereTheObjectLinesBegin) {
    const std::string extra =
        "#Engineering-Data-Exchange - B.I.G.-EU\nEXTRA_HEADER;1\n" + kHeader.substr(kHeader.find('\n') + 1);
    // Dropping the first header line moves everything up by one: dataStart becomes 7.
    const std::string fewer = kHeader.substr(kHeader.find('\n') + 1); // mandatory line at 5
    // The stray "#mandatory;again" and "columns" lines have no numeric object type, so they are
    // dropped as objects. K9 is still read, giving 5 entries.
    std::string late = kHeader + kObjects + "#mandatory;again\ncolumns\nK9;1;Late;1;9\n";
    std::string titlesOnly = kHeader;
    // With "#mandatory" gone, the "# keyname" titles at index 7 alone give the same start, 8.
    titlesOnly.replace(titlesOnly.find("#mandatory"), 10, "#optional");
    std::string capital = kHeader;
    capital.replace(capital.find("#mandatory"), 10, "#Mandatory");
    // Column titles only, at index 5 with leading spaces and mixed case, give dataStart 6.
    const std::string bareTitles = "PROJECT_NAME;x\nA\nB\nC\nD\n  KeyName ;device;name;type;instance\nK;1;Bare;0;1\n";

    struct Case {
        const char* name;
        std::string text;
        int messageRow; // -1: loaded
        int dataStart;
        std::size_t entries;
    };
    const Case cases[] = {
        {"one more header line", extra + kObjects, -1, 9, 4},
        {"one header line fewer", fewer + kObjects, -1, 7, 4},
        // Line 6 wins over any later "#mandatory" line...
        {"line 6 first", late, -1, 8, 5},
        // ... otherwise the last such line counts.
        {"last mandatory line", extra + kObjects + "# mandatory\ntitles\nK9;1;Late;1;9\n", -1, 19, 1},
        {"column titles only", titlesOnly + kObjects, -1, 8, 4},
        {"search is case-sensitive, titles found", capital + kObjects, -1, 8, 4},
        {"bare keyname titles", bareTitles, -1, 6, 1},
        {"no EDE data", "a\nb\nc\nd\ne\nf\ng;1;x;0;1\n", kMsgEdeNoData, -1, 0},
        {"six lines", "a\nb\nc\nd\ne\n#mandatory\n", kMsgEdeTooShort, -1, 0},
        {"seven lines, nothing after", "a\nb\nc\nd\ne\nf\n#mandatory", -1, 8, 0},
        {"empty", "", kMsgEdeTooShort, -1, 0},
    };
    for (const Case& c : cases) {
        const EdeLoad load = parseEdeText(c.text);
        EXPECT_EQ(load.messageRow, c.messageRow) << c.name;
        EXPECT_EQ(load.status, c.messageRow < 0 ? LoadStatus::Loaded : LoadStatus::Failed) << c.name;
        EXPECT_EQ(load.dataStart, c.dataStart) << c.name;
        EXPECT_EQ(load.entries.size(), c.entries) << c.name;
    }
    // Object lines after a later mandatory line are still read as objects, not treated as a new
    // header.
    EXPECT_EQ(namesOf(parseEdeText(late)).back(), "Late");
    EXPECT_NE(edeLoadMessage(parseEdeText("a\nb\nc\nd\ne\nf\ng\n")), "");
    // Too-short and no-data failures produce different texts, and a successful load produces an
    // empty one.
    EXPECT_NE(edeLoadMessage(parseEdeText("a\n")), edeLoadMessage(parseEdeText("a\nb\nc\nd\ne\nf\ng\n")));
    EXPECT_EQ(edeLoadMessage(parseEdeText(kHeader + kObjects)), "");
}

// UTF-16 code units of a text of code points below U+0100.
std::string utf16(const std::u32string& text, bool bigEndian) {
    // The byte order mark comes first and tells the decoder the byte order. Each code point is
    // then split into a high and a low byte and written in that order.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char32_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

TEST(EdeFile, Encodings) {
    // "Größe °C" as the description of the one object.
    const std::string utf8Text = kHeader + "K;1;T;0;1;Gr\xC3\xB6\xC3\x9F"
                                           "e \xC2\xB0"
                                           "C\r\n";
    std::u32string wide;
    // Widening byte by byte is only right because kHeader is plain ASCII.
    for (std::size_t i = 0; i < kHeader.size(); ++i) wide += static_cast<char32_t>(kHeader[i]);
    wide += U"K;1;T;0;1;Gr\u00F6\u00DFe \u00B0C\r\n";
    // The same three characters as single bytes, which a decoder reads as Windows-1252 once the
    // text fails as UTF-8.
    std::string cp1252 = kHeader + "K;1;T;0;1;Gr\xF6\xDF"
                                   "e \xB0"
                                   "C\r\n";

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8", utf8Text},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8Text},
        {"UTF-16LE", utf16(wide, false)},
        {"UTF-16BE", utf16(wide, true)},
        {"Windows-1252", cp1252},
    };
    for (const Case& c : cases) {
        // Each of the five encodings must decode to identical UTF-8, so the parser sees the same
        // text whatever the file's encoding.
        const EdeLoad load = parseEdeText(decodeEdeText(c.bytes));
        ASSERT_EQ(load.entries.size(), 1u) << c.name;
        EXPECT_EQ(load.entries[0].description, "Gr\xC3\xB6\xC3\x9F"
                                               "e \xC2\xB0"
                                               "C")
            << c.name;
    }
    // Windows-1252 beyond Latin-1: 0x80 is the euro sign.
    EXPECT_EQ(decodeEdeText("5 \x80"), "5 \xE2\x82\xAC");
}

TEST(EdeFile, AcceptedObjectTypes) {
    struct Type {
        int number;
        const char* name;
        const char* dataType;
        int numByte;
    };
    const Type accepted[] = {
        {0, "Analog Input", "Real", 4},
        {1, "Analog Output", "Real", 4},
        {2, "Analog Value", "Real", 4},
        {3, "Binary Input", "Enumerated", 1},
        {4, "Binary Output", "Enumerated", 1},
        {5, "Binary Value", "Enumerated", 1},
        {13, "Multi-State Input", "Unsigned Int", 4},
        {14, "Multi-State Output", "Unsigned Int", 4},
        {19, "Multi-State Value", "Unsigned Int", 4},
        {21, "Life Safety Point", "Enumerated", 2},
        {22, "Life Safety Zone", "Enumerated", 2},
        {23, "Accumulator", "Unsigned Int", 4},
        {45, "Integer Value", "Signed Int", 4},
        {46, "Large Analog Value", "Double", 8},
        {48, "Positive Integer Value", "Unsigned Int", 4},
    };
    int count = 0;
    // Scanning -1 to 1100 and finding exactly 15 proves no number in that range is accepted beyond
    // the table below.
    for (int n = -1; n <= 1100; ++n) count += edeObjectType(n) ? 1 : 0;
    EXPECT_EQ(count, 15);
    for (const Type& t : accepted) {
        EXPECT_EQ(Get_ObjType_EDE(t.number), t.name);
        EXPECT_EQ(Get_DataType_EDE(t.number), t.dataType);
        EXPECT_EQ(Get_NumByte_EDE(t.number), t.numByte);
    }
}

// The EDE files from the field kept in tests/data/ede (see SOURCES.md
// there). The expected figures were counted from the files themselves.
TEST(EdeFile, FieldFiles) {
    struct Case {
        const char* file;
        int dataStart;
        std::size_t entries;
        int settable;
        const char* firstName;
        int firstType;
        int firstInstance;
    };
    const Case cases[] = {
        {"yabe-export_distech-ecb203_98obj_crlf.csv", 8, 89, 0, "Sonde2", 0, 1},
        {"controller-export_no-edeheader_no-mandatory_1774rows_latin1_crlf.csv", 6, 1495, 379, "BV-2097192", 5,
         2097192},
        {"big-eu-official-example-2.2_proposal-header_trailing-semicolons_8obj_lf.csv", 8, 6, 1, "RoomTemperature", 0,
         4123},
        {"siemens-export_no-edeheader_hash-prefixed-keys_mandatory-line4_202obj_utf8_lf.csv", 6, 150, 0, "Infra'AsSta",
         19, 4186111},
    };
    for (const Case& c : cases) {
        // Load_EDE_File decodes the bytes itself, as the Latin-1 file's UTF-8 umlauts show.
        const EdeLoad load = Load_EDE_File(std::filesystem::path(TESSIVOR_TEST_DATA) / "ede" / c.file);
        ASSERT_EQ(load.status, LoadStatus::Loaded) << c.file;
        EXPECT_EQ(load.dataStart, c.dataStart) << c.file;
        ASSERT_EQ(load.entries.size(), c.entries) << c.file;
        int settable = 0;
        for (const TBACnet_Var& v : load.entries) settable += v.settable ? 1 : 0;
        EXPECT_EQ(settable, c.settable) << c.file;
        EXPECT_EQ(load.entries[0].objectName, c.firstName) << c.file;
        EXPECT_EQ(load.entries[0].objectType, c.firstType) << c.file;
        EXPECT_EQ(load.entries[0].objectInstance, c.firstInstance) << c.file;
    }
}

TEST(EdeFile, FieldFileDetails) {
    const auto dir = std::filesystem::path(TESSIVOR_TEST_DATA) / "ede";
    // Latin-1 umlauts and the vendor columns after the fifteenth field.
    const EdeLoad controller =
        Load_EDE_File(dir / "controller-export_no-edeheader_no-mandatory_1774rows_latin1_crlf.csv");
    ASSERT_GE(controller.entries.size(), 5u);
    EXPECT_EQ(controller.entries[0].stateTextReference, "0");
    // Empty vendor columns survive as bare semicolons rather than being dropped.
    EXPECT_EQ(controller.entries[0].vendorSpecificAddress, "TC_OSID2_MLDCMP-40;;;;;");
    EXPECT_NE(controller.entries[4].description.find("Gr\xC3\xB6\xC3\x9F"
                                                     "e"),
              std::string::npos);

    const EdeLoad bigEu =
        Load_EDE_File(dir / "big-eu-official-example-2.2_proposal-header_trailing-semicolons_8obj_lf.csv");
    ASSERT_EQ(bigEu.entries.size(), 6u);
    EXPECT_EQ(bigEu.entries[1].objectName, "Damper");
    EXPECT_TRUE(bigEu.entries[1].settable);
    EXPECT_TRUE(bigEu.entries[1].writeMark);
    EXPECT_EQ(bigEu.entries[1].vendorSpecificAddress, "D12.111.2345");
    EXPECT_EQ(bigEu.entries[4].objectType, 14);

    const EdeLoad siemens =
        Load_EDE_File(dir / "siemens-export_no-edeheader_hash-prefixed-keys_mandatory-line4_202obj_utf8_lf.csv");
    ASSERT_FALSE(siemens.entries.empty());
    // Column fifteen is stored verbatim as unitCode even when it holds a list of state texts.
    EXPECT_EQ(siemens.entries[0].unitCode, "[Normal|Eingriff|aktiv|St\xC3\xB6rung|Alarm|St\xC3\xB6rung|&|Alarm]");
    EXPECT_EQ(siemens.entries[0].vendorSpecificAddress, "");
}

TEST(EdeFile, UnreadableFileIsAnError) {
    tessivor::test::TempDir dir;
    // A missing file fails rather than throwing, and the path appears in the message.
    const EdeLoad load = Load_EDE_File(dir / "none.csv");
    EXPECT_EQ(load.status, LoadStatus::Failed);
    EXPECT_NE(load.message.find((dir / "none.csv").string()), std::string::npos) << load.message;
    // For a failed file read, edeLoadMessage returns the stored message unchanged.
    EXPECT_EQ(edeLoadMessage(load), load.message);
}

} // namespace

namespace {
// The object's name and description become a rule's mnemonic: text a
// project file cannot hold refuses the file, naming the line and field.
TEST(EdeFile, TextAProjectFileCannotHoldIsRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // empty: accepted
    };
    const std::string head = kHeader + "K1;10;Fine;0;1;Room\n";
    const Case cases[] = {
        {"control character in a name", head + "K2;10;Te\x01mp;0;2;Room\n",
         "line 10: the object name holds the character U+0001"},
        {"escape in a description", head + "K2;10;Temp;0;2;Ro\x1Bom\n",
         "line 10: the description holds the character U+001B"},
        {"in a dropped object (Device)", head + "K2;10;Dev\x01;8;2;Room\n", ""},
        {"in a field that is not used", head + "K2;10;Temp;0;2;Room;\x01;;;N\n", ""},
        {"tab in a description", head + "K2;10;Temp;0;2;Ro\tom\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EdeLoad load = parseEdeText(decodeEdeText(c.bytes));
        // An empty expected message means the file must load; the load's own message is printed if
        // it does not.
        if (*c.message == '\0') {
            EXPECT_EQ(load.status, LoadStatus::Loaded) << edeLoadMessage(load);
            continue;
        }
        EXPECT_EQ(load.status, LoadStatus::Failed);
        // One bad line refuses the whole file, so no entries are returned at all.
        EXPECT_TRUE(load.entries.empty());
        // rfind from position 0 is a prefix test: the message must start with the line and field
        // text and may say more after it.
        EXPECT_EQ(edeLoadMessage(load).rfind(c.message, 0), 0u) << edeLoadMessage(load);
    }
    // A byte that is not UTF-8 makes the file Windows-1252, where every byte
    // is a character: 0xFF is "ÿ".
    const EdeLoad latin = parseEdeText(decodeEdeText(head + "K2;10;Temp\xFF;0;2;Room\n"));
    ASSERT_EQ(latin.status, LoadStatus::Loaded);
    // 0xFF becomes U+00FF, written in UTF-8 as C3 BF.
    EXPECT_EQ(latin.entries.back().objectName, "Temp\xC3\xBF");
}
} // namespace
