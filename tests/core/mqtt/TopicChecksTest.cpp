/*
 * Checks the rules that vet the publish and subscribe topic tables. Controllo_dati returns only
 * the first refusal, as an error text with its table, row, field and message row. topicProblems
 * lists every error and warning of every row. Each case starts from a row that passes all rules
 * and overrides a few cells, so the refusal it expects comes from those cells alone. The
 * topic-name and topic-filter validators and the template dollar count are tested separately at
 * the end.
 */
#include "mqtt/TopicChecks.hpp"
#include "mqtt/TopicFile.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace tessivor::mqtt;

namespace {

using Cells = std::vector<std::pair<const char*, std::string>>;

// A row that passes every check; `changes` then overrides some cells.
void setRow(tessivor::grid::TextGrid& g, int row, const Cells& changes) {
    // Every base value is inside its rule: Int allows dimension 2, position 0 is the lowest
    // allowed, and $VALUE$ has an even count of $. The changes are written after the base, so a
    // key given in changes replaces its base value.
    const Cells base{{attr::Topic, "plant/value"},
                     {attr::DataType, "Int"},
                     {attr::Dimension, "2"},
                     {attr::Position, "0"},
                     {attr::Template, "$VALUE$"}};
    for (const auto& [key, text] : base) g.set(row, key, text);
    for (const auto& [key, text] : changes) g.set(row, key, text);
}

// One table case; a refusal of nullopt means Controllo_dati must let the tables through.
struct CheckCase {
    const char* name;
    Cells pub; // publish row 1 (empty: no publish rows)
    Cells sub; // subscribe row 1 (empty: no subscribe rows)
    std::optional<std::string> refusal;
};

// Row 1 is filled only when the case gives cells, so an empty list leaves that table with no topic
// at all.
std::optional<std::string> run(const CheckCase& c) {
    TopicTables t;
    if (!c.pub.empty()) setRow(t.publish, 1, c.pub);
    if (!c.sub.empty()) setRow(t.subscribe, 1, c.sub);
    const auto refusal = Controllo_dati(t);
    // Only the text is compared here; table, row, field and message row are checked in
    // TablesAreCheckedInOrderUpToTheirFirstEmptyTopic.
    if (!refusal) return std::nullopt;
    return refusal->text;
}

} // namespace

