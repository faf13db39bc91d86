#include "params/ParGenEditor.hpp"

#include "common/Dialogs.hpp"
#include "common/FileGuard.hpp"
#include "lang/StringTable.hpp"
#include "params/Certificates.hpp"
#include "params/ParGenChecks.hpp"

namespace tessivor::params {

namespace fs = std::filesystem;

std::optional<Refusal> checkStorable(const ParGenValues& values) {
    const auto elements = parGenElements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto* text = std::get_if<std::string>(&values.at(i));
        if (!text) continue;
        if (auto refusal = refuseUnstorableText(*text, {}, 0, elements[i].name)) return refusal;
    }
    return std::nullopt;
}

std::optional<ReplacedValue> firstReplacedInImage(const LoadResult& load) {
    for (const ReplacedValue& r : load.replaced)
        if (element(r.element).inImage) return r;
    return std::nullopt;
}

std::string replacedValueText(const ReplacedValue& value) {
    return lang::say(6435, {value.element, value.stored, value.written});
}

LoadResult ParGenEditor::show(const fs::path& file) {
    LoadResult load = loadParGenFile(file, values, values);
    keepOriginal_ = load.status == LoadStatus::Failed;
    return load;
}

std::optional<std::string> ParGenEditor::importCertificate(const fs::path& projectDir, const std::string& box,
                                                           const fs::path& chosen, Dialogs& dialogs) {
    std::optional<std::string> name = params::importCertificate(projectDir, chosen, dialogs);
    if (name) values.setText(box, *name);
    return name;
}

std::optional<Refusal> ParGenEditor::check() const {
    if (auto refusal = checkStorable(values)) return refusal;
    return Controllo_Dati(values);
}

OkResult ParGenEditor::ok(const fs::path& file, Dialogs& dialogs) {
    OkResult result;
    result.refusal = check();
    if (result.refusal) {
        dialogs.error(result.refusal->text);
        return result;
    }
    if (keepOriginal_) result.backup = keepBackup(file);
    saveParGen(values, file);
    keepOriginal_ = false;
    result.saved = true;
    return result;
}

} // namespace tessivor::params
