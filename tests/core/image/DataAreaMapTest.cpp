/*
 * Checks DataAreaMap, which lays the rows of the topic tables and the BACnet access tables over
 * the input and output data areas and reports where rows collide, run past the last byte, read
 * bytes no row writes, or write bytes no row reads. A Project holds the tables and fills them
 * through small helpers, and map() builds a fresh DataAreaMap from their contents at that moment,
 * so a test fills first and maps after. The tests compare the findings as command-line lines and
 * as texts, the use of single bytes and bits, the per-area summaries, and the places the map gives
 * against those the image compiler writes for the same rows.
 */
#include "image/DataAreaMap.hpp"

#include "image/USaveBincc.hpp"
#include "mqtt/TopicFile.hpp"
#include "DemoCopy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tessivor;
using namespace tessivor::image;

// The four tables of a project, filled row by row as an engineer would.
struct Project {
    mqtt::TopicTables topics;
    bacnet::AccessTables access{bacnet::kMasterIp};

    // Fills one topic row. Position and Dimension come as text so a case can give empty or
    // non-numeric cells; the topic name carries the row number so each row's topic differs.
    void topic(mqtt::TopicTable t, int row, const char* position, const char* dimension, const char* tmpl = "") {
        grid::TextGrid& g = topics.table(t);
        g.set(row, mqtt::attr::Topic, "site/value" + std::to_string(row));
        g.set(row, mqtt::attr::QoS, "0");
        g.set(row, mqtt::attr::DataType, "Int");
        g.set(row, mqtt::attr::Dimension, dimension);
        g.set(row, mqtt::attr::Position, position);
        g.set(row, mqtt::attr::Template, tmpl);
    }
    void publish(int row, const char* position, const char* dimension) {
        topic(mqtt::TopicTable::Publish, row, position, dimension);
    }
    void subscribe(int row, const char* position, const char* dimension, const char* tmpl = "") {
        topic(mqtt::TopicTable::Subscribe, row, position, dimension, tmpl);
    }
    // Fills one access row without setting Enable; the disabled-rules case sets it to N
    // separately. DataType is set only in the write table.
    void rule(bacnet::Table t, int row, const char* position, const char* numByte, const char* startBit,
              const char* objectType, const char* property = "Present Value (85)", const char* dataType = "") {
        grid::TextGrid& g = access.grid(t);
        g.set(row, bacnet::attr::Device, "127.0.0.1");
        g.set(row, bacnet::attr::ObjectType, objectType);
        g.set(row, bacnet::attr::Property, property);
        g.set(row, bacnet::attr::NumByte, numByte);
        g.set(row, bacnet::attr::Position, position);
        g.set(row, bacnet::attr::StartBit, startBit);
        if (t == bacnet::Table::Write) g.set(row, bacnet::attr::DataType, dataType);
    }
    // Defaults give an Analog Input value from bit 0.
    void read(int row, const char* position, const char* numByte, const char* startBit = "0",
              const char* objectType = "Analog Input", const char* property = "Present Value (85)") {
        rule(bacnet::Table::Read, row, position, numByte, startBit, objectType, property);
    }
    // Defaults give a Real Analog Value.
    void write(int row, const char* position, const char* numByte, const char* startBit = "0",
               const char* objectType = "Analog Value", const char* dataType = "Real") {
        rule(bacnet::Table::Write, row, position, numByte, startBit, objectType, "Present Value (85)", dataType);
    }

    // Built from the tables as they are now, so call it after the fill.
    DataAreaMap map() const { return DataAreaMap(topics, access); }
};

// One line per finding in the map's order, compared whole by the cases: errors come first, then
// warnings, then notes.
std::vector<std::string> lines(const DataAreaMap& map) {
    std::vector<std::string> out;
    for (const AreaFinding& f : map.findings()) out.push_back(findingLine(f));
    return out;
}

struct Case {
    const char* name;
    // Fills a fresh Project; an empty lambda leaves all four tables empty.
    std::function<void(Project&)> fill;
    std::vector<std::string> findings; // the command line's lines, in order
};

