/*
 * Loads and saves the topic file: an XML root with a Publish list and a Subscribe list of row
 * elements, plus an Options element holding the Allow CR and LF box. Loading clears both grids,
 * reads the option, then fills publish and then subscribe, stopping at the first fault; the
 * message also says how many rows of each table got in. Saving builds the same layout from the
 * leading rows with a Topic and writes it atomically, optionally keeping a backup first.
 */
#include "mqtt/TopicFile.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Identity.hpp"
#include "common/Paths.hpp"
#include "common/Xml.hpp"
#include "lang/StringTable.hpp"

#include <pugixml.hpp>

#include <cstring>
#include <string_view>

namespace tessivor::mqtt {

namespace fs = std::filesystem;

namespace {

// Attributes a row element must carry; a row without one cannot be loaded.
constexpr const char* kStrict[] = {attr::Topic, attr::Retained, attr::QoS, attr::Mnemonic};

// Fills the table from the row elements of `list`; counts the rows filled.
// Throws tessivor::Error at the first row it cannot take, with the table
// and row noted in `result`.
void readRows(const fs::path& file, pugi::xml_node list, TopicTable table, grid::TextGrid& grid, LoadResult& result) {
    const auto& order = fileAttributeOrder(table);
    // The count lives in the result, so when a later row throws, loadTopicFile can still report
    // the rows that went in.
    int& filled = result.rowsLoaded[table == TopicTable::Publish ? 0 : 1];
    for (pugi::xml_node node = list.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        const int row = filled + 1;
        // Table and row are set before every check that can throw and cleared after the loop, so a
        // caught error points at the failing row.
        result.table = list.name();
        result.row = row;
        // Row 0 is not a data row: a grid of 101 rows takes data rows 1 to 100, and the message
        // names 100 as the limit.
        if (row >= grid.rowCount())
            throw Error(lang::say(6422, {quoted(file), list.name(), std::to_string(grid.rowCount() - 1)}));
        std::string missing;
        int missingCount = 0;
        for (const char* name : kStrict) {
            if (node.attribute(name)) continue;
            missing += (missing.empty() ? "\"" : ", \"") + std::string(name) + "\"";
            ++missingCount;
        }
        // All missing strict names are gathered first, so one message lists them, e.g. "Topic",
        // "QoS" under message 6424 when more than one is missing.
        if (missingCount > 0)
            throw Error(
                lang::say(missingCount > 1 ? 6424 : 6423, {quoted(file), std::to_string(row), list.name(), missing}));
        for (const char* name : order) {
            const pugi::xml_attribute a = node.attribute(name);
            // An absent optional attribute gets the table's default, so a file without the trigger
            // check boxes loads them unticked.
            grid.set(row, name, a ? std::string(a.value()) : absentAttributeText(table, name));
        }
        ++filled;
    }
    result.table.clear();
    result.row = 0;
}

std::string rowsLoadedNote(int pub, int sub) {
    if (pub == 0 && sub == 0) return lang::say(6425);
    auto rows = [](int n) { return n == 1 ? lang::say(6427) : lang::say(6428, {std::to_string(n)}); };
    return lang::say(6426, {rows(pub), element::Publish, rows(sub), element::Subscribe});
}

void addRows(pugi::xml_node list, TopicTable table, const grid::TextGrid& grid) {
    const auto& order = fileAttributeOrder(table);
    const int count = topicCount(grid);
    for (int row = 1; row <= count; ++row) {
        pugi::xml_node node = list.append_child(element::Row);
        for (const char* name : order) node.append_attribute(name).set_value(grid.at(row, name).c_str());
    }
}

} // namespace

std::string absentAttributeText(TopicTable table, std::string_view name) {
    // Format Hex defaults to unticked in both tables, the three trigger boxes only in publish; any
    // other attribute defaults to empty text.
    if (name == attr::FormatHex) return grid::kUnticked;
    if (table == TopicTable::Publish && (name == attr::OnChange || name == attr::OnCMD || name == attr::OnTimer))
        return grid::kUnticked;
    return {};
}

bool allowsCrLf(pugi::xml_node root) {
    return std::strcmp(root.child(element::Options).child(element::AllowCrLf).text().get(), grid::kTicked) == 0;
}

LoadResult loadTopicFile(const fs::path& file, TopicTables& tables) {
    tables.publish.clearData();
    tables.subscribe.clearData();
    LoadResult result;
    result.file = file;
    try {
        pugi::xml_document doc;
        const LoadResult parsed = openXmlFile(doc, file);
        // A missing file is not an error: both grids stay cleared and the result keeps its default
        // status.
        if (parsed.status == LoadStatus::Missing) return result;
        // From here on, any failure leaves the status Incomplete, including a parse error rethrown
        // below with its line and column kept.
        result.status = LoadStatus::Incomplete;
        if (!parsed) {
            result.line = parsed.line;
            result.column = parsed.column;
            throw Error(parsed.message);
        }
        const pugi::xml_node root = rootElement(doc);
        if (!root) throw Error(lang::say(6420, {quoted(file)}));

        // The check box is read before the rows, so that a row error does
        // not leave it as the previous project had it: a save after such a
        // load then keeps the file's option.
        tables.allowCrLf = allowsCrLf(root);

        const pugi::xml_node publish = root.child(element::Publish);
        if (!publish) throw Error(lang::say(6421, {quoted(file), element::Publish}));
        readRows(file, publish, TopicTable::Publish, tables.publish, result);
        const pugi::xml_node subscribe = root.child(element::Subscribe);
        if (!subscribe) throw Error(lang::say(6421, {quoted(file), element::Subscribe}));
        readRows(file, subscribe, TopicTable::Subscribe, tables.subscribe, result);
        result.status = LoadStatus::Loaded;
    } catch (const std::exception& e) {
        result.status = LoadStatus::Incomplete;
        result.message = e.what() + rowsLoadedNote(result.rowsLoaded[0], result.rowsLoaded[1]);
    }
    return result;
}

std::string topicFileXml(const TopicTables& tables) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(element::Root);
    doc.append_child(pugi::node_comment).set_value(std::string(SW_Version_Comment).c_str());
    addRows(root.append_child(element::Publish), TopicTable::Publish, tables.publish);
    addRows(root.append_child(element::Subscribe), TopicTable::Subscribe, tables.subscribe);
    root.append_child(element::Options)
        .append_child(element::AllowCrLf)
        .text()
        .set(tables.allowCrLf ? grid::kTicked : grid::kUnticked);
    return xmlToString(doc);
}

std::optional<fs::path> saveTopicFile(const fs::path& file, const TopicTables& tables, bool keepOriginal) {
    const std::string bytes = topicFileXml(tables);
    std::optional<fs::path> backup;
    // The backup is taken before the atomic write, so it holds the file as it was before this
    // save.
    if (keepOriginal) backup = keepBackup(file);
    writeFileAtomic(file, bytes);
    return backup;
}

} // namespace tessivor::mqtt
