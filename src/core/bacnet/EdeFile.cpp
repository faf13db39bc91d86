/*
 * Turns the bytes of an EDE file into a list of accepted object entries. Load_EDE_File reads the
 * file and decodeEdeText converts it to UTF-8. parseEdeText then splits the text into lines, finds
 * the first object line with findEdeDataStart and parses each line with parseEdeLine, keeping only
 * lines whose object type number has a catalogue row. A name or description that XML cannot hold
 * fails the whole load with no entries. A failure carries either a string-table row or a free-text
 * message, and edeLoadMessage turns either into the text shown.
 */
#include "bacnet/EdeFile.hpp"

#include "common/AtomicFile.hpp"
#include "common/Encoding.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"
#include "common/XmlText.hpp"
#include "grid/TextGrid.hpp"
#include "lang/StringTable.hpp"

namespace tessivor::bacnet {

namespace {

// This is the number of fixed columns; everything after the fifteenth separator is kept whole as
// the vendor-specific address.
constexpr int kFieldCount = 15;
// This is an index counted from 0. parseEdeText refuses any text with no more lines than this, so
// a file needs at least seven lines.
constexpr std::size_t kMandatoryLine = 6;

// A yes/no field: "Y" in any case, blanks ignored, as a grid's check box reads.
bool isYes(std::string_view field) { return grid::isTicked(field); }

// "#" then, after blanks, "mandatory" (case-sensitive).
bool isMandatoryLine(std::string_view line) {
    // Blanks after the "#" are trimmed, so "# mandatory" and "#mandatory" both match, but
    // "#Mandatory" does not.
    line = trimView(line);
    if (line.empty() || line.front() != '#') return false;
    return startsWith(trimView(line.substr(1)), "mandatory");
}

// The column-title line: first field "keyname" or "#keyname", any case,
// blanks ignored.
bool isColumnTitleLine(std::string_view line) {
    // Only the text before the first semicolon counts. Every byte at or below space is dropped, so
    // "# Key Name" becomes "#KeyName" and matches once lowered.
    const std::string_view first = line.substr(0, line.find(';'));
    std::string compact;
    for (char c : first)
        if (static_cast<unsigned char>(c) > 0x20) compact += c;
    const std::string lower = toLowerAscii(compact);
    return lower == "keyname" || lower == "#keyname";
}

} // namespace

const ObjectTypeInfo* edeObjectType(int number) { return objectTypeByNumber(number); }

std::string Get_ObjType_EDE(int number) {
    const ObjectTypeInfo* t = edeObjectType(number);
    return t ? std::string(t->name) : "";
}

std::string Get_DataType_EDE(int number) {
    const ObjectTypeInfo* t = edeObjectType(number);
    return t ? std::string(t->valueType) : "";
}

int Get_NumByte_EDE(int number) {
    const ObjectTypeInfo* t = edeObjectType(number);
    return t ? t->valueBytes : 0;
}

// A UTF-8 byte-order mark is stripped even when the rest turns out not to be valid UTF-8; that
// rest is then read as Windows-1252. Plain ASCII passes through unchanged, because the validity
// check comes before the Windows-1252 fallback.
std::string decodeEdeText(std::string_view bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        const std::string_view rest = bytes.substr(3);
        return isValidUtf8(rest) ? std::string(rest) : windows1252ToUtf8(rest);
    }
    if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) return decodeTextWithBom(bytes);
    if (isValidUtf8(bytes)) return std::string(bytes);
    return windows1252ToUtf8(bytes);
}

