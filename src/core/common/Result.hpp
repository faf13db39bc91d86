#pragma once
// The one answer to "did the load work?" and the one shape of a refused OK,
// shared by every project file, the EDE reader and the editors. Made after
// pugixml's xml_parse_result: a status, the file, and a message that already
// says where (file, line and column, or table and row). A loader that fills
// an editor's state (tables, values) returns a LoadResult and fills the
// state it is given; a reader of its own data returns a LoadResult with
// that data beside it (EdeLoad, SettingsLoad).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor {

enum class LoadStatus {
    Missing,    // no file (or, for a single value, no such element): defaults, no failure
    Loaded,     // everything the file holds was taken
    Incomplete, // loading stopped at an error; what came before it was kept
    Failed,     // the file is there but nothing could be taken from it
};

// A value the file holds that the editor would write differently on save:
// a list position outside its list, a flag spelled otherwise than "1" or
// "0", an element the file lacks.
struct ReplacedValue {
    std::string element;  // element (or attribute) name in the file
    std::string stored;   // its text in the file (empty when `missing`)
    std::string written;  // what a save from the editor writes instead
    bool missing = false; // the file lacks the element
    // The image built from the file differs from the one built after the
    // save: the converter would get another value than today.
    bool changesImage = false;
    bool operator==(const ReplacedValue&) const = default;
};

struct LoadResult {
    LoadStatus status = LoadStatus::Missing;
    std::filesystem::path file;
    // Incomplete and Failed: what went wrong, naming the file and where;
    // shown to the user as it stands.
    std::string message;
    // Where the reading stopped, as far as known (0 / empty: not known).
    int line = 0;      // 1-based line in the file (XML that is not well-formed)
    int column = 0;    // 1-based column in that line
    std::string table; // list element of the table the error is in
    int row = 0;       // 1-based row of that table
    // String-table row of the message, when the message is one (-1: not).
    int messageRow = -1;
    // Rows taken into the first and the second table of the file (publish
    // and subscribe, read and write).
    std::array<int, 2> rowsLoaded{};
    // Loaded: values the editor replaces (see ReplacedValue).
    std::vector<ReplacedValue> replaced;

    // True when nothing went wrong: the file was loaded in full, or there
    // was none.
    explicit operator bool() const { return status == LoadStatus::Loaded || status == LoadStatus::Missing; }
    bool exists() const { return status != LoadStatus::Missing; }
};

// A refused OK: the first value a check or the file format does not accept.
struct Refusal {
    int messageRow = -1; // string-table row of the message; -1 when the text is not one
    std::string table;   // list element of the refused table ("MQTT_Publish", "BACnet_Read"); empty for ParGen
    int row = 0;         // 1-based grid row; 0 where there is none
    std::string field;   // attribute of the refused cell, or the element or control refused
    std::string text;    // what the error box shows
    bool operator==(const Refusal&) const = default;
};

enum class Severity {
    Error,   // OK refuses: the image would not be what the window shows, or would not build
    Warning, // OK asks "Save anyway?": the image is what the window shows, but it looks wrong
};

// One finding of a check. Like a refusal it says where (table, row, field),
// so that a window can select it; a list of them holds every finding, in
// the order the checks run.
struct Problem : Refusal {
    Severity severity = Severity::Error;
    bool isError() const { return severity == Severity::Error; }
    bool operator==(const Problem&) const = default;

    static Problem error(Refusal refusal) { return Problem{std::move(refusal), Severity::Error}; }
    static Problem warning(Refusal refusal) { return Problem{std::move(refusal), Severity::Warning}; }
};
using Problems = std::vector<Problem>;

// The first error of a list (what OK shows), or nothing.
std::optional<Refusal> firstError(const Problems& problems);
bool hasErrors(const Problems& problems);
// The warnings of a list, in order.
Problems warningsOf(const Problems& problems);

// What an editor's OK came to.
struct OkResult {
    bool saved = false; // the file was written: the window closes
    // Not saved: the first error, shown in an error box; or, when the user
    // answered No to "Save anyway?", the first warning. The window brings
    // its field into view.
    std::optional<Refusal> refusal;
    std::optional<std::filesystem::path> backup; // the original file was kept there first
};

// The refusal of a text that a project file cannot hold (a control
// character, invalid UTF-8: see XmlText.hpp), or nothing when the text can
// be stored. `table`, `row` and `field` say where the text stands (table
// empty for an element of its own); the message names them.
std::optional<Refusal> refuseUnstorableText(std::string_view text, const std::string& table, int row,
                                            const std::string& field);

} // namespace tessivor
