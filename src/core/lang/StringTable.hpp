#pragma once
#include "common/ResourceFolders.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessivor::lang {

// A language file may replace rows 0 to Max_Lang_Index - 1 only; the rows
// above always keep their built-in text.
inline constexpr int Max_Lang_Index = 5100;

// One entry of a language file: the row it replaces and its new text.
struct LanguageEntry {
    int row;
    std::string text;
};

// Reads one line of a language file ("STR12 = text"). Returns nothing for
// lines that are comments, malformed, out of range or carry no text.
std::optional<LanguageEntry> parseLanguageLine(std::string_view line);

// Splits decoded text into lines at CR, LF or CR LF.
std::vector<std::string_view> splitLines(std::string_view text);

// The process-wide table of every user-visible text, addressed by row.
class StringTable {
public:
    // A table holding the built-in English texts.
    StringTable();

    // Current text of a row; rows outside the table give an empty text.
    const std::string& text(int row) const;
    int rowCount() const { return static_cast<int>(rows_.size()); }

    // Every row back to its built-in text.
    void resetToBuiltin();

    // Applies the lines of an already decoded (UTF-8) language file.
    void applyLanguageText(std::string_view text);
    // Reads a language file (encoding chosen by its byte-order mark; without
    // one UTF-8 when the bytes are well-formed UTF-8, else Windows-1252) and
    // applies it. Throws tessivor::Error when the file cannot be read or is
    // not a regular file (a FIFO, a device).
    void applyLanguageFile(const std::filesystem::path& file);

    // Rebuilds the table: built-in texts, then the file `language`.lng of
    // the first of `languageDirs` that holds it (the user's copy before the
    // installed one); when no folder does, `language` becomes "English" and
    // English.lng is applied when present. An unreadable file leaves the
    // built-in texts in place.
    void loadTexts(const ResourceFolders& languageDirs, std::string& language);

private:
    std::vector<std::string> rows_;
};

// The table the whole program reads its texts from.
StringTable& Strings();
// Shorthand for Strings().text(row).
const std::string& Msg(int row);

// The table as a language file a translator can start from: one
// "STRn = text" line (UTF-8) per row except the spare rows (a single blank
// in a row no window uses),
// texts with leading or trailing blanks (or none at all) between pilcrows.
// With `includeFixedRows` the rows from Max_Lang_Index up are listed too.
std::string languageTemplate(const StringTable& table, bool includeFixedRows);

} // namespace tessivor::lang