TEST(TopicChecks, PublishRules) {
    // Each expected text starts with the row number and the table, and every case here fills
    // publish row 1.
    const std::string dim1248 = "Error row 1!! [MQTT Publish] Dimension must be equal to 1 or 2 or 4 or 8";
    const std::string dim48 = "Error row 1!! [MQTT Publish] Dimension must be equal to 4 or 8";
    // String and Base64 need a dimension above 0, and an empty dimension does not count as above
    // 0.
    const std::string dimPos = "Error row 1!! [MQTT Publish] Dimension must be major of 0";
    const std::string position = "Error row 1!! [MQTT Publish] Position must be beetween 0 and 1439";
    const std::string templ = "Error row 1!! [MQTT Publish] Template not Correct, Check the Keywords";
    // The time rule applies only when OnTimer holds y or Y, blanks allowed; with N or an empty
    // OnTimer even a time of abc passes.
    const std::string time = "Error row 1!! [MQTT Publish] Time(ms) must be between 1 and 1000000000";
    // When a row breaks several rules the first rule in check order wins: data type before
    // position, dimension before position.
    const std::string noType = "Error row 1!! [MQTT Publish] Data Type must be selected";
    // Each case probes the edge of one range. Dimension 8 passes for Int and Float, and Int is
    // matched with blanks and in any letter case. Position 1439 passes, while 1440, -1, an empty
    // cell and hex text are refused. Time passes at 999999999 but not at 1000000000 or 0.
    // 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits, so its refusal shows the
    // whole number is compared. An unknown type such as Double has no dimension rule here.
    const CheckCase cases[] = {
        {"valid row", {{"Topic", "a"}}, {}, std::nullopt},
        {"no data type", {{attr::DataType, " "}}, {}, noType},
        {"Int 3", {{attr::Dimension, "3"}}, {}, dim1248},
        {"Int 8", {{attr::Dimension, "8"}}, {}, std::nullopt},
        {"int in lower case, blanks around: still Int",
         {{attr::DataType, " int "}, {attr::Dimension, "3"}},
         {},
         dim1248},
        {"Float 2", {{attr::DataType, "Float"}, {attr::Dimension, "2"}}, {}, dim48},
        {"Float 8", {{attr::DataType, "Float"}, {attr::Dimension, "8"}}, {}, std::nullopt},
        {"String 0", {{attr::DataType, "String"}, {attr::Dimension, "0"}}, {}, dimPos},
        {"SInt 3", {{attr::DataType, "SInt"}, {attr::Dimension, "3"}}, {}, std::nullopt},
        {"Base64 empty dimension", {{attr::DataType, "Base64"}, {attr::Dimension, ""}}, {}, dimPos},
        {"unknown type with a dimension", {{attr::DataType, "Double"}, {attr::Dimension, "5"}}, {}, std::nullopt},
        {"dimension not a number", {{attr::Dimension, "2x"}}, {}, dim1248},
        {"dimension with blanks", {{attr::Dimension, " 4 "}}, {}, std::nullopt},
        {"position 1439", {{attr::Position, "1439"}}, {}, std::nullopt},
        {"position 1440", {{attr::Position, "1440"}}, {}, position},
        {"position empty", {{attr::Position, ""}}, {}, position},
        {"position -1", {{attr::Position, "-1"}}, {}, position},
        {"position in hex", {{attr::Position, "0x10"}}, {}, position},
        {"template with three $", {{attr::Template, "$VALUE$ at $TIME"}}, {}, templ},
        {"template complete", {{attr::Template, "$VALUE$ at $TIME$"}}, {}, std::nullopt},
        {"template without $", {{attr::Template, "plain"}}, {}, std::nullopt},
        {"template empty", {{attr::Template, ""}}, {}, std::nullopt},
        {"timer 999999999", {{attr::OnTimer, "Y"}, {attr::Time, "999999999"}}, {}, std::nullopt},
        {"timer 1000000000", {{attr::OnTimer, "Y"}, {attr::Time, "1000000000"}}, {}, time},
        {"timer empty", {{attr::OnTimer, "Y"}, {attr::Time, ""}}, {}, time},
        {"timer 0", {{attr::OnTimer, "Y"}, {attr::Time, "0"}}, {}, time},
        {"timer beyond 32 bits", {{attr::OnTimer, "Y"}, {attr::Time, "4294967297"}}, {}, time},
        {"OnTimer y in lower case", {{attr::OnTimer, " y "}, {attr::Time, ""}}, {}, time},
        {"timer off, time empty", {{attr::OnTimer, "N"}, {attr::Time, ""}}, {}, std::nullopt},
        {"timer unticked, time garbage", {{attr::OnTimer, ""}, {attr::Time, "abc"}}, {}, std::nullopt},
        {"nothing else checked",
         {{attr::QoS, ""}, {attr::Retained, "maybe"}, {attr::Dimension, "8"}, {attr::Position, "1439"}},
         {},
         std::nullopt},
        {"first rule of the row wins", {{attr::DataType, ""}, {attr::Position, "5000"}}, {}, noType},
        {"dimension before position", {{attr::Dimension, "3"}, {attr::Position, "5000"}}, {}, dim1248},
    };
    for (const CheckCase& c : cases) {
        // SCOPED_TRACE adds the case name to any failure in this pass, and EXPECT lets the
        // remaining cases still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c), c.refusal);
    }
}

