#include "params/MasterType.hpp"

#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"

namespace tessivor::params {

namespace fs = std::filesystem;

std::optional<std::int32_t> masterTypeIn(pugi::xml_node root) {
    const std::optional<std::string> text = childText(root, kMasterTypeElement);
    if (!text) return std::nullopt;
    return readInt(*text, kDefaultMasterType);
}

LoadResult readMasterType(const fs::path& parGenFile, std::int32_t& type) {
    type = kDefaultMasterType;
    LoadResult result;
    result.file = parGenFile;
    try {
        if (parGenFile.empty() || !fileExists(parGenFile)) {
            result.message = quoted(parGenFile) + " does not exist";
            return result;
        }
    } catch (const std::exception& e) {
        result.status = LoadStatus::Failed;
        result.message = e.what();
        return result;
    }
    pugi::xml_document doc;
    result = parseXmlFile(doc, parGenFile);
    if (!result) return result;
    const std::optional<std::int32_t> value = masterTypeIn(rootElement(doc));
    if (!value) {
        result.status = LoadStatus::Missing;
        result.message = quoted(parGenFile) + " has no element " + kMasterTypeElement;
        return result;
    }
    type = *value;
    return result;
}

} // namespace tessivor::params
