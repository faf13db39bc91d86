#include "common/Xml.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"

#include <sstream>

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
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};
} // namespace

void loadXmlFile(pugi::xml_document& doc, const fs::path& file) {
    // The parser reads the file into its own buffer and parses it in place.
    // A blank-only element text (a password of spaces) is a value and is kept.
    const pugi::xml_parse_result result =
        doc.load_file(file.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error ||
        result.status == pugi::status_out_of_memory) {
        readFileBytes(file); // throws naming the file and the reason
        throw Error("Cannot read \"" + file.string() + "\": " + result.description());
    }
    if (!result) {
        // The line and column of the offset, counted in the file as it is.
        const std::string bytes = readFileBytes(file);
        const auto [line, column] = lineColumn(bytes, result.offset);
        std::ostringstream msg;
        msg << "\"" << file.string() << "\" is not well-formed XML: " << result.description() << " at line " << line
            << ", column " << column;
        throw Error(msg.str());
    }
}

pugi::xml_node rootElement(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) return n;
    return {};
}

std::string xmlToString(const pugi::xml_document& doc) {
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.out);
}

void saveXmlFile(const pugi::xml_document& doc, const fs::path& file, std::optional<fs::perms> perms) {
    writeFileAtomic(file, xmlToString(doc), perms);
}

std::optional<std::string> childText(pugi::xml_node parent, const char* name) {
    const pugi::xml_node child = parent.child(name);
    if (!child) return std::nullopt;
    return std::string(child.text().get());
}

} // namespace tessivor
