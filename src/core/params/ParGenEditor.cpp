#include "params/ParGenEditor.hpp"

#include "common/AtomicFile.hpp"
#include "common/Dialogs.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "lang/StringTable.hpp"
#include "params/Certificates.hpp"
#include "params/ParGenChecks.hpp"
#include "params/ParGenWindow.hpp"

#include <algorithm>

namespace tessivor::params {

namespace fs = std::filesystem;

namespace {
// "The parameter file could not be read in full. Before it was replaced,
// the original was kept as "
constexpr int kMsgBackupKept = 6544;
constexpr int kMsgCannotRemove = 6545;
} // namespace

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

std::optional<Refusal> ParGenEditor::check() const {
    std::optional<Refusal> refusal = checkStorable(values);
    if (!refusal) refusal = Controllo_Dati(values);
    if (refusal && namesDisablingSetting)
        if (const auto control = refusedControl(*refusal))
            if (const std::string why = disabledReason(values, *control); !why.empty()) refusal->text += "\n" + why;
    return refusal;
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
