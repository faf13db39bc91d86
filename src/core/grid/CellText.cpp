/*
 * Turns a text entering a cell into the value its column stores, or into a refusal with a message.
 * cellFromText looks at read-only first and then at the column kind. Check boxes map a fixed set
 * of words to "Y" or "N", fixed lists match an item ignoring ASCII case, and the free-text kinds
 * take the text unchanged.
 */
#include "grid/CellText.hpp"

#include "common/Text.hpp"
#include "lang/StringTable.hpp"

#include <array>

namespace tessivor::grid {

namespace {

CellInput accept(std::string text) { return {true, std::move(text), {}}; }
CellInput refuse(std::string reason) { return {false, {}, std::move(reason)}; }

// The first items of a list, for a refusal: a list of 1440 positions is not
// spelt out in full.
std::string someItems(const std::vector<std::string>& items) {
    // Six items at most; a list of eight items gives "a, b, c, d, e, f, …".
    constexpr std::size_t kShown = 6;
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < kShown; ++i) {
        if (i > 0) out += ", ";
        out += items[i];
    }
    if (items.size() > kShown) out += ", …";
    return out;
}

CellInput checkBox(std::string_view text) {
    const std::string_view t = trimView(text);
    // A text of blanks only empties the box instead of being refused.
    if (t.empty()) return accept({});
    static constexpr std::array<std::string_view, 3> kTicked{"Y", "1", "true"};
    static constexpr std::array<std::string_view, 3> kUnticked{"N", "0", "false"};
    for (std::string_view y : kTicked)
        if (equalsIgnoreCaseAscii(t, y)) return accept("Y");
    for (std::string_view n : kUnticked)
        if (equalsIgnoreCaseAscii(t, n)) return accept("N");
    // The refusal quotes the text as given, blanks included, not the trimmed one.
    return refuse(lang::say(kMsgNoCheckValue, {text}));
}

CellInput listItem(const Column& column, std::string_view text) {
    const std::string_view t = trimView(text);
    if (t.empty()) return accept({});
    for (const std::string& item : column.items)
        if (equalsIgnoreCaseAscii(t, item)) return accept(item);
    return refuse(lang::say(kMsgNoListItem, {text, someItems(column.items)}));
}

} // namespace

CellInput cellFromText(const Column& column, std::string_view text) {
    // Read-only is tested before the kind, so a locked check box or list refuses every text, the
    // empty one too.
    if (column.readOnly) return refuse(lang::Msg(kMsgCellLocked));
    switch (column.kind) {
    case ColumnKind::RowNumber: return refuse(lang::Msg(kMsgCellLocked));
    case ColumnKind::CheckBox: return checkBox(text);
    case ColumnKind::DropDown: return listItem(column, text);
    case ColumnKind::EditableDropDown:
    case ColumnKind::Text: break;
    }
    // Text and editable lists reach this point: the text is stored verbatim, untrimmed.
    return accept(std::string(text));
}

std::string columnTitle(const Column& column) {
    return column.headerRow >= 0 ? lang::Msg(column.headerRow) : column.key;
}

} // namespace tessivor::grid
