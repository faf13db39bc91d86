#include "common/Xml.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/Paths.hpp"

#include <tuple>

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

LoadResult parseXmlFile(pugi::xml_document& doc, const fs::path& file) {
    LoadResult result;
    result.file = file;
    // The parser reads the file into its own buffer and parses it in place.
    // A blank-only element text (a password of spaces) is a value and is kept.
    const pugi::xml_parse_result parsed =
        doc.load_file(file.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (parsed) {
        result.status = LoadStatus::Loaded;
        return result;
    }
    result.status = LoadStatus::Failed;
    try {
        if (parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error ||
            parsed.status == pugi::status_out_of_memory) {
            readFileBytes(file); // throws naming the file and the reason
            result.message = "Cannot read " + quoted(file) + ": " + parsed.description();
            return result;
        }
        // The line and column of the offset, counted in the file as it is.
        const std::string bytes = readFileBytes(file);
        std::tie(result.line, result.column) = lineColumn(bytes, parsed.offset);
        std::ostringstream msg;
        msg << quoted(file) << " is not well-formed XML: " << parsed.description() << " at line " << result.line
            << ", column " << result.column;
        result.message = msg.str();
    } catch (const Error& e) {
        result.message = e.what();
    }
    return result;
}

void loadXmlFile(pugi::xml_document& doc, const fs::path& file) {
    const LoadResult result = parseXmlFile(doc, file);
    if (!result) throw Error(result.message);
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