// The subscribe table uses the same messages under its own table name. FLOAT in capitals is still
// matched as Float, and the table has no timer rule, so a Retained of Y alone passes.
TEST(TopicChecks, SubscribeRules) {
    const CheckCase cases[] = {
        {"valid", {}, {{attr::Topic, "in"}}, std::nullopt},
        {"no data type", {}, {{attr::DataType, ""}}, "Error row 1!! [MQTT Subscribe] Data Type must be selected"},
        {"Int 3",
         {},
         {{attr::Dimension, "3"}},
         "Error row 1!! [MQTT Subscribe] Dimension must be equal to 1 or 2 or 4 or 8"},
        {"Float 2",
         {},
         {{attr::DataType, "FLOAT"}, {attr::Dimension, "2"}},
         "Error row 1!! [MQTT Subscribe] Dimension must be equal to 4 or 8"},
        {"String 0",
         {},
         {{attr::DataType, "String"}, {attr::Dimension, "0"}},
         "Error row 1!! [MQTT Subscribe] Dimension must be major of 0"},
        {"position 1440",
         {},
         {{attr::Position, "1440"}},
         "Error row 1!! [MQTT Subscribe] Position must be beetween 0 and 1439"},
        {"odd template",
         {},
         {{attr::Template, "$"}},
         "Error row 1!! [MQTT Subscribe] Template not Correct, Check the Keywords"},
        {"no timer rule in the subscribe table", {}, {{attr::Retained, "Y"}}, std::nullopt},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c), c.refusal);
    }
}

TEST(TopicChecks, TablesAreCheckedInOrderUpToTheirFirstEmptyTopic) {
    TopicTables t;
    setRow(t.publish, 1, {});
    setRow(t.publish, 2, {});
    setRow(t.subscribe, 1, {});
    // Row 2 of subscribe has an empty Position, which the position rule refuses like any other
    // value outside 0 to 1439.
    setRow(t.subscribe, 2, {{attr::Position, ""}});
    // A subscribe error is reported only when every publish row passes.
    auto refusal = Controllo_dati(t);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, "Error row 2!! [MQTT Subscribe] Position must be beetween 0 and 1439");
    // Besides the text, the refusal names the table element, the 1-based data row, the field key
    // and the message row expected for this rule.
    EXPECT_EQ(refusal->table, tableElement(TopicTable::Subscribe));
    EXPECT_EQ(refusal->row, 2);
    EXPECT_EQ(refusal->field, attr::Position);
    EXPECT_EQ(refusal->messageRow, 761);

    // Row 3 is never filled, so the publish table ends there and row 4's missing data type is
    // never checked. The refusal is for row 2, whose Int dimension 0 is not 1, 2, 4 or 8. The
    // publish refusal now wins over the subscribe one.
    setRow(t.publish, 4, {{attr::DataType, ""}});
    setRow(t.publish, 2, {{attr::Dimension, "0"}});
    refusal = Controllo_dati(t);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, "Error row 2!! [MQTT Publish] Dimension must be equal to 1 or 2 or 4 or 8");
    EXPECT_EQ(refusal->messageRow, 753);

    // A Topic of blanks ends the table: rows after it are not checked.
    t.publish.set(2, attr::Topic, "   ");
    t.subscribe.set(2, attr::Topic, "");
    // With both row-2 topics gone each table ends after row 1, whose rows pass, so no refusal
    // remains.
    EXPECT_FALSE(Controllo_dati(t));
}

// These cases show an odd count of $ refused and an even one (0, 2 or 4) accepted, whatever lies
// between them, line breaks included.
TEST(TopicChecks, ErrorInTopicTemplateCountsDollarSigns) {
    EXPECT_FALSE(Error_In_Topic_Template(""));
    EXPECT_FALSE(Error_In_Topic_Template("$$"));
    EXPECT_TRUE(Error_In_Topic_Template("$VALUE$ at $TIME"));
    EXPECT_FALSE(Error_In_Topic_Template("{\r\n\"v\": $VALUE$,\r\n\"d\": \"$DESC$\"\r\n}"));
}

