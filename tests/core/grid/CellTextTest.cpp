/*
 * Tests cellFromText, which turns typed or pasted text into the value a column's cell stores and
 * returns a CellInput with accepted, text and reason. Each ColumnKind has its own rule, and a
 * refusal must carry a reason that quotes the input and names what would fit.
 */
#include "grid/CellText.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace tessivor::grid;

namespace {

// Builds a column with a fixed key; only the drop-down cases below depend on the items list.
Column column(ColumnKind kind, std::vector<std::string> items = {}) {
    Column c;
    c.key = "K";
    c.kind = kind;
    c.items = std::move(items);
    return c;
}

struct Case {
    ColumnKind kind;
    const char* text;
    bool accepted;
    const char* cell; // the cell's text when accepted
};

} // namespace

TEST(CellText, EachColumnKindTakesWhatTypingCouldPutThere) {
    const std::vector<std::string> qos{"0", "1", "2"};
    const std::vector<std::string> types{"Int", "SInt", "Float"};
    // Check boxes store Y, N or empty after trimming, and drop-downs match an item whatever its
    // case after trimming, storing the item's spelling. Text and editable lists store the input
    // unchanged, and the row-number column refuses everything.
    const Case cases[] = {
        // check boxes: the spreadsheet spellings of a tick
        {ColumnKind::CheckBox, "Y", true, "Y"},
        {ColumnKind::CheckBox, "y", true, "Y"},
        {ColumnKind::CheckBox, "1", true, "Y"},
        {ColumnKind::CheckBox, "TRUE", true, "Y"},
        {ColumnKind::CheckBox, " True ", true, "Y"},
        {ColumnKind::CheckBox, "n", true, "N"},
        {ColumnKind::CheckBox, "0", true, "N"},
        {ColumnKind::CheckBox, "False", true, "N"},
        {ColumnKind::CheckBox, "", true, ""},
        {ColumnKind::CheckBox, "  ", true, ""},
        {ColumnKind::CheckBox, "yes", false, ""},
        {ColumnKind::CheckBox, "2", false, ""},
        {ColumnKind::CheckBox, "X", false, ""},
        // a fixed list: an item in any case, spelt as the list spells it
        {ColumnKind::DropDown, "float", true, "Float"},
        {ColumnKind::DropDown, " SINT ", true, "SInt"},
        {ColumnKind::DropDown, "Int", true, "Int"},
        {ColumnKind::DropDown, "", true, ""},
        {ColumnKind::DropDown, "Double", false, ""},
        {ColumnKind::DropDown, "In", false, ""},
        // free text and editable lists keep every character
        {ColumnKind::Text, " plant/ahu1/temp ", true, " plant/ahu1/temp "},
        {ColumnKind::Text, "line\r\nbreak", true, "line\r\nbreak"},
        {ColumnKind::EditableDropDown, "analog input", true, "analog input"},
        {ColumnKind::EditableDropDown, "", true, ""},
        // the row number is nobody's to change
        {ColumnKind::RowNumber, "7", false, ""},
    };
    for (const Case& c : cases) {
        // Drop-down cases get the types list; every other kind gets qos.
        const CellInput in = cellFromText(column(c.kind, c.kind == ColumnKind::DropDown ? types : qos), c.text);
        EXPECT_EQ(in.accepted, c.accepted) << c.text;
        // An accepted input must have an empty reason; for a refused one only a non-empty reason
        // is checked, not the text.
        if (c.accepted) {
            EXPECT_EQ(in.text, c.cell) << c.text;
            EXPECT_TRUE(in.reason.empty()) << c.text;
        } else {
            EXPECT_FALSE(in.reason.empty()) << c.text;
        }
    }
}

TEST(CellText, RefusalsSayWhatWasGivenAndWhatFits) {
    const CellInput tick = cellFromText(column(ColumnKind::CheckBox), "maybe");
    EXPECT_NE(tick.reason.find("\"maybe\""), std::string::npos) << tick.reason;
    EXPECT_NE(tick.reason.find("true"), std::string::npos) << tick.reason;

    // A long list is named by its first items, not spelt out.
    std::vector<std::string> positions;
    // The list holds 0 to 1439, so "1440" is just past the last item.
    for (int i = 0; i < 1440; ++i) positions.push_back(std::to_string(i));
    const CellInput pos = cellFromText(column(ColumnKind::DropDown, positions), "1440");
    EXPECT_FALSE(pos.accepted);
    EXPECT_NE(pos.reason.find("\"1440\""), std::string::npos) << pos.reason;
    EXPECT_NE(pos.reason.find("0, 1, 2"), std::string::npos) << pos.reason;
    // Only the leading items are named in the reason, so the last item, 1439, must not appear in
    // it.
    EXPECT_EQ(pos.reason.find("1439"), std::string::npos) << pos.reason;
    EXPECT_TRUE(cellFromText(column(ColumnKind::DropDown, positions), "1439").accepted);

    Column locked = column(ColumnKind::Text);
    // readOnly makes even a Text column, which otherwise takes any text, refuse input.
    locked.readOnly = true;
    EXPECT_FALSE(cellFromText(locked, "x").accepted);
}