// Each finding class at the edges of the areas, and the bit-level values.
TEST(DataAreaMap, FindingsOfHandBuiltTables) {
    const Case cases[] = {
        {"empty project", [](Project&) {}, {}},
        {"writer and reader agree at byte 0",
         [](Project& p) {
             p.read(1, "0", "4");
             p.publish(1, "0", "4");
         },
         {}},
        {"two read rules on bytes 0-3, one with an empty Position",
         [](Project& p) {
             p.read(1, "0", "4");
             // The expected error shows the empty Position placed at byte 0, so both rules cover
             // 0-3.
             p.read(2, "", "4");
             p.publish(1, "0", "4");
         },
         {"error input 0-3: read 1, read 2"}},
        {"the last byte, 1439, read and written",
         [](Project& p) {
             // 1439 is the last byte of an area, so a 1-byte value there still fits.
             p.subscribe(1, "1439", "1");
             p.write(1, "1439", "1", "0", "Binary Value", "Enumerated");
         },
         {}},
        {"a 4-byte value at 1437 runs past the end",
         [](Project& p) {
             // 1437 plus 4 bytes ends at 1440, one past the area. The publish topic reads
             // 1436-1439, and of these only 1436 has no writer, hence the warning.
             p.read(1, "1437", "4");
             p.publish(1, "1436", "4");
         },
         {"error input 1437-1440: read 1", "warning input 1436: publish 1"}},
        {"a subscribe topic past the end, and one whose Dimension is no number (4 bytes)",
         [](Project& p) {
             // Only the part past the end is an error; the note for this topic covers just
             // 1437-1439, the bytes inside the area.
             p.subscribe(1, "1437", "4");
             // A Dimension that is no number counts as 4 bytes, so this topic writes 0-3; no row
             // reads them, hence the note.
             p.subscribe(2, "0", "x");
         },
         {"error output 1437-1440: subscribe 1", "note output 0-3: subscribe 2",
          "note output 1437-1439: subscribe 1"}},
        {"two 1-bit values at different bits of one byte",
         [](Project& p) {
             p.read(1, "10", "1", "0", "Binary Input");
             p.read(2, "10", "1", "3", "Binary Input");
             p.publish(1, "10", "1");
         },
         {}},
        {"two 1-bit values at the same bit",
         [](Project& p) {
             p.read(1, "10", "1", "3", "Binary Input");
             p.read(2, "10", "1", "3", "Binary Value");
             p.publish(1, "10", "1");
         },
         {"error input 10: read 1, read 2"}},
        {"Status Flags take bits 0-3: a binary value at bit 4 is clear of them, one at bit 3 is not",
         [](Project& p) {
             p.read(1, "20", "1", "0", "Analog Input", "Status Flags (111)");
             p.read(2, "20", "1", "4", "Binary Input");
             p.read(3, "21", "1", "0", "Analog Input", "Status Flags (111)");
             p.read(4, "21", "1", "3", "Binary Input");
             // The publish topic reads bytes 20-21, so neither byte gets a note.
             p.publish(1, "20", "2");
         },
         {"error input 21: read 3, read 4"}},
        {"a binary value over two bytes takes both whole",
         [](Project& p) {
             // With two bytes the value takes bytes 30 and 31 whole despite start bit 5, so read 2
             // at bit 0 of byte 31 collides.
             p.read(1, "30", "2", "5", "Binary Input");
             p.read(2, "31", "1", "0", "Binary Input");
             p.publish(1, "30", "2");
         },
         {"error input 31: read 1, read 2"}},
        {"a Boolean write rule reads one bit; one unwritten byte is a warning",
         [](Project& p) {
             p.subscribe(1, "40", "1");
             // This rule reads bit 6 of byte 40, which subscribe 1 writes; byte 41 has no writer,
             // so write 2 reads nothing.
             p.write(1, "40", "1", "6", "Binary Value", "Boolean");
             p.write(2, "41", "1", "0", "Binary Value", "Boolean");
         },
         {"warning output 41: write 2"}},
        {"a read rule and a subscribe topic on the same bytes of different areas",
         [](Project& p) {
             // The read rule writes the input area and the subscribe topic the output area, so
             // they do not collide; each is written and never read, hence one note each.
             p.read(1, "0", "4");
             p.subscribe(1, "0", "4");
         },
         {"note input 0-3: read 1", "note output 0-3: subscribe 1"}},
        {"a publish topic reading past what its rule writes",
         [](Project& p) {
             // The rule writes 100-101 and the topic reads 100-103, so the warning covers 102-103.
             p.read(1, "100", "2");
             p.publish(1, "100", "4");
         },
         {"warning input 102-103: publish 1"}},
        {"overlaps in steps are named run by run",
         [](Project& p) {
             // Runs break where the set of writers changes: 0-1 read 1, 2 reads 1-2, 3 reads 1-3,
             // 4-5 read 2. Each run with more than one writer is an error, and since nothing
             // reads, every run is also a note.
             p.read(1, "0", "4");
             p.read(2, "2", "4");
             p.read(3, "3", "1");
         },
         {"error input 2: read 1, read 2", "error input 3: read 1, read 2, read 3", "note input 0-1: read 1", "note input 2: read 1, read 2", "note input 3: read 1, read 2, read 3",
          "note input 4-5: read 2"}},
        {"a subscribe template naming bits places the value over their bytes",
         [](Project& p) {
             // The expected lines place subscribe 1 over bytes 2-3 despite Position 500; byte 3
             // then collides with subscribe 2, and of the bytes write 1 reads, 0-1 have no writer.
             p.subscribe(1, "500", "4", "{\"v\": @x16.8@}"); // bytes 2 and 3
             p.subscribe(2, "3", "1");
             p.write(1, "0", "4");
         },
         {"error output 3: subscribe 1, subscribe 2", "warning output 0-1: write 1"}},
        {"disabled rules and rows after a table's end take no bytes",
         [](Project& p) {
             p.read(1, "0", "4");
             p.read(2, "0", "4");
             // Enable N takes row 2 out of the map, so it no longer collides with row 1.
             p.access.read().set(2, bacnet::attr::Enable, "N");
             p.publish(1, "0", "4");
             p.publish(3, "8", "4"); // row 2 is empty: the table ends there
         },
         {}},
    };
    for (const Case& c : cases) {
        Project p;
        c.fill(p);
        EXPECT_EQ(lines(p.map()), c.findings) << c.name;
    }
}