namespace {

// One topicProblems case. Only the first problem of the list is compared, so a case names the
// problem its change should raise first.
struct ProblemCase {
    const char* name;
    Cells pub;              // publish row 1 (empty: none)
    Cells sub;              // subscribe row 1 (empty: none)
    int message;            // of the first problem; 0: none
    const char* field;      // its cell
    bool warning = false;   // a warning, not an error
    bool allowCrLf = false; // the "Allow CR and LF in Template" box
};

// Rows that pass every check, the ones of the image included.
Cells with(Cells cells, const Cells& changes) {
    cells.insert(cells.end(), changes.begin(), changes.end());
    return cells;
}
Cells complete(const Cells& changes) {
    // Controllo_dati passes an empty QoS and any Retained, but topicProblems checks them, so
    // complete rows fill them with accepted values.
    return with({{attr::QoS, "1"}, {attr::Retained, "N"}, {attr::OnChange, "Y"}}, changes);
}
// Subscribe rows get no OnChange, because the subscribe grid has no such column.
Cells completeSub(const Cells& changes) { return with({{attr::QoS, "1"}, {attr::Retained, "N"}}, changes); }

} // namespace

// What Controllo_dati lets through but the image would carry otherwise,
// the compiler refuses, or cannot work.
TEST(TopicChecks, ImageAndSanityProblems) {
    // These cases show what topicProblems adds. QoS must be 0, 1 or 2, with blanks around it
    // allowed. The data type must come from the list, in any case. Retained and OnTimer must be
    // exact, so a blank beside Y is refused, while a lowercase y in OnCMD passes. Publish topics
    // may hold no wildcard. Subscribe filters may use + and # only as whole levels, with # only
    // last. A line break in any topic is refused. Subscribe Retained is not read.
    const ProblemCase cases[] = {
        {"valid rows", complete({}), completeSub({}), 0, ""},
        {"empty QoS: the compiler stops", complete({{attr::QoS, ""}}), {}, 3120, attr::QoS},
        {"QoS 3", {}, completeSub({{attr::QoS, "3"}}), 3121, attr::QoS},
        {"QoS with blanks", complete({{attr::QoS, " 2 "}}), {}, 0, ""},
        {"data type outside the list",
         complete({{attr::DataType, "Double"}, {attr::Dimension, "8"}}),
         {},
         3122,
         attr::DataType},
        {"data type in another case", complete({{attr::DataType, "FLOAT "}, {attr::Dimension, "4"}}), {}, 0, ""},
        {"Retained with a blank", complete({{attr::Retained, " Y"}}), {}, 3124, attr::Retained},
        {"OnCMD in lower case", complete({{attr::OnCMD, "y"}}), {}, 0, ""},
        {"OnTimer with blanks", complete({{attr::OnTimer, "Y "}, {attr::Time, "100"}}), {}, 3124, attr::OnTimer},
        {"a subscribe row's Retained is not read", {}, completeSub({{attr::Retained, " Y"}}), 0, ""},
        {"publish wildcard", complete({{attr::Topic, "site/+/bad#"}}), {}, 3128, attr::Topic},
        {"subscribe wildcards", {}, completeSub({{attr::Topic, "site/+/value/#"}}), 0, ""},
        {"subscribe # inside", {}, completeSub({{attr::Topic, "site/#/value"}}), 3129, attr::Topic},
        {"subscribe + in a level", {}, completeSub({{attr::Topic, "site/a+/value"}}), 3129, attr::Topic},
        {"line break in a topic", complete({{attr::Topic, "a\r\nb"}}), {}, 3130, attr::Topic},
        {"last bytes of the area", complete({{attr::Position, "1438"}, {attr::Dimension, "2"}}), {}, 0, ""},
        {"past the area", complete({{attr::Position, "1439"}, {attr::Dimension, "2"}}), {}, 3125, attr::Dimension},
        {"subscribe past the area",
         {},
         completeSub({{attr::Position, "1436"}, {attr::Dimension, "8"}}),
         3126,
         attr::Dimension},
        {"subscribe template bits inside", {}, completeSub({{attr::Template, "@x11504.8@"}}), 0, ""},
        {"subscribe template bits past the area",
         {},
         completeSub({{attr::Template, "@x11512.8@"}}),
         3127,
         attr::Template},
        {"subscribe template bits before the area",
         {},
         completeSub({{attr::Template, "@x-16.8@"}}),
         3127,
         attr::Template},
        {"template line breaks without the option",
         complete({{attr::Template, "{\r\n$VALUE$}"}}),
         {},
         3132,
         attr::Template,
         true},
        {"template line breaks with the option", complete({{attr::Template, "{\r\n$VALUE$}"}}), {}, 0, "", false, true},
    };
    // Area cases: position 1438 with dimension 2 covers bytes 1438 and 1439 and passes, while 1439
    // with 2 would reach byte 1440 and is refused. So is subscribe 1436 with 8, which would reach
    // byte 1443.
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.name);
        TopicTables t;
        // allowCrLf is set on the tables themselves, so the template line-break cases differ only
        // in this flag.
        t.allowCrLf = c.allowCrLf;
        if (!c.pub.empty()) setRow(t.publish, 1, c.pub);
        if (!c.sub.empty()) setRow(t.subscribe, 1, c.sub);
        const tessivor::Problems problems = topicProblems(t);
        if (c.message == 0) {
            // The streamed text is evaluated only when the expectation fails, that is, only when
            // the list is not empty, so front() is never read on an empty list here.
            EXPECT_TRUE(problems.empty()) << problems.front().text;
            continue;
        }
        // ASSERT_FALSE returns from the whole test, not just this case, so front() below never
        // runs on an empty list.
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems.front().messageRow, c.message) << problems.front().text;
        EXPECT_EQ(problems.front().field, c.field);
        EXPECT_EQ(problems.front().row, 1);
        EXPECT_EQ(problems.front().isError(), !c.warning);
        // rfind from position 0 can match only at the start, so a result of 0 means the text
        // begins with that prefix.
        EXPECT_EQ(problems.front().text.rfind(c.warning ? "Warning row 1!!" : "Error row 1!!", 0), 0u)
            << problems.front().text;
    }
}

