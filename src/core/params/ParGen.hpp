#pragma once
// The communication parameters of a project: the 137 values of ParGen.xml,
// the controls of the "Set Communication" window that hold them, and how
// the file is read and written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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

// How the image compiler takes an element's text into the converter's
// image. It reads every element on its own: a missing element, or a number
// that is not one, takes the element's image default, which is not always
// the window's default.
enum class ImageReading {
    None,           // the window's alone (Select_Device, the values this model hides)
    Integer,        // a decimal number (parseInt32), stored cut to the field's bytes
    Flag,           // set when the text is exactly "1"
    FlagUnlessZero, // set unless the text is exactly "0" or the element is missing
    Latin1,         // one byte per character (the low 8 bits of its UTF-16 unit), at most `chars`
    Utf8,           // a text of the MQTT section, as it stands
    Certificate,    // the name of a file in Certificates, whose text goes into the image
    ModemValue,     // a value of the modem's set-up text (Latin-1, all values 512 characters together)
    AuthType,       // an authentication type of the modem text, as its code
    MainSim,        // "SIM 2" exactly for the second SIM, anything else the first
};

struct ImageField {
    ImageReading reading = ImageReading::None;
    // Integer: the value taken for a missing element or a text that holds
    // no number; the field's width in bytes; the values the field carries
    // as the window shows them (others wrap or are cut).
    std::int32_t number = 0;
    int bytes = 0;
    std::int64_t min = 0, max = 0;
    // Latin1: the text taken for a missing element; the characters the
    // field holds.
    std::string_view text;
    std::size_t chars = 0;
    // The field of the image that holds this value and nothing else, as
    // image/ImageReader names it ("mqtt.Server_Port"); empty when the value
    // shares a field (an octet of an address, a bit, the modem text) or is
    // mapped to another number.
    std::string_view field;
};

// One element of ParGen.xml and the control that edits it.
struct Element {
    std::string name;    // element name in ParGen.xml
    std::string control; // control of the window holding the value
    Encoding encoding = Encoding::Text;
    // Items of a drop-down list (Index, ItemText), English texts.
    std::vector<std::string_view> items;
    // For the lists whose items come from the string table: the row of the
    // first item (the others follow it); 0 for fixed lists.
    int firstItemRow = 0;
    Value newValue;     // a new project (no ParGen.xml)
    Value missingValue; // the file exists but lacks the element
    // A new project leaves the control as it was (the reprogramming values).
    bool keptForNewProject = false;
    // How the image compiler reads it (ParGenImage.hpp uses it).
    ImageField image;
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

// The texts of the elements as a reader finds them, one per element in
// file order; nothing for an element the file lacks.
class ParGenTexts {
public:
    // The first child of `root` with each element's name.
    static ParGenTexts fromXml(pugi::xml_node root);
    // What the window writes for `values`: every element present.
    static ParGenTexts fromValues(const ParGenValues& values);

    const std::optional<std::string>& at(std::size_t i) const { return texts_.at(i); }
    const std::optional<std::string>& at(std::string_view name) const;

private:
    std::vector<std::optional<std::string>> texts_;
};

// The text the window writes for element `i` holding `value`.
std::string encodedText(std::size_t i, const Value& value);

// Decodes the elements found under `root` (each on its own: a missing or
// undecodable element takes its Missing value). With `replaced`, notes
// every element the window would write differently on save, in file
// order: a list element whose stored text names no item of its list (an
// Index that is not a position in the list, blanks and a sign allowed; an
// ItemText that matches no item), which the window cannot show; and every
// element whose save would change what the image carries (a flag the image
// reads as a number, such as "01" or "-1"; a missing element whose image
// default differs from the window's), marked changesImage.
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
