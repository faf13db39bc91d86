#pragma once
#include "app/Settings.hpp"
#include "common/ResourceFolders.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::app {

// ---------------------------------------------------------------------------
// Version check
//
// The maker's version service answers a GET of
//   <base>/home/download/GetversionSW.asp?nomesw=RM48260
// with the latest version as text, "VER. 1.020"; "VER. 0.000" means that the
// service knows no version. The request itself is the window's business; the
// decisions are here.

// Version number of a version text: the part after the first blank (the
// whole text without one), trimmed; its 1st, 3rd, 4th and 5th characters
// read as a four-digit number ("VER. 1.020" gives 1020, "1.010" gives 1010).
// -1 when the part is shorter than five characters or those characters are
// not all decimal digits (a sign or a hex prefix is no version).
int Conv_Version(std::string_view text);

// Whether the service's answer names a version newer than Program_Version.
// A failed request passes an empty answer: no newer version.
bool Check_Version(std::string_view answer);

// What a version check found out, for the one who asked:
//   Newer        the service names a newer version
//   Current      the service answered and knows no newer version (its
//                answer "VER. 0.000" included)
//   NoService    the request failed or timed out, or the answer is not
//                the service's ("VER. " and a version): nothing is known
enum class VersionFinding { Newer, Current, NoService };
VersionFinding versionFinding(std::string_view answer);

// What the options dialog says when the check reached no service:
// `timedOut` after `timeoutSeconds`, else the request's error `reason`
// (empty when the answer was not the service's).
std::string noServiceText(bool timedOut, int timeoutSeconds, std::string_view reason);

// Address of the version request for the service at `baseAddress`
// ("https://host" or "http://host:port", a trailing "/" allowed). Nothing
// when the address is not an http or https address.
std::optional<std::string> versionRequestUrl(std::string_view baseAddress);

// ---------------------------------------------------------------------------
// Language files

// Names (with ".lng") of the language files of `languageDirs` the options
// dialog offers, sorted without regard to letter case. Offered: regular
// files (a link to one counts) named "*.lng", not hidden (no leading "."),
// whose mode has the owner's read and write bits; a file without the write
// bit is a read-only file and is left out, for every user, root included.
// A name is judged by the first folder that holds it as a file, as the
// language is loaded from there: the user's copy stands for the installed
// one (a read-only copy hides the language).
std::vector<std::string> Create_Lang_List(const ResourceFolders& languageDirs);

// The flag picture of a language: <language>.bmp, else <language>.png, else
// DefaultFlag.bmp, else DefaultFlag.png, each in the first of
// `languageDirs` that holds it; nothing when none of them is a regular file.
std::optional<std::filesystem::path> flagPicture(const ResourceFolders& languageDirs, std::string_view language);

// Where the program puts its own neutral flag: DefaultFlag.png of
// `languageDir`, when the folder holds neither DefaultFlag.bmp nor
// DefaultFlag.png (a user's picture is never replaced).
std::optional<std::filesystem::path> defaultFlagToCreate(const std::filesystem::path& languageDir);

// ---------------------------------------------------------------------------
// Language pages: six slots per page.

inline constexpr int kLanguageSlots = 6;

// (files + 5) div 6: 0 files give 0 pages, 6 give 1, 7 give 2.
int languagePageCount(int files);

struct LanguageSlot {
    std::string file;                          // "Italiano.lng"
    std::string name;                          // "Italiano"
    std::optional<std::filesystem::path> flag; // hidden when missing
};

struct LanguagePage {
    int page = 1;
    int pages = 0;
    bool prevVisible = false;
    bool nextVisible = false;
    std::vector<LanguageSlot> entries; // the visible slots, at most six
};

// Page `page` (from 1) of `files`.
LanguagePage languagePage(const std::vector<std::string>& files, int page, const ResourceFolders& languageDirs);

// ---------------------------------------------------------------------------
// The options dialog without its window.

// Enabling rule of the connection page: the update box only with the
// Internet box ticked (a disabled box keeps its tick); the check button only
// with the update box enabled and ticked.
struct ConnectionEnabling {
    bool updateEnabled;
    bool checkEnabled;
};
ConnectionEnabling Update_CheckBox(bool internetTicked, bool updateTicked);

class SoftOptionsEditor {
public:
    std::vector<std::string> SL_Languages;
    int Show_Page = 1;
    std::string Language_In_Use;
    // The four check boxes.
    bool internet = false;
    bool update = false;
    bool jumpFieldTables = false;
    bool doubleClickAutoSize = false;

    // Opening the dialog: the language in use, the language list from
    // `languageDirs` (with the built-in English, which is always offered,
    // also without an English.lng) on page 1, the boxes from the settings.
    void open(const Settings& settings, const ResourceFolders& languageDirs);

    LanguagePage page() const { return languagePage(SL_Languages, Show_Page, languageDirs_); }
    // Next and Previous: page forward when the next page exists, back when
    // above page 1.
    void nextPage();
    void previousPage();

    // The language of slot `slot` (0 to 5) of the shown page; nothing for an
    // empty slot.
    std::optional<std::string> slotLanguage(int slot) const;
    // The question asked before switching to `chosen`: rows 316, 317 and
    // 318 around the current and the chosen language.
    std::string switchQuestion(const std::string& chosen) const;

    ConnectionEnabling enabling() const { return Update_CheckBox(internet, update); }

    // OK: the dialog's values into the settings.
    void store(Settings& settings) const;
    // Cancel after another language was chosen: the language the windows
    // must show again (the settings' one); nothing when none was chosen.
    std::optional<std::string> languageToRestore(const Settings& settings) const;

private:
    ResourceFolders languageDirs_{std::vector<std::filesystem::path>()};
};

} // namespace tessivor::app
