// Every row of the BACnet and topic data-type catalogues goes the whole
// way: it is an item of its list, the editor's check accepts it, the
// compiler turns it into its number and the image reader names it again.
#include "TempDir.hpp"

#include "bacnet/AccessEditor.hpp"
#include "bacnet/BACnetChecks.hpp"
#include "bacnet/BacnetCatalogue.hpp"
#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"
#include "image/ImageReader.hpp"
#include "image/USaveBincc.hpp"
#include "mqtt/TopicDataTypes.hpp"
#include "mqtt/TopicEditor.hpp"
#include "params/ParGen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace tessivor;
using tessivor::test::TempDir;

namespace {

// Linear search by equality; an empty list gives false.
bool listed(const std::vector<std::string>& items, std::string_view item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// One rule to write into the access tables, and what its record must hold.
struct Rule {
    // Read or Write; it decides which grid fillRule fills and whether the Data_Type meaning is
    // checked.
    bacnet::Table table;
    // Cell texts as typed into the grid; dataType stays empty for read rules.
    std::string objectType, property, dataType;
    // Value size in bytes: written to the NumByte column, expected back in the record, and added
    // to the running position of its table.
    int numByte;
    // Numbers the compiled record must carry, e.g. 85 for Present Value.
    std::uint16_t objectNumber, propertyNumber;
    // Expected Data_Type of the record; read rules expect 0.
    std::uint8_t dataTag;
    std::string objectName, propertyName, dataTypeName; // as the image reader names them ("" for none)
};

// Writes one complete row of the rule's table. The instance is the row number, so rows of one
// table differ in instance, and the caller passes position as the sum of the earlier sizes in that
// table, so values lie end to end without overlap.
void fillRule(bacnet::AccessTables& t, int row, const Rule& r, int position) {
    grid::TextGrid& g = t.grid(r.table);
    const bacnet::AccessColumns& c = bacnet::columnsOf(r.table);
    g.set(row, c.device, "192.168.1.20");
    g.set(row, c.objectType, r.objectType);
    g.set(row, c.instance, std::to_string(row));
    g.set(row, c.property, r.property);
    g.set(row, c.numByte, std::to_string(r.numByte));
    g.set(row, c.enDest, "N");
    g.set(row, c.pollTime, "1000");
    g.set(row, c.maxErr, "0");
    g.set(row, c.position, std::to_string(position));
    g.set(row, c.startBit, "0");
    // Data type, priority, change and timer are filled only for write rules.
    if (r.table == bacnet::Table::Write) {
        g.set(row, c.dataType, r.dataType);
        g.set(row, c.priority, "8");
        g.set(row, c.change, "Y");
        g.set(row, c.timer, "N");
    }
}

// Indexes the decoded fields by name so a test can look up the meaning of one field; if two fields
// share a name, the later one wins.
std::map<std::string, std::string> meanings(const image::DecodedImage& img) {
    std::map<std::string, std::string> m;
    for (const image::ImageField& f : image::imageFields(img)) m[f.name] = f.meaning;
    return m;
}

// Compiles the project files in dir and decodes the two banks the compiler produced, so a test
// sees what a reader of the image would.
image::DecodedImage build(const std::filesystem::path& dir) {
    image::ImageCompiler compiler(dir);
    compiler.Build_Image();
    return image::decodeImage(compiler.bank1(), compiler.bank2());
}

} // namespace

TEST(CatalogueWalk, BacnetObjectTypesPropertiesAndDataTypes) {
    using bacnet::Table;
    std::vector<Rule> rules;
    for (const bacnet::ObjectTypeInfo& t : bacnet::objectTypes()) {
        SCOPED_TRACE(t.name);
        // The image reader names object types in upper case, so the expected name is the catalogue
        // name upper-cased.
        const std::string upper = toUpperAscii(t.name);
        EXPECT_TRUE(listed(bacnet::kReadObjectTypes, t.name));
        // EXPECT_EQ of two bools: a type must be in the write list exactly when its value is
        // writable.
        EXPECT_EQ(listed(bacnet::kWriteObjectTypes, t.name), t.valueWritable);
        // Every object type is read through Present Value (85); a read record carries data tag 0
        // and no data-type name.
        rules.push_back({Table::Read, std::string(t.name), "Present Value (85)", "", t.valueBytes, t.number, 85, 0,
                         upper, "PRESENT VALUE", ""});
        if (t.valueWritable) {
            const bacnet::DataTypeInfo* d = bacnet::findDataType(t.valueType);
            // ASSERT, not EXPECT: without the data type the next lines would dereference null, so
            // the test stops here.
            ASSERT_TRUE(d);
            // A value size above the data type's maximum fails the test before any write rule is
            // added.
            ASSERT_LE(t.valueBytes, d->maxBytes);
            rules.push_back({Table::Write, std::string(t.name), "Present Value (85)", std::string(t.valueType),
                             t.valueBytes, t.number, 85, d->tag, upper, "PRESENT VALUE", toUpperAscii(d->name)});
        }
    }
    for (const bacnet::PropertyInfo& p : bacnet::properties()) {
        SCOPED_TRACE(p.name);
        // The lists hold a property in its list text form, not its bare name, so membership is
        // checked with that text.
        const std::string text = bacnet::listText(p);
        EXPECT_TRUE(listed(bacnet::kReadProperties, text));
        EXPECT_EQ(listed(bacnet::kWriteProperties, text), p.writable);
        // Read from every object type it is accepted for.
        for (const bacnet::ObjectTypeInfo& t : bacnet::objectTypes())
            if (bacnet::readableOn(p, t.number))
                rules.push_back({Table::Read, std::string(t.name), text, "", bacnet::valueBytes(p, t), t.number,
                                 p.number, 0, toUpperAscii(t.name), toUpperAscii(p.name), ""});
    }
    // Every data type, written to a proprietary property of a proprietary
    // object type, at its largest size.
    for (const bacnet::DataTypeInfo& d : bacnet::dataTypes()) {
        EXPECT_TRUE(listed(bacnet::kDataTypes, d.name)) << d.name;
        // Sizes are capped at 8 bytes: a type whose maximum is 16 is written with 8, one whose
        // maximum is 4 with 4.
        rules.push_back({Table::Write, "200", "600", std::string(d.name), std::min(d.maxBytes, 8), 200, 600, d.tag, "",
                         "", toUpperAscii(d.name)});
    }

    // In chunks that fit the tables and the data area.
    for (std::size_t first = 0; first < rules.size(); first += 100) {
        // Each chunk gets a fresh directory holding only default general parameters and the access
        // file saved below, so chunks cannot see each other's rules.
        TempDir dir;
        const ProjectFiles files(dir.path());
        params::saveParGen(params::newParGenValues(), files.parGen());
        bacnet::AccessTables tables(bacnet::kMasterIp);
        // Index 0 counts the read table, 1 the write table. rows is pre-incremented, so the first
        // row is 1; bytes is the running position, e.g. read sizes 4, 2, 1 land at 0, 4 and 6.
        int rows[2] = {0, 0}, bytes[2] = {0, 0};
        // Pointers into rules, which is not resized after this point, so they stay valid.
        std::vector<const Rule*> reads, writes;
        // At most 100 rules per chunk; the last chunk takes whatever remains.
        for (std::size_t i = first; i < rules.size() && i < first + 100; ++i) {
            const Rule& r = rules[i];
            const int k = r.table == Table::Read ? 0 : 1;
            fillRule(tables, ++rows[k], r, bytes[k]);
            bytes[k] += r.numByte;
            (k == 0 ? reads : writes).push_back(&r);
        }
        // The check passes every rule.
        const Problems problems = bacnet::accessTableProblems(tables);
        // The streamed message is evaluated only when the assertion fails, so front() is never
        // called on an empty list.
        ASSERT_TRUE(problems.empty()) << problems.front().text;
        bacnet::saveAccessFile(files.access(), tables, false);

        // Compiled and read back: read rules first, then write rules.
        const image::DecodedImage img = build(dir.path());
        ASSERT_TRUE(img.valid()) << img.problems.front();
        // The compiler emits all read records before all write records, so the expected order is
        // reads then writes, each in row order.
        std::vector<const Rule*> order = reads;
        order.insert(order.end(), writes.begin(), writes.end());
        // Equal counts are asserted first so the index below cannot run past records.
        ASSERT_EQ(img.records.size(), order.size());
        const auto m = meanings(img);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Rule& r = *order[i];
            SCOPED_TRACE(r.objectType + " " + r.property + " " + r.dataType);
            const image::BacnetRecord& rec = img.records[i];
            // Field names in the image have the form bacnet[i].Name, e.g. bacnet[3].Property for
            // the fourth record.
            const std::string p = "bacnet[" + std::to_string(i) + "].";
            EXPECT_EQ(rec.Object_Type, r.objectNumber);
            EXPECT_EQ(rec.Property, r.propertyNumber);
            EXPECT_EQ(rec.Data_Type, r.dataTag);
            EXPECT_EQ(rec.NumByte, r.numByte);
            EXPECT_EQ(m.at(p + "Object_Type"), r.objectName);
            EXPECT_EQ(m.at(p + "Property"), r.propertyName);
            // Read records carry no data type, so their Data_Type meaning is not checked.
            if (r.table == Table::Write) {
                EXPECT_EQ(m.at(p + "Data_Type"), r.dataTypeName);
            }
        }
    }
}

