#include "mqtt/TopicFile.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/Identity.hpp"
#include "common/Xml.hpp"

#include <pugixml.hpp>

#include <string_view>

namespace tessivor::mqtt {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoot = "MQTT_Set_Topic";
constexpr const char* kPublish = "MQTT_Publish";
constexpr const char* kSubscribe = "MQTT_Subscribe";
constexpr const char* kOptions = "MQTT_Options";
constexpr const char* kAllowCrLf = "Option_Allow_CR_LF";

// Attributes a row element must carry; a row without one cannot be loaded.
constexpr const char* kStrict[] = {attr::Topic, attr::Retained, attr::QoS, attr::Mnemonic};

// The cell of an absent attribute.
std::string fallback(TopicTable table, std::string_view name) {
    if (name == attr::FormatHex) return "N";
    if (table == TopicTable::Publish && (name == attr::OnChange || name == attr::OnCMD || name == attr::OnTimer))
        return "N";
    return {};
}

std::string quoted(const fs::path& file) { return "\"" + file.string() + "\""; }

// Fills the table from the row elements of `list`; counts the rows filled.
// Throws tessivor::Error at the first row it cannot take.
void readRows(const fs::path& file, pugi::xml_node list, TopicTable table, grid::TextGrid& grid, int& filled) {
    const auto& order = fileAttributeOrder(table);
    for (pugi::xml_node node = list.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        const int row = filled + 1;
        if (row >= grid.rowCount())
            throw Error(quoted(file) + ": " + list.name() + " holds more than " + std::to_string(grid.rowCount() - 1) +
                        " rows, more than the table can take");
        std::string missing;
        int missingCount = 0;
        for (const char* name : kStrict) {
            if (node.attribute(name)) continue;
            missing += (missing.empty() ? "\"" : ", \"") + std::string(name) + "\"";
            ++missingCount;
        }
        if (missingCount > 0)
            throw Error(quoted(file) + ": row " + std::to_string(row) + " of " + list.name() + " lacks the attribute" +
                        (missingCount > 1 ? "s " : " ") + missing);
        for (const char* name : order) {
            const pugi::xml_attribute a = node.attribute(name);
            grid.set(row, name, a ? std::string(a.value()) : fallback(table, name));
        }
        ++filled;
    }
}

std::string rowsLoadedNote(int pub, int sub) {
    if (pub == 0 && sub == 0) return "; no rows were loaded";
    auto rows = [](int n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); };
    return "; loading stopped after " + rows(pub) + " of MQTT_Publish and " + rows(sub) + " of MQTT_Subscribe";
}

void addRows(pugi::xml_node list, TopicTable table, const grid::TextGrid& grid) {
    const auto& order = fileAttributeOrder(table);
    const int count = topicCount(grid);
    for (int row = 1; row <= count; ++row) {
        pugi::xml_node node = list.append_child("row");
        for (const char* name : order) node.append_attribute(name).set_value(grid.at(row, name).c_str());
    }
}

} // namespace

TopicLoad Load_MQTT_Set_Topic(const fs::path& file, TopicTables& tables) {
    tables.ACG_Pub.clearData();
    tables.ACG_Sub.clearData();
    TopicLoad result;
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) return result;

    try {
        pugi::xml_document doc;
        loadXmlFile(doc, file);
        const pugi::xml_node root = rootElement(doc);
        if (!root) throw Error(quoted(file) + " has no root element");

        // The check box is read before the rows, so that a row error does
        // not leave it as the previous project had it: a save after such a
        // load then keeps the file's option.
        const pugi::xml_node options = root.child(kOptions);
        tables.CB_Allow_CR_LF = options && childText(options, kAllowCrLf).value_or("") == "Y";

        const pugi::xml_node publish = root.child(kPublish);
        if (!publish) throw Error(quoted(file) + ": the element " + kPublish + " is missing");
        readRows(file, publish, TopicTable::Publish, tables.ACG_Pub, result.publishRows);
        const pugi::xml_node subscribe = root.child(kSubscribe);
        if (!subscribe) throw Error(quoted(file) + ": the element " + kSubscribe + " is missing");
        readRows(file, subscribe, TopicTable::Subscribe, tables.ACG_Sub, result.subscribeRows);
        result.status = LoadStatus::Loaded;
    } catch (const std::exception& e) {
        result.status = LoadStatus::Incomplete;
        result.error = e.what() + rowsLoadedNote(result.publishRows, result.subscribeRows);
    }
    return result;
}

std::string topicFileXml(const TopicTables& tables) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(kRoot);
    doc.append_child(pugi::node_comment).set_value(std::string(SW_Version_Comment).c_str());
    addRows(root.append_child(kPublish), TopicTable::Publish, tables.ACG_Pub);
    addRows(root.append_child(kSubscribe), TopicTable::Subscribe, tables.ACG_Sub);
    root.append_child(kOptions).append_child(kAllowCrLf).text().set(tables.CB_Allow_CR_LF ? "Y" : "N");
    return xmlToString(doc);
}

fs::path backupPath(const fs::path& file) {
    fs::path bak = file;
    bak += ".bak";
    return bak;
}

TopicSave Save_MQTT_Set_Topic(const fs::path& file, const TopicTables& tables, bool keepOriginal) {
    TopicSave result;
    const std::string bytes = topicFileXml(tables);
    std::error_code ec;
    // When the file's existence cannot even be told, try the copy anyway: it
    // fails loudly and nothing is overwritten.
    if (keepOriginal && (fs::exists(file, ec) || ec)) {
        copyFileAtomic(file, backupPath(file));
        result.backup = backupPath(file);
    }
    writeFileAtomic(file, bytes);
    return result;
}

} // namespace tessivor::mqtt