TEST(DataAreaMap, FindingsSayWhichBitsAndRows) {
    Project p;
    p.read(1, "10", "1", "3", "Binary Input");
    // NumByte 0 still takes bit 3 of byte 10, as the conflict with row 1 shows.
    p.read(2, "10", "0", "3", "Binary Value");
    // 1438 plus 4 bytes ends at 1441, two past the last byte.
    p.read(3, "1438", "4");
    p.publish(7, "", "1"); // beyond the table's end: not there
    const DataAreaMap map = p.map();
    ASSERT_EQ(map.findings().size(), 4u);
    const AreaFinding& conflict = map.findings()[0]; // errors by position

    EXPECT_EQ(conflict.kind, FindingKind::Conflict);
    // Bits count from the area's start: byte 10 bit 3 is 10 × 8 + 3 = 83, and endBit is one past,
    // 84.
    EXPECT_EQ(conflict.firstBit, 83);
    EXPECT_EQ(conflict.endBit, 84);
    EXPECT_EQ(bytesText(conflict), "10 (bit 3)");
    EXPECT_EQ(findingText(conflict), "Input area, bytes 10 (bit 3): more than one row writes them (Read 1, Read 2)");
    EXPECT_EQ(findingText(map.findings()[1]),
              "Input area, bytes 1438-1441: the value runs past the last byte, 1439 (Read 3)");
    EXPECT_TRUE(map.hasErrors());
}

