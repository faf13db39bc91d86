#include "params/ParGenEditor.hpp"

#include "common/AtomicFile.hpp"
#include "common/Dialogs.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"
#include "params/Certificates.hpp"
#include "params/ParGenChecks.hpp"

#include <algorithm>

namespace tessivor::params {

namespace fs = std::filesystem;

namespace {
// "The parameter file could not be read in full. Before it was replaced,
// the original was kept as "
constexpr int kMsgBackupKept = 6544;
constexpr int kMsgCannotRemove = 6545;
} // namespace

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
    opened(load.status == LoadStatus::Failed);
    return load;
}

LoadResult ParGenEditor::open(const fs::path& file) {
    LoadResult load = show(file);
    if (load.status == LoadStatus::Failed) {
        values = newParGenValues(values);
        markUnchanged();
    }
    return load;
}

std::optional<std::string> ParGenEditor::importCertificate(const fs::path& projectDir, const std::string& box,
                                                           const fs::path& chosen, Dialogs& dialogs) {
    const fs::path target = certificatesFolder(projectDir) / chosen.filename();
    // What the folder holds under that name before the first copy of this
    // opening. A file whose content cannot be read (or a folder in its
    // place, which the copy refuses) is not remembered: there would be
    // nothing to give back.
    bool remember = std::none_of(former_.begin(), former_.end(), [&](const FormerFile& f) { return f.file == target; });
    std::optional<std::string> before;
    if (remember && fileExists(target)) {
        std::error_code ec;
        remember = fs::is_regular_file(target, ec);
        try {
            if (remember) before = readRegularFileBytes(target);
        } catch (const Error&) {
            remember = false;
        }
    }

    std::optional<std::string> name = params::importCertificate(projectDir, chosen, dialogs);
    if (!name) return name;
    values.setText(box, *name);
    // Remembered only when the folder changed: a file picked from the
    // folder itself was not copied.
    if (remember && (!before || readRegularFileBytes(target) != *before)) former_.push_back({target, std::move(before)});
    return name;
}

Problems ParGenEditor::problems() const {
    Problems all = storableProblems(values);
    for (Problem& p : parGenProblems(values)) all.push_back(std::move(p));
    return all;
}

bool ParGenEditor::isModified() const { return values != unchanged_ || !former_.empty(); }

void ParGenEditor::discard() {
    while (!former_.empty()) {
        const FormerFile& f = former_.back();
        if (f.content) {
            writeFileAtomic(f.file, *f.content, fs::perms::owner_read | fs::perms::owner_write);
        } else {
            std::error_code ec;
            fs::remove(f.file, ec);
            if (ec) throw Error(lang::say(kMsgCannotRemove, {quoted(f.file), ec.message()}));
        }
        former_.pop_back();
    }
}

void ParGenEditor::write(const fs::path& file) { saveParGen(values, file); }

void ParGenEditor::markUnchanged() {
    unchanged_ = values;
    // Saved: the copied files belong to the project now.
    former_.clear();
}

int ParGenEditor::backupMessageRow() const { return kMsgBackupKept; }

} // namespace tessivor::params