TBACnet_Var parseEdeLine(std::string_view line) {
    std::string fields[kFieldCount];
    std::string_view rest = trimView(line);
    bool more = true; // whether the line goes on after the last field taken
    // The loop stops after 15 fields or at the first field without a following semicolon. more
    // stays true only when the fifteenth field ended in a semicolon, which leaves the remainder in
    // rest. For example, "a;b;c" fills fields 0 to 2 and clears more.
    for (int i = 0; i < kFieldCount && more; ++i) {
        const std::size_t at = rest.find(';');
        if (at == std::string_view::npos) {
            fields[i] = trim(rest);
            more = false;
        } else {
            fields[i] = trim(rest.substr(0, at));
            rest.remove_prefix(at + 1);
        }
    }

    TBACnet_Var v;
    v.keyName = fields[0];
    v.deviceInstance = readInt(fields[1], -1);
    v.objectName = fields[2];
    // The object type is -1 when field 4 is not a number, and no catalogue row has that number, so
    // such lines are dropped later.
    v.objectType = readInt(fields[3], -1);
    v.objectInstance = readInt(fields[4], -1);
    v.description = fields[5];
    v.presentValueDefault = fields[6];
    v.minPresentValue = fields[7];
    v.maxPresentValue = fields[8];
    v.settable = isYes(fields[9]);
    v.supportsCov = isYes(fields[10]);
    v.highLimit = fields[11];
    v.lowLimit = fields[12];
    v.stateTextReference = fields[13];
    v.unitCode = fields[14];
    if (more) {
        std::string_view vendor = trimView(rest);
        // One trailing semicolon of the remainder is dropped, so "addr;" gives "addr".
        if (!vendor.empty() && vendor.back() == ';') vendor.remove_suffix(1);
        v.vendorSpecificAddress = trim(vendor);
    }
    v.importMark = true;
    v.readMark = true;
    v.writeMark = v.settable;
    return v;
}

// The usual position is checked first: a mandatory line at index 6 puts the data at index 8,
// skipping the line that follows it.
std::optional<int> findEdeDataStart(const std::vector<std::string_view>& lines) {
    if (lines.size() > kMandatoryLine && isMandatoryLine(lines[kMandatoryLine]))
        return static_cast<int>(kMandatoryLine) + 2;
    std::optional<int> start;
    // The loop keeps overwriting start, so the last mandatory line in the file wins.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (isMandatoryLine(lines[i])) start = static_cast<int>(i) + 2;
    if (start) return start;
    // Several exporters leave out the "#mandatory" line but keep the
    // column titles, which stand just before the object lines.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (isColumnTitleLine(trimView(lines[i]))) return static_cast<int>(i) + 1;
    return std::nullopt;
}

EdeLoad parseEdeText(std::string_view text) {
    EdeLoad load;
    // Failures record the message row so that edeLoadMessage can fetch the row's text again later.
    const auto refuse = [&](int row) {
        load.status = LoadStatus::Failed;
        load.messageRow = row;
        load.message = lang::Msg(row);
        return load;
    };
    const std::vector<std::string_view> lines = lang::splitLines(text);
    if (lines.size() <= kMandatoryLine) return refuse(kMsgEdeTooShort);
    const std::optional<int> start = findEdeDataStart(lines);
    if (!start) return refuse(kMsgEdeNoData);
    load.status = LoadStatus::Loaded;
    load.dataStart = *start;
    // The data start may lie past the last line. The loop then runs zero times and the load is
    // Loaded without entries.
    for (std::size_t i = static_cast<std::size_t>(*start); i < lines.size(); ++i) {
        const std::string_view line = trimView(lines[i]);
        if (line.empty()) continue;
        TBACnet_Var entry = parseEdeLine(line);
        // Lines whose type number has no catalogue row are skipped without any message.
        if (!edeObjectType(entry.objectType)) continue;
        for (const auto& [field, text] :
             {std::pair{"object name", &entry.objectName}, std::pair{"description", &entry.description}}) {
            if (const std::optional<std::size_t> at = invalidXmlCharAt(*text)) {
                load.status = LoadStatus::Failed;
                load.entries.clear();
                load.line = static_cast<int>(i) + 1;
                load.message =
                    "line " + std::to_string(i + 1) + ": the " + field + " holds " + describeInvalidXmlChar(*text, *at);
                return load;
            }
        }
        load.entries.push_back(std::move(entry));
    }
    return load;
}

EdeLoad Load_EDE_File(const std::filesystem::path& file) {
    std::string bytes;
    // A read error is caught here and becomes the message, so an unreadable file gives a Failed
    // load instead of an exception.
    try {
        bytes = readRegularFileBytes(file);
    } catch (const std::exception& e) {
        EdeLoad failed;
        failed.status = LoadStatus::Failed;
        failed.file = file;
        failed.message = e.what();
        return failed;
    }
    EdeLoad load = parseEdeText(decodeEdeText(bytes));
    load.file = file;
    // A refused line names the file too; the string-table messages stand alone.
    if (!load && load.messageRow < 0) load.message = quoted(file) + ": " + load.message;
    return load;
}

std::string edeLoadMessage(const EdeLoad& load) {
    // A stored message row wins over the message text, whatever the load's status.
    if (load.messageRow >= 0) return lang::Msg(load.messageRow);
    return load ? std::string() : load.message;
}

} // namespace tessivor::bacnet