// Sizes tried for a type with no fixed sizes.
constexpr int kAnySizes[] = {1, 16};

TEST(CatalogueWalk, TopicDataTypes) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    params::saveParGen(params::newParGenValues(), files.parGen());
    mqtt::TopicTables tables;
    std::vector<const mqtt::TopicDataType*> types;
    // row numbers rows across all types; position is the running byte offset, shared by both
    // tables since each row takes the same bytes in each.
    int row = 0, position = 0;
    for (const mqtt::TopicDataType& t : mqtt::topicDataTypes()) {
        // Only the publish table's DataType column is looked up; its items must list the type.
        for (const auto& item : mqtt::topicColumns(mqtt::TopicTable::Publish)) {
            if (item.column.key == mqtt::attr::DataType) {
                EXPECT_TRUE(listed(item.column.items, t.name)) << t.name;
            }
        }
        // Every size the type takes, or a few bytes.
        const std::span<const int> fixed = mqtt::fixedSizes(t.sizes);
        // A type with fixed sizes is tried at each of them, so one fixed size gives one row;
        // otherwise it is tried at 1 and 16 bytes.
        const std::span<const int> sizes = fixed.empty() ? std::span<const int>(kAnySizes) : fixed;
        for (int size : sizes) {
            ++row;
            // The same row goes into both tables, so publish[i] and subscribe[i] both belong to
            // types[i].
            for (mqtt::TopicTable table : {mqtt::TopicTable::Publish, mqtt::TopicTable::Subscribe}) {
                grid::TextGrid& g = tables.table(table);
                g.set(row, mqtt::attr::Topic, "plant/" + std::to_string(row));
                g.set(row, mqtt::attr::QoS, "1");
                g.set(row, mqtt::attr::DataType, std::string(t.name));
                g.set(row, mqtt::attr::Dimension, std::to_string(size));
                g.set(row, mqtt::attr::Position, std::to_string(position));
                g.set(row, mqtt::attr::Template, "$VALUE$");
            }
            // Starting at 0, sizes 1 then 16 give positions 0 and 1, and 17 for the next row.
            position += size;
            types.push_back(&t);
        }
    }
    const Problems problems = mqtt::topicProblems(tables);
    ASSERT_TRUE(problems.empty()) << problems.front().text;
    mqtt::saveTopicFile(files.topics(), tables, false);

    const image::DecodedImage img = build(dir.path());
    ASSERT_TRUE(img.valid()) << img.problems.front();
    // One entry per row in each table, in row order, which the index loop below relies on.
    ASSERT_EQ(img.mqtt.Publish_Data.size(), types.size());
    ASSERT_EQ(img.mqtt.Subscribe_Data.size(), types.size());
    const auto m = meanings(img);
    for (std::size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(types[i]->name);
        // The code in the image must be the catalogue code, and the reader's meaning the
        // upper-cased name.
        EXPECT_EQ(img.mqtt.Publish_Data[i].Type_Data, types[i]->code);
        EXPECT_EQ(img.mqtt.Subscribe_Data[i].Type_SubData, types[i]->code);
        EXPECT_EQ(m.at("mqtt.publish[" + std::to_string(i) + "].Type_Data"), toUpperAscii(types[i]->name));
        EXPECT_EQ(m.at("mqtt.subscribe[" + std::to_string(i) + "].Type_SubData"), toUpperAscii(types[i]->name));
    }
}
