#include "params/ParGenEditor.hpp"

#include "common/Dialogs.hpp"
#include "common/FileGuard.hpp"
#include "common/Text.hpp"
#include "lang/Messages.hpp"
#include "lang/StringTable.hpp"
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
// Texts of the replaced values.
constexpr int kMsgNotShown = 6435;
constexpr int kMsgShownOtherwise = 6436;
constexpr int kMsgMissing = 6437;
constexpr int kMsgTicked = 6438;
constexpr int kMsgUnticked = 6439;

// How the window shows an element holding `written`.
std::string shownAs(const Element& e, const std::string& written) {
    switch (e.encoding) {
    case Encoding::Flag:
    case Encoding::NumericFlag: return lang::Msg(written == "1" ? kMsgTicked : kMsgUnticked);
    case Encoding::Index: {
        const auto i = std::stoul(written);
        return "\"" + (e.firstItemRow > 0 ? lang::Msg(e.firstItemRow + static_cast<int>(i)) : std::string(e.items.at(i))) +
               "\"";
    }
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
    if (value.missing) return lang::say(kMsgMissing, {value.element, shownAs(e, value.written), value.written});
    if (!windowShows(e, value.stored)) return lang::say(kMsgNotShown, {value.element, value.stored, value.written});
    return lang::say(kMsgShownOtherwise, {value.element, value.stored, shownAs(e, value.written), value.written});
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
