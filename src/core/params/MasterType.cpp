/*
 * Reads the BACnet master type from a ParGen.xml, turning a missing file, an unreadable file or an
 * absent element into a LoadResult while `type` keeps the default.
 */
#include "params/MasterType.hpp"

#include "common/Paths.hpp"
#include "common/Xml.hpp"
#include "lang/StringTable.hpp"
#include "params/ParGenImage.hpp"

namespace tessivor::params {

namespace fs = std::filesystem;

std::optional<std::int32_t> masterTypeIn(pugi::xml_node root) {
    const std::optional<std::string> text = childText(root, kMasterTypeElement);
    if (!text) return std::nullopt;
    return imageNumber(element(kMasterTypeElement), text);
}

LoadResult readMasterType(const fs::path& parGenFile, std::int32_t& type) {
    // Set first so every early return leaves the default in `type`.
    type = kDefaultMasterType;
    pugi::xml_document doc;
    LoadResult result = parGenFile.empty() ? LoadResult{} : openXmlFile(doc, parGenFile);
    result.file = parGenFile;
    if (result.status == LoadStatus::Missing) {
        result.message = lang::say(6433, {quoted(parGenFile)});
        return result;
    }
    if (!result) return result;
    const std::optional<std::int32_t> value = masterTypeIn(rootElement(doc));
    if (!value) {
        // A readable file without the element still reports Missing, with its own message naming
        // the element.
        result.status = LoadStatus::Missing;
        result.message = lang::say(6434, {quoted(parGenFile), kMasterTypeElement});
        return result;
    }
    type = *value;
    return result;
}

} // namespace tessivor::params
