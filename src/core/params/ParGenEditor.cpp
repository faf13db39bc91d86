#include "params/ParGenEditor.hpp"

#include "common/Dialogs.hpp"
#include "common/FileGuard.hpp"
#include "common/Text.hpp"
#include "lang/Messages.hpp"
#include "params/Certificates.hpp"
#include "params/ParGenChecks.hpp"

namespace tessivor::params {

namespace fs = std::filesystem;

Problems storableProblems(const ParGenValues& values) {
    Problems problems;
    const auto elements = parGenElements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto* text = std::get_if<std::string>(&values.at(i));
        if (!text) continue;
        if (auto refusal = refuseUnstorableText(*text, {}, 0, elements[i].name))
            problems.push_back(Problem::error(std::move(*refusal)));
    }
    return problems;
}

std::optional<Refusal> checkStorable(const ParGenValues& values) { return firstError(storableProblems(values)); }

Problems replacedInImageProblems(const LoadResult& load) {
    Problems problems;
    for (const ReplacedValue& r : load.replaced)
        if (r.changesImage) problems.push_back(Problem::error({-1, {}, 0, r.element, replacedValueText(r)}));
    return problems;
}

namespace {
// How the window shows an element holding `written`.
std::string shownAs(const Element& e, const std::string& written) {
    switch (e.encoding) {
    case Encoding::Flag:
    case Encoding::NumericFlag: return written == "1" ? "ticked" : "unticked";
    case Encoding::Index: return "\"" + std::string(e.items.at(std::stoul(written))) + "\"";
    case Encoding::ItemText:
    case Encoding::Text: break;
    }
    return "\"" + written + "\"";
}
// Whether the window can show a list element's text as one of its items.
bool windowShows(const Element& e, const std::string& stored) {
    if (e.encoding == Encoding::Index) {
        const std::optional<std::int32_t> n = parseInt32(stored);
        return n && *n >= 0 && static_cast<std::size_t>(*n) < e.items.size();
    }
    if (e.encoding == Encoding::ItemText) {
        for (std::string_view item : e.items)
            if (equalsIgnoreCaseAscii(item, stored)) return true;
        return false;
    }
    return true;
}
} // namespace

std::string replacedValueText(const ReplacedValue& value) {
    const Element& e = element(value.element);
    const std::string writes = "; saving from the window would write \"" + value.written + "\"";
    if (value.missing)
        return "the element " + value.element + " is missing, which the window shows as " + shownAs(e, value.written) +
               writes + " and change what the converter gets";
    if (!windowShows(e, value.stored))
        return "the element " + value.element + " holds \"" + value.stored + "\", which the window cannot show" +
               writes;
    return "the element " + value.element + " holds \"" + value.stored + "\", which the window shows as " +
           shownAs(e, value.written) + writes + " and change what the converter gets";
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

Problems ParGenEditor::problems() const {
    Problems all = storableProblems(values);
    for (Problem& p : parGenProblems(values)) all.push_back(std::move(p));
    return all;
}

std::optional<Refusal> ParGenEditor::check() const { return firstError(problems()); }

OkResult ParGenEditor::ok(const fs::path& file, Dialogs& dialogs) {
    OkResult result;
    result.refusal = lang::refuseOrConfirm(problems(), dialogs);
    if (result.refusal) return result;
    if (keepOriginal_) result.backup = keepBackup(file);
    saveParGen(values, file);
    keepOriginal_ = false;
    result.saved = true;
    return result;
}

} // namespace tessivor::params