TEST(TopicChecks, ProblemsListEveryRowAndCell) {
    TopicTables t;
    setRow(t.publish, 1, complete({{attr::DataType, ""}, {attr::QoS, ""}}));
    setRow(t.publish, 2, complete({{attr::Position, "5000"}}));
    setRow(t.subscribe, 1, completeSub({{attr::Topic, "a/#/b"}}));
    std::vector<std::pair<int, std::string>> where;
    // Each problem is recorded as its row and table.field, so the comparison also pins the order
    // of the list.
    for (const tessivor::Problem& p : topicProblems(t)) where.emplace_back(p.row, p.table + "." + p.field);
    // Unlike Controllo_dati, which stops at the first rule, topicProblems lists each problem of
    // each row. Row 1 yields both its data type and its QoS problem, and the subscribe problem
    // follows the publish ones.
    EXPECT_EQ(where, (std::vector<std::pair<int, std::string>>{{1, "MQTT_Publish.DataType"},
                                                               {1, "MQTT_Publish.QoS"},
                                                               {2, "MQTT_Publish.Position"},
                                                               {1, "MQTT_Subscribe.Topic"}}));
    // OK shows the first one, as Controllo_dati does for its rules.
    EXPECT_EQ(tessivor::firstError(topicProblems(t))->messageRow, 752);
}

TEST(TopicChecks, TopicNamesAndFilters) {
    // Topic names take no + or #, and the empty name is refused, while $SYS and empty levels pass.
    for (const char* name : {"a", "a/b", "/a", "a//b", "$SYS/x"}) EXPECT_TRUE(isValidTopicName(name)) << name;
    for (const char* name : {"", "a/+", "#", "a/b#"}) EXPECT_FALSE(isValidTopicName(name)) << name;
    // Filters accept + as a whole level anywhere and # only as the whole last level, alone or
    // after a slash.
    for (const char* filter : {"#", "+", "a/+/b", "a/#", "+/+", "/#", "a//+"})
        EXPECT_TRUE(isValidTopicFilter(filter)) << filter;
    for (const char* filter : {"", "a#", "a/#/b", "a+", "a/b+/c", "##"})
        EXPECT_FALSE(isValidTopicFilter(filter)) << filter;
}
