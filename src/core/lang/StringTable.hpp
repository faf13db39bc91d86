#pragma once
#include "common/ResourceFolders.hpp"
#include "lang/BuiltinTexts.hpp"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessivor::lang {

// One entry of a language file: the row it replaces and its new text.
struct LanguageEntry {
    int row;
    std::string text;
};

// Reads one line of a language file ("STR12 = text"). Returns nothing for
// lines that are comments, malformed, carry no text or name a row a
// language file may not replace (see isReplaceableRow).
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
    // The text the windows show for a row: the row's own text, except for
    // a fixed row, which is shown through its translatable twin.
    const std::string& shown(int row) const { return text(isFixedRow(row) ? fixedRowTwin(row) : row); }
    int rowCount() const { return static_cast<int>(rows_.size()); }

    // Every row back to its built-in text.
    void resetToBuiltin();

    // Applies the lines of an already decoded (UTF-8) language file.
    void applyLanguageText(std::string_view text);
    // Reads a language file (encoding chosen by its byte-order mark; without
    // one UTF-8 when the bytes are well-formed UTF-8, else the code page
    // detected from the bytes, Windows-1252 when the detection is unsure;
    // see decodeTextDetectingCodePage) and applies it. Throws tessivor::Error when the file cannot be read or is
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
// Shorthand for Strings().shown(row): every window and message takes its
// texts through it.
const std::string& Msg(int row);
// Msg(row) with %1, %2, ... replaced by `args` in order (a value is not
// expanded again; a missing one is empty).
std::string say(int row, std::initializer_list<std::string_view> args = {});

// The table as a language file a translator can start from: one
// "STRn = text" line (UTF-8) per row a language file may replace, except
// the spare rows (a single blank in a row no window uses), texts with
// leading or trailing blanks (or none at all) between pilcrows; a comment
// line before the twins of the fixed rows says whose they are. With
// `includeFixedRows` the fixed rows are listed too.
std::string languageTemplate(const StringTable& table, bool includeFixedRows);

} // namespace tessivor::lang
