#pragma once
// The communication parameters of a project: the 137 values of ParGen.xml,
// the controls of the "Set Communication" window that hold them, and how
// the file is read and written.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <pugixml.hpp>

#include "common/Result.hpp"

namespace tessivor::params {

// How a value is stored as the text of its element.
enum class Encoding {
    Text,        // the box's text exactly as typed
    Flag,        // "1" checked, "0" not; read back checked only for exactly "1"
    NumericFlag, // written like Flag; read back checked when the text reads as the integer 1 ("01" too)
    Index,       // 0-based position of the selected list item, as a decimal number
    ItemText,    // text of the selected item; read back ignoring case, first item when none matches
};

// What a control holds: text (edit boxes), checked state (check boxes) or
// the selected item's 0-based position (drop-down lists, item-text lists
// included).
using Value = std::variant<std::string, bool, int>;

// One element of ParGen.xml and the control that edits it.
struct Element {
    std::string name;    // element name in ParGen.xml
    std::string control; // control of the window holding the value
    Encoding encoding;
    // Items of a drop-down list (Index, ItemText), English texts.
    std::vector<std::string_view> items;
    // For the lists whose items come from the string table: the row of the
    // first item (the others follow it); 0 for fixed lists.
    int firstItemRow = 0;
    Value newValue;     // a new project (no ParGen.xml)
    Value missingValue; // the file exists but lacks the element
    // A new project leaves the control as it was (the reprogramming values).
    bool keptForNewProject = false;
    // The image compiler reads the element into the converter's image
    // (all but Select_Device, which only chooses the window's panels).
    bool inImage = true;
};

// The 137 elements, in file order.
std::span<const Element> parGenElements();
inline constexpr std::size_t kParGenElementCount = 137;

// Position of an element in parGenElements(), looked up by element name or
// control name; throws std::out_of_range for a name that is neither.
std::size_t elementIndex(std::string_view name);
const Element& element(std::string_view name);

// The values of the window's controls, one per element, in file order.
// Default-constructed: every box empty, every check box unchecked, every
// list on its first item, as the window holds them before its first load.
class ParGenValues {
public:
    ParGenValues();

    // Access by element name or control name. The kind asked for must match
    // the element's encoding (std::logic_error otherwise).
    const std::string& text(std::string_view name) const;
    bool checked(std::string_view name) const;
    int index(std::string_view name) const;
    void setText(std::string_view name, std::string text);
    void setChecked(std::string_view name, bool checked);
    // Throws std::out_of_range for a position outside the list.
    void setIndex(std::string_view name, int index);

    // Text of the selected item (for the lists).
    std::string_view itemText(std::string_view name) const;

    const Value& at(std::size_t i) const { return values_.at(i); }
    void set(std::size_t i, Value v);

    bool operator==(const ParGenValues&) const = default;

private:
    std::vector<Value> values_;
};

// The New values; the three reprogramming controls keep what `shownBefore`
// holds.
ParGenValues newParGenValues(const ParGenValues& shownBefore = {});
// The Missing value of every element: what a file with an empty root gives.
ParGenValues missingParGenValues();

// Decodes the elements found under `root` (each on its own: a missing or
// undecodable element takes its Missing value). With `replaced`, notes
// every list element whose stored text names no item of its list (an
// Index that is not a position in the list, blanks and a sign allowed; an
// ItemText that matches no item): the window cannot show that value and
// writes its own choice on save.
ParGenValues decodeParGen(pugi::xml_node root, std::vector<ReplacedValue>* replaced = nullptr);

// Load as the window does when it is shown, into `values`: the New values
// (keeping the reprogramming values of `shownBefore`) when `file` does not
// exist (Missing), else the file's values (Loaded, with the list values the
// window replaces in `replaced`). Failed, with `values` left as they were,
// when the file cannot be looked at or read or is not well-formed XML; the
// message names the file, the reason and the position. Never throws for a
// bad file.
LoadResult loadParGenFile(const std::filesystem::path& file, ParGenValues& values,
                          const ParGenValues& shownBefore = {});

// loadParGenFile for callers that stop at a bad file: returns the values,
// or raises tessivor::Error with the load's message.
ParGenValues loadParGen(const std::filesystem::path& file, const ParGenValues& shownBefore = {});

// The file's content: root "Par_Gen" with the 137 elements in order, then
// the version comment; no declaration, indentation or line breaks.
std::string parGenXml(const ParGenValues& values);

// Replaces `file` atomically with parGenXml(values). The file holds
// passwords, so it is readable and writable by its owner only. Throws
// tessivor::Error when it cannot be written.
void saveParGen(const ParGenValues& values, const std::filesystem::path& file);

} // namespace tessivor::params
