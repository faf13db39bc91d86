#include "lang/StringTable.hpp"

#include "common/AtomicFile.hpp"
#include "common/Encoding.hpp"
#include "common/Error.hpp"
#include "common/Text.hpp"
#include "lang/BuiltinTexts.hpp"

namespace tessivor::lang {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPilcrow = "\xC2\xB6"; // U+00B6 in UTF-8
constexpr std::string_view kComment = "/#/";
} // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::optional<LanguageEntry> parseLanguageLine(std::string_view rawLine) {
    const std::string_view line = trimView(rawLine);
    if (!startsWith(line, "STR")) return std::nullopt;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq < 4) return std::nullopt;

    // The row number runs from the fourth character up to the "=". In the
    // usual form "STR12 = text" the character just before "=" is a
    // separator and is dropped; a digit there ("STR12=text") is part of the
    // number rather than a separator.
    std::string_view number = line.substr(3, eq - 3);
    if (number.back() < '0' || number.back() > '9') number.remove_suffix(1);
    const std::optional<std::int32_t> row = parseInt32(number);
    if (!row || !isReplaceableRow(*row)) return std::nullopt;

    std::string_view text = trimView(line.substr(eq + 1));
    if (text.empty()) return std::nullopt;
    if (const std::size_t c = text.find(kComment); c != std::string_view::npos) {
        text = trimView(text.substr(0, c));
        // A line that holds only a comment after "=" is a note, not a text.
        if (text.empty()) return std::nullopt;
    }
    if (startsWith(text, kPilcrow)) text.remove_prefix(kPilcrow.size());
    if (const std::size_t p = text.find(kPilcrow); p != std::string_view::npos) text = text.substr(0, p);
    return LanguageEntry{*row, std::string(text)};
}

StringTable::StringTable() { resetToBuiltin(); }

const std::string& StringTable::text(int row) const {
    static const std::string empty;
    if (row < 0 || row >= rowCount()) return empty;
    return rows_[static_cast<std::size_t>(row)];
}

void StringTable::resetToBuiltin() {
    rows_.assign(kRowCount, " ");
    for (const BuiltinRow& r : builtinRows()) rows_[static_cast<std::size_t>(r.row)] = std::string(r.text);
    for (int row = Max_Lang_Index; row < kSpecifiedRowCount; ++row)
        rows_[static_cast<std::size_t>(fixedRowTwin(row))] = rows_[static_cast<std::size_t>(row)];
}

void StringTable::applyLanguageText(std::string_view text) {
    for (std::string_view line : splitLines(text))
        if (auto entry = parseLanguageLine(line)) rows_[static_cast<std::size_t>(entry->row)] = std::move(entry->text);
}

void StringTable::applyLanguageFile(const fs::path& file) {
    // A FIFO or a device is refused at once: reading one could block the
    // program or never end.
    applyLanguageText(decodeTextDetectingCodePage(readRegularFileBytes(file)).text);
}

void StringTable::loadTexts(const ResourceFolders& languageDirs, std::string& language) {
    resetToBuiltin();
    std::optional<fs::path> file = languageDirs.find(language + ".lng");
    if (!file) {
        language = "English";
        file = languageDirs.find("English.lng");
        if (!file) return;
    }
    try {
        applyLanguageFile(*file);
    } catch (const Error&) {
        // An unreadable language file is like a missing one: the texts
        // stay English, and the user still gets a working program.
    }
}

StringTable& Strings() {
    static StringTable table;
    return table;
}

const std::string& Msg(int row) { return Strings().shown(row); }

std::string say(int row, std::initializer_list<std::string_view> args) {
    const std::string& pattern = Msg(row);
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < args.size()) out += *(args.begin() + n);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string languageTemplate(const StringTable& table, bool includeFixedRows) {
    std::string out;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (!isReplaceableRow(row) && !(includeFixedRows && isFixedRow(row))) continue;
        if (row == kFixedTwinFirst)
            out += "Rows " + std::to_string(fixedRowTwin(Max_Lang_Index)) + " to " +
                   std::to_string(fixedRowTwin(kSpecifiedRowCount - 1)) + " are the texts of rows " +
                   std::to_string(Max_Lang_Index) + " to " + std::to_string(kSpecifiedRowCount - 1) +
                   " in the windows: translate them here.\n";
        const std::string& text = table.text(row);
        // Spare rows hold a single blank and are left out; a row the windows
        // use keeps its line even when its text is a single blank.
        if (text == " " && !isUsedBlankRow(row)) continue;
        const bool delimit = text.empty() || text != trimView(text);
        out += "STR" + std::to_string(row) + " = ";
        if (delimit) out += kPilcrow;
        out += text;
        if (delimit) out += kPilcrow;
        out += '\n';
    }
    return out;
}

} // namespace tessivor::lang
