/*
 * Reads and writes project XML files through pugixml. openXmlFile treats an absent file as Missing
 * and otherwise hands it to parseXmlFile, which reads the bytes whole and turns a parse failure
 * into a Failed LoadResult with a line and a column. loadXmlFile turns any failure into
 * tessivor::Error. On output, xmlToString and saveXmlFile first walk the tree with
 * InvalidTextFinder, refuse a document holding text that XML 1.0 cannot hold, and then serialize
 * it raw without a declaration.
 */
#include "common/Xml.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "common/XmlText.hpp"
#include "lang/StringTable.hpp"

#include <tuple>

namespace tessivor {

namespace fs = std::filesystem;

namespace {
// Line and column (1-based) of a byte offset.
std::pair<int, int> lineColumn(const std::string& bytes, std::ptrdiff_t offset) {
    int line = 1, column = 1;
    for (std::ptrdiff_t i = 0; i < offset && i < static_cast<std::ptrdiff_t>(bytes.size()); ++i) {
        if (bytes[static_cast<std::size_t>(i)] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    // pugixml may hand the output over in pieces; appending them gives the whole document as one
    // string.
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};
} // namespace

LoadResult parseXmlFile(pugi::xml_document& doc, const fs::path& file) {
    LoadResult result;
    result.file = file;
    // Failed from the start, so both a read error caught below and a parse failure leave it
    // Failed; only a successful parse changes it.
    result.status = LoadStatus::Failed;
    try {
        // Read whole first: a FIFO or a device is refused at once instead of
        // being waited on. A blank-only element text (a password of spaces)
        // is a value and is kept.
        const std::string bytes = readRegularFileBytes(file);
        const pugi::xml_parse_result parsed = doc.load_buffer(
            bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
        if (parsed) {
            result.status = LoadStatus::Loaded;
            return result;
        }
        // Here line and column stay 0, meaning not known.
        if (parsed.status == pugi::status_out_of_memory) {
            result.message = lang::say(6360, {quoted(file), parsed.description()});
            return result;
        }
        // The line and column of the offset, counted in the file as it is.
        std::tie(result.line, result.column) = lineColumn(bytes, parsed.offset);
        result.message = lang::say(
            6361, {quoted(file), parsed.description(), std::to_string(result.line), std::to_string(result.column)});
    } catch (const Error& e) {
        result.message = e.what();
    }
    return result;
}

LoadResult openXmlFile(pugi::xml_document& doc, const fs::path& file) {
    LoadResult result;
    result.file = file;
    try {
        // Only a failure to look other than absence reaches the catch; absence returns the default
        // Missing result, which has no message.
        if (!fileExists(file)) return result;
    } catch (const std::exception& e) {
        result.status = LoadStatus::Failed;
        result.message = e.what();
        return result;
    }
    return parseXmlFile(doc, file);
}

void loadXmlFile(pugi::xml_document& doc, const fs::path& file) {
    const LoadResult result = parseXmlFile(doc, file);
    // parseXmlFile returns only Loaded or Failed, so unlike openXmlFile there is no Missing case
    // here: every failure throws.
    if (!result) throw Error(result.message);
}

pugi::xml_node rootElement(const pugi::xml_document& doc) {
    // Skips a leading declaration, comment or doctype; an empty handle means the document has no
    // element.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) return n;
    return {};
}

namespace {
// Where `node` stands in its document, as a path of element names with
// the position among same-named siblings where there are several:
// "/BACnet_Master_Access/BACnet_Read/row[3]".
std::string placeOf(pugi::xml_node node) {
    std::string place;
    for (; node && node.type() != pugi::node_document; node = node.parent()) {
        // Text and other non-element nodes add no step; the walk goes on to their parent.
        if (node.type() != pugi::node_element) continue;
        std::string step = std::string("/") + node.name();
        int position = 1;
        for (pugi::xml_node n = node.previous_sibling(node.name()); n; n = n.previous_sibling(node.name())) ++position;
        // The index is added only when the name repeats among the siblings: the third of five rows
        // gives "row[3]", and a lone element gets no index.
        if (position > 1 || node.next_sibling(node.name())) step += "[" + std::to_string(position) + "]";
        place.insert(0, step);
    }
    return place.empty() ? "/" : place;
}

// Finds the first name or value of a document that XML 1.0 cannot hold.
struct InvalidTextFinder : pugi::xml_tree_walker {
    std::string problem;

    bool check(std::string_view text, pugi::xml_node where, const std::string& what) {
        const std::optional<std::size_t> at = invalidXmlCharAt(text);
        // Returning false ends the traversal, so `problem` keeps only the first finding.
        if (!at) return true;
        problem = lang::say(6364, {what, placeOf(where), describeInvalidXmlChar(text, *at)});
        return false;
    }
    bool for_each(pugi::xml_node& node) override {
        switch (node.type()) {
        case pugi::node_element:
            if (!check(node.name(), node, lang::say(6365))) return false;
            for (pugi::xml_attribute a : node.attributes())
                if (!check(a.name(), node, lang::say(6366)) || !check(a.value(), node, lang::say(6367, {a.name()})))
                    return false;
            return true;
        case pugi::node_pcdata:
        // Text is placed at its parent element, since placeOf names only elements.
        case pugi::node_cdata: return check(node.value(), node.parent(), lang::say(6368));
        case pugi::node_comment: return check(node.value(), node.parent(), lang::say(6369));
        // Every other node type has both its name and its value checked under one message.
        default:
            return check(node.name(), node.parent(), lang::say(6370)) &&
                   check(node.value(), node.parent(), lang::say(6370));
        }
    }
};

std::optional<std::string> invalidText(const pugi::xml_document& doc) {
    InvalidTextFinder finder;
    pugi::xml_node top = doc; // a handle: traversing reads only
    top.traverse(finder);
    if (finder.problem.empty()) return std::nullopt;
    return finder.problem;
}

std::string serialize(const pugi::xml_document& doc) {
    StringWriter writer;
    // format_raw writes no indentation or line breaks, and format_no_declaration leaves out the
    // XML declaration.
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.out);
}
} // namespace

std::string xmlToString(const pugi::xml_document& doc) {
    if (const auto problem = invalidText(doc)) {
        const pugi::xml_node root = rootElement(doc);
        // The message names the root element, or an empty name when the document has none.
        throw Error(lang::say(6363, {root ? root.name() : "", *problem}));
    }
    return serialize(doc);
}

void saveXmlFile(const pugi::xml_document& doc, const fs::path& file, std::optional<fs::perms> perms) {
    // The check comes before the atomic write, so a document that cannot be stored leaves the file
    // on disk as it was.
    if (const auto problem = invalidText(doc)) throw Error(lang::say(6362, {quoted(file), *problem}));
    writeFileAtomic(file, serialize(doc), perms);
}

std::optional<std::string> childText(pugi::xml_node parent, const char* name) {
    const pugi::xml_node child = parent.child(name);
    // A missing child gives nothing, while a present but empty child gives an empty string, so
    // callers can tell the two apart.
    if (!child) return std::nullopt;
    return std::string(child.text().get());
}

} // namespace tessivor
