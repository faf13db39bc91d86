/*
 * Builds the text of an EDE file from a list of objects and writes it. Each free text goes through
 * edeField so it cannot break the semicolon-separated layout. edeFileText puts together the header
 * lines, the mandatory/optional marker line, the column titles and one line per object, and
 * writeEdeFile hands the whole text to writeFileAtomic in one piece.
 */
#include "bacnet/EdeWriter.hpp"

#include "common/AtomicFile.hpp"
#include "common/Text.hpp"

namespace tessivor::bacnet {

namespace {
constexpr const char* kEol = "\r\n";
// The first five of the sixteen columns are mandatory and the other eleven optional, one mark per
// title in kTitles.
constexpr const char* kMandatory = "#mandatory;mandatory;mandatory;mandatory;mandatory;optional;optional;optional;"
                                   "optional;optional;optional;optional;optional;optional;optional;optional";
constexpr const char* kTitles = "# keyname;device obj.-instance;object-name;object-type;object-instance;description;"
                                "present-value-default;min-present-value;max-present-value;settable;supports COV;"
                                "hi-limit;low-limit;state-text-reference;unit-code;vendor-specific-address";
} // namespace

std::string edeField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each character is replaced one for one, and bytes of 0x80 and above pass through unchanged,
    // so UTF-8 survives. For example, "a;b\n" becomes "a,b " and then, after trim, "a,b".
    for (const char c : text) {
        if (c == ';')
            out += ',';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            out += ' ';
        else
            out += c;
    }
    return trim(out);
}

std::string edeFileText(const std::vector<TBACnet_Var>& objects, std::string_view projectName,
                        std::string_view timestamp) {
    std::string out;
    out += "PROJECT_NAME;" + edeField(projectName) + kEol;
    out += std::string("VERSION_OF_REFERENCEFILE;1") + kEol;
    out += "TIMESTAMP_OF_LAST_CHANGE;" + edeField(timestamp) + kEol;
    out += std::string("AUTHOR_OF_LAST_CHANGE;Tessivor") + kEol;
    out += std::string("VERSION_OF_LAYOUT;2.2") + kEol;
    out += std::string(kMandatory) + kEol;
    out += std::string(kTitles) + kEol;
    for (const TBACnet_Var& v : objects) {
        // Columns 7 to 9 (present value default, minimum, maximum) stay empty and settable is
        // column 10. Columns 11 to 14 stay empty and unit code is column 15. The final ';' closes
        // column 15 and leaves column 16, the vendor-specific address, empty.
        out += edeField(v.keyName) + ';' + std::to_string(v.deviceInstance) + ';' + edeField(v.objectName) + ';' +
               std::to_string(v.objectType) + ';' + std::to_string(v.objectInstance) + ';' + edeField(v.description) +
               ";;;;" + (v.settable ? "Y" : "N") + ";;;;;" + edeField(v.unitCode) + ';' + kEol;
    }
    return out;
}

void writeEdeFile(const std::filesystem::path& file, const std::vector<TBACnet_Var>& objects,
                  std::string_view projectName, std::string_view timestamp) {
    writeFileAtomic(file, edeFileText(objects, projectName, timestamp));
}

} // namespace tessivor::bacnet
