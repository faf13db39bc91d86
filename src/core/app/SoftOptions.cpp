/*
 * Decisions of the options dialog and of the version check, kept apart from any window. The
 * version check turns the service's text answer into a VersionFinding and builds the request
 * address from a base address. The language functions list the language files across the
 * ResourceFolders and split them into pages of kLanguageSlots slots, each with its flag picture.
 * SoftOptionsEditor holds the dialog's state: open() fills it from the settings and the language
 * folders, the page and slot calls read it, and store() writes it back on OK.
 */
#include "app/SoftOptions.hpp"

#include "common/Identity.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"

#include <algorithm>
#include <set>

namespace tessivor::app {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kVersionPath = "/home/download/GetversionSW.asp?nomesw=";
constexpr std::string_view kUnknownVersion = "VER. 0.000";
constexpr std::string_view kLanguageExt = ".lng";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

// "VER. 1.020": the blank is at index 3, the part is "1.020", and '1', '0', '2', '0' give 1020.
// The second character of the part is never looked at.
int Conv_Version(std::string_view text) {
    const std::size_t blank = text.find(' ');
    const std::string_view part = trimView(blank == std::string_view::npos ? text : text.substr(blank + 1));
    if (part.size() < 5) return -1;
    const char digits[4] = {part[0], part[2], part[3], part[4]};
    int value = 0;
    for (char d : digits) {
        if (!isDigit(d)) return -1;
        value = value * 10 + (d - '0');
    }
    return value;
}

// Both sides go through Conv_Version, so a local 1010 and an answer "VER. 1.020" give true; an
// unreadable side on either end gives false. The comparison with "VER. 0.000" is made after
// upper-casing, so any letter case of that answer counts.
bool Check_Version(std::string_view answer) {
    const std::string_view trimmed = trimView(answer);
    if (trimmed.empty() || toUpperAscii(trimmed) == kUnknownVersion) return false;
    const int local = Conv_Version(Program_Version);
    const int remote = Conv_Version(trimmed);
    return local != -1 && remote != -1 && remote > local;
}

// "VER.1.020" starts with "VER." but has no blank, so Conv_Version reads the whole text, meets 'V'
// and gives -1: NoService. "VER. 0.000" passes both tests and gives 0, which Check_Version turns
// into Current.
VersionFinding versionFinding(std::string_view answer) {
    const std::string upper = toUpperAscii(trimView(answer));
    // The service answers "VER. " and a version; anything else (an empty
    // answer of a failed request, a page of a proxy or a portal) is no
    // answer of the service.
    if (!startsWith(upper, "VER.") || Conv_Version(trimView(answer)) < 0) return VersionFinding::NoService;
    return Check_Version(answer) ? VersionFinding::Newer : VersionFinding::Current;
}

// A timeout wins over a reason; with neither, the general row is used.
std::string noServiceText(bool timedOut, int timeoutSeconds, std::string_view reason) {
    if (timedOut) return lang::say(6260, {std::to_string(timeoutSeconds)});
    if (!reason.empty()) return lang::say(6261, {reason});
    return lang::say(6262);
}

std::optional<std::string> versionRequestUrl(std::string_view baseAddress) {
    std::string_view base = trimView(baseAddress);
    const std::string lower = toLowerAscii(base);
    if (!startsWith(lower, "http://") && !startsWith(lower, "https://")) return std::nullopt;
    // Only a host (with port) may follow the scheme: no path, query or user.
    const std::size_t hostStart = lower.find("//") + 2;
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    if (base.size() <= hostStart) return std::nullopt;
    const std::string_view host = base.substr(hostStart);
    if (host.find_first_of("/?#@ \\") != std::string_view::npos) return std::nullopt;
    return std::string(base) + std::string(kVersionPath) + std::string(SW_Code);
}

std::vector<std::string> Create_Lang_List(const ResourceFolders& languageDirs) {
    std::vector<std::string> names;
    std::set<std::string> seen; // names an earlier folder has decided on
    for (const fs::path& languageDir : languageDirs.folders()) {
        std::error_code ec;
        // An error opening or stepping through a folder ends that folder quietly; the later
        // folders are still read.
        for (fs::directory_iterator it(languageDir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() <= kLanguageExt.size() || name.front() == '.') continue;
            if (name.compare(name.size() - kLanguageExt.size(), kLanguageExt.size(), kLanguageExt) != 0) continue;
            std::error_code statusEc;
            const fs::file_status status = fs::status(it->path(), statusEc);
            if (statusEc || !fs::is_regular_file(status)) continue;
            // The name is recorded before the permission test, so a read-only copy in an earlier
            // folder keeps the same name in a later folder off the list.
            if (!seen.insert(name).second) continue;
            const fs::perms mode = status.permissions();
            if ((mode & fs::perms::owner_read) == fs::perms::none || (mode & fs::perms::owner_write) == fs::perms::none)
                continue;
            names.push_back(name);
        }
    }
    // Ties in upper case fall back to byte order, so "A.lng" comes before "a.lng" and the order
    // does not depend on the folders' listing order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = toUpperAscii(a), ub = toUpperAscii(b);
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}

std::optional<fs::path> flagPicture(const ResourceFolders& languageDirs, std::string_view language) {
    const std::string name(language);
    for (const std::string& file :
         {name + ".bmp", name + ".png", std::string("DefaultFlag.bmp"), std::string("DefaultFlag.png")})
        if (std::optional<fs::path> found = languageDirs.find(file)) return found;
    return std::nullopt;
}

std::optional<fs::path> defaultFlagToCreate(const fs::path& languageDir) {
    std::error_code ec;
    if (!fs::is_directory(languageDir, ec)) return std::nullopt;
    for (const char* file : {"DefaultFlag.bmp", "DefaultFlag.png"})
        if (fs::exists(fs::symlink_status(languageDir / file, ec))) return std::nullopt;
    return languageDir / "DefaultFlag.png";
}

int languagePageCount(int files) { return files <= 0 ? 0 : (files + kLanguageSlots - 1) / kLanguageSlots; }

LanguagePage languagePage(const std::vector<std::string>& files, int page, const ResourceFolders& languageDirs) {
    LanguagePage p;
    const int count = static_cast<int>(files.size());
    p.page = page;
    p.pages = languagePageCount(count);
    // A page with no files gets pages 0, so nextVisible is false.
    p.prevVisible = page != 1;
    // Next only where a next page exists: without any file there is no
    // page to go to.
    p.nextVisible = page < p.pages;
    // With 8 files, page 2 starts at index 6 and shows 2 slots; a page past the end shows none.
    // The name drops the last four characters, which assumes every entry ends in ".lng".
    const int first = kLanguageSlots * (page - 1);
    const int shown = std::clamp(count - first, 0, kLanguageSlots);
    for (int k = 0; k < shown; ++k) {
        const std::string& file = files[static_cast<std::size_t>(first + k)];
        LanguageSlot slot;
        slot.file = file;
        slot.name = file.substr(0, file.size() - kLanguageExt.size());
        slot.flag = flagPicture(languageDirs, slot.name);
        p.entries.push_back(std::move(slot));
    }
    return p;
}

ConnectionEnabling Update_CheckBox(bool internetTicked, bool updateTicked) {
    const bool updateEnabled = internetTicked;
    return {updateEnabled, updateEnabled && updateTicked};
}

void SoftOptionsEditor::open(const Settings& settings, const ResourceFolders& languageDirs) {
    languageDirs_ = languageDirs;
    Language_In_Use = settings.Language;
    SL_Languages = Create_Lang_List(languageDirs);
    // The built-in texts are English: English is a choice without a file.
    constexpr std::string_view english = "English.lng";
    // Inserting before the first name whose upper-case form sorts above "ENGLISH.LNG" keeps the
    // list in the order Create_Lang_List made. For "Deutsch.lng" and "Italiano.lng", English goes
    // between them; when no name sorts above it, it goes at the end.
    if (std::find(SL_Languages.begin(), SL_Languages.end(), english) == SL_Languages.end()) {
        const auto at = std::find_if(SL_Languages.begin(), SL_Languages.end(), [&](const std::string& name) {
            return toUpperAscii(name) > toUpperAscii(english);
        });
        SL_Languages.emplace(at, english);
    }
    Show_Page = 1;
    internet = settings.enable_internet;
    update = settings.enable_update;
    jumpFieldTables = settings.enable_jump_field_tables;
    doubleClickAutoSize = settings.Double_Click_Auto_Size;
}

void SoftOptionsEditor::nextPage() {
    // The page count is taken from SL_Languages, which includes the built-in English.
    if (Show_Page + 1 <= languagePageCount(static_cast<int>(SL_Languages.size()))) ++Show_Page;
}

void SoftOptionsEditor::previousPage() {
    if (Show_Page > 1) --Show_Page;
}

std::optional<std::string> SoftOptionsEditor::slotLanguage(int slot) const {
    if (slot < 0 || slot >= kLanguageSlots) return std::nullopt;
    // Page 2, slot 1 gives index 7. The index drops the last four characters (".lng") to give the
    // language name.
    const std::size_t index = static_cast<std::size_t>(kLanguageSlots * (Show_Page - 1) + slot);
    if (Show_Page < 1 || index >= SL_Languages.size()) return std::nullopt;
    const std::string& file = SL_Languages[index];
    return file.substr(0, file.size() - kLanguageExt.size());
}

std::string SoftOptionsEditor::switchQuestion(const std::string& chosen) const {
    return lang::Msg(316) + Language_In_Use + lang::Msg(317) + chosen + lang::Msg(318);
}

std::optional<std::string> SoftOptionsEditor::languageToRestore(const Settings& settings) const {
    // Only the language needs restoring: the check boxes reach the settings only through store().
    if (Language_In_Use == settings.Language) return std::nullopt;
    return settings.Language;
}

void SoftOptionsEditor::store(Settings& settings) const {
    settings.Language = Language_In_Use;
    settings.enable_internet = internet;
    settings.enable_update = update;
    settings.enable_jump_field_tables = jumpFieldTables;
    settings.Double_Click_Auto_Size = doubleClickAutoSize;
}

} // namespace tessivor::app