TEST(DataAreaMap, BytesAndRowsForTheWindow) {
    // Input: read 1 writes 0-3, read 2 writes bit 1 of byte 2, publish 1 reads 2-5. Output:
    // subscribe 1 writes 7-8, write 1 reads 8-9.
    Project p;
    p.read(1, "0", "4");
    p.read(2, "2", "1", "1", "Binary Input");
    p.publish(1, "2", "4");
    p.subscribe(1, "7", "2");
    p.write(1, "8", "2");
    const DataAreaMap map = p.map();

    const struct {
        Area area;
        int byte;
        ByteUse use;
    } bytes[] = {
        {Area::Input, 0, ByteUse::Written},        {Area::Input, 2, ByteUse::Conflict},
        {Area::Input, 3, ByteUse::WrittenAndRead}, {Area::Input, 4, ByteUse::Read},
        {Area::Input, 6, ByteUse::Free},           {Area::Output, 7, ByteUse::Written},
        {Area::Output, 8, ByteUse::WrittenAndRead}, {Area::Output, 9, ByteUse::Read},
        {Area::Output, 1439, ByteUse::Free},
    };
    // Byte 2 has two writers, so Conflict; byte 4 is only read; byte 6 is untouched.
    for (const auto& b : bytes) EXPECT_EQ(map.byteUse(b.area, b.byte), b.use) << areaWord(b.area) << " " << b.byte;
    // Input writes 0-3 and reads 2-5, four bytes each, with one conflict at byte 2.
    EXPECT_EQ(summaryLine(map, Area::Input), "input: 4 bytes written, 4 read, 1 conflicts");
    EXPECT_EQ(summaryLine(map, Area::Output), "output: 2 bytes written, 2 read, 0 conflicts");

    std::vector<std::string> rows;
    // Every row touching byte 2, in the order the map returns them.
    for (const AreaUse& u : map.usesOfByte(Area::Input, 2)) rows.push_back(rowName(u.row));
    EXPECT_EQ(rows, (std::vector<std::string>{"publish 1", "read 1", "read 2"}));
    // Areas are kept apart: byte 2 of the output area has no use.
    EXPECT_TRUE(map.usesOfByte(Area::Output, 2).empty());

    const AreaUse* bit = map.useOf({RowTable::Read, 2});
    ASSERT_NE(bit, nullptr);
    // Read 2 sits at byte 2 bit 1: 2 × 8 + 1 = 17, with the end one past at 18.
    EXPECT_EQ(bit->firstBit, 17);
    EXPECT_EQ(bit->endBit, 18);
    // There is no read row 3, so there is no use.
    EXPECT_EQ(map.useOf({RowTable::Read, 3}), nullptr);
}

// The map places every value where the image puts it: what the compiler
// writes into bank2.bin for the same rows.
TEST(DataAreaMap, PlacesValuesWhereTheImageDoes) {
    test::DemoCopy demo; // its ParGen.xml: the image places topics in the areas
    const std::filesystem::path& dir = demo.dir.path();
    Project p;
    // The cells include spaces, an empty value, a position over 16 bits, a non-number and a
    // negative size; for each the map must give the place the image gives.
    p.read(1, " 12 ", "4");
    p.read(2, "", "2");
    // Kept to 16 bits, 70000 becomes 70000 − 65536 = 4464.
    p.read(3, "70000", "1"); // the image keeps 16 bits of a position
    p.publish(1, "abc", "");
    p.publish(2, "100", "-1");
    p.subscribe(1, "5", "8", "@x40.16@");
    p.subscribe(2, "9", "2");
    // Saved under the demo directory's file names so the compiler builds from these rows.
    bacnet::saveAccessFile(dir / "BACnet_Master_Access.xml", p.access, false);
    mqtt::saveTopicFile(dir / "MQTT_Set_Topic.xml", p.topics, false);
    ImageCompiler compiler(dir);
    compiler.Build_Image();

    const DataAreaMap map = p.map();
    // A row's place as first byte and byte count, or {-1, 0} when the map has no use for it; a use
    // over bytes 5-12 gives {5, 8}.
    const auto place = [&](RowRef r) {
        const AreaUse* u = map.useOf(r);
        return u ? std::pair<std::int64_t, std::int64_t>{u->firstByte(), u->lastByte() - u->firstByte() + 1}
                 : std::pair<std::int64_t, std::int64_t>{-1, 0};
    };
    const auto& records = compiler.bacnetRecords();
    // Records follow the read rows, so records[i] belongs to read i + 1.
    ASSERT_EQ(records.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(place({RowTable::Read, i + 1}), std::make_pair(std::int64_t{records[i].Position},
                                                                 std::int64_t{records[i].NumByte}))
            << "read " << i + 1;
    const TMQTT& mqtt = compiler.mqtt();
    // Publish and subscribe entries follow their rows the same way; Length is compared with the
    // map's byte count.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(place({RowTable::Publish, static_cast<int>(i) + 1}),
                  std::make_pair(std::int64_t{mqtt.Publish_Data[i].Position}, std::int64_t{mqtt.Publish_Data[i].Length}))
            << "publish " << i + 1;
        EXPECT_EQ(place({RowTable::Subscribe, static_cast<int>(i) + 1}),
                  std::make_pair(std::int64_t{mqtt.Subscribe_Data[i].Position},
                                 std::int64_t{mqtt.Subscribe_Data[i].Length}))
            << "subscribe " << i + 1;
    }
}

} // namespace
