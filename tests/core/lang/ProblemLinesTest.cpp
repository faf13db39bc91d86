#include "lang/Messages.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicChecks.hpp"
#include "mqtt/TopicFile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessivor;
using lang::ProblemLine;
using lang::problemLines;
using lang::problemSummary;

namespace {

Problem error(const char* table, int row, const char* field, const char* text) {
    return Problem::error({-1, table, row, field, text});
}
Problem warning(const char* table, int row, const char* field, const char* text) {
    return Problem::warning({-1, table, row, field, text});
}

std::vector<std::string> textsOf(const std::vector<ProblemLine>& lines) {
    std::vector<std::string> texts;
    for (const ProblemLine& l : lines) texts.push_back(l.text);
    return texts;
}

} // namespace

// The list puts the errors first (the first line is what OK refuses), then
// the warnings, each kind in the order the checks found them; every line
// keeps where its problem is, so that activating it selects the value.
TEST(ProblemLines, ErrorsFirstThenWarningsEachInCheckOrder) {
    struct Case {
        const char* name;
        Problems problems;
        std::vector<std::string> lines;
        std::string summary;
    };
    const Case cases[] = {
        {"no problems", {}, {}, "The check finds no problems."},
        {"one error", {error("", 0, "E_NTP_Poll_Time", "poll time")}, {"error: poll time"}, "Errors: 1, warnings: 0"},
        {"warnings only",
         {warning("", 0, "MQTT_Port", "port 0"), warning("", 0, "E_Ethernet_GAT1", "gateway")},
         {"warning: port 0", "warning: gateway"},
         "Errors: 0, warnings: 2"},
        {"a warning found before the errors",
         {warning("MQTT_Publish", 1, "Template", "W1"), error("MQTT_Publish", 2, "QoS", "E1"),
          warning("MQTT_Publish", 3, "Template", "W2"), error("MQTT_Subscribe", 1, "Topic", "E2")},
         {"error: E1", "error: E2", "warning: W1", "warning: W2"},
         "Errors: 2, warnings: 2"},
        // A quoted cell value may hold line breaks and tabs; a line stays one line.
        {"control characters",
         {error("MQTT_Publish", 1, "Retained", "Retained holds \"a\r\nb\tc\x7f\"")},
         {"error: Retained holds \"a  b c \""},
         "Errors: 1, warnings: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ProblemLine> lines = problemLines(c.problems);
        EXPECT_EQ(textsOf(lines), c.lines);
        EXPECT_EQ(problemSummary(c.problems), c.summary);
        // Each line points at its own problem: the same place, the same severity.
        for (const ProblemLine& l : lines) {
            int matches = 0;
            for (const Problem& p : c.problems)
                if (static_cast<const Refusal&>(p) == l.where && p.severity == l.severity) ++matches;
            EXPECT_EQ(matches, 1) << l.text;
        }
    }
}

// The lines of a real check: two errors and a warning of the topic tables,
// found in the order row 1 QoS (error), row 1 Template (warning), row 2
// Position (error).
TEST(ProblemLines, ListTheTopicChecksWithTheirCells) {
    mqtt::TopicTables t;
    const auto fill = [&t](int row, const char* qos, const char* position, const char* templ) {
        namespace a = mqtt::attr;
        t.publish.set(row, a::Topic, "plant/value" + std::to_string(row));
        t.publish.set(row, a::Retained, "N");
        t.publish.set(row, a::QoS, qos);
        t.publish.set(row, a::DataType, "Int");
        t.publish.set(row, a::Dimension, "2");
        t.publish.set(row, a::Position, position);
        t.publish.set(row, a::Template, templ);
        t.publish.set(row, a::OnChange, "Y");
    };
    fill(1, "", "0", "{\r\n$VALUE$}");
    fill(2, "1", "5000", "$VALUE$");
    const std::vector<ProblemLine> lines = problemLines(mqtt::topicProblems(t));
    ASSERT_EQ(lines.size(), 3u);
    struct Where {
        Severity severity;
        int row;
        std::string field;
        const char* starts;
    };
    const Where expected[] = {{Severity::Error, 1, "QoS", "error: Error row 1!!"},
                              {Severity::Error, 2, "Position", "error: Error row 2!!"},
                              {Severity::Warning, 1, "Template", "warning: Warning row 1!!"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].text);
        EXPECT_EQ(lines[i].severity, expected[i].severity);
        EXPECT_EQ(lines[i].where.table, "MQTT_Publish");
        EXPECT_EQ(lines[i].where.row, expected[i].row);
        EXPECT_EQ(lines[i].where.field, expected[i].field);
        EXPECT_EQ(lines[i].text.rfind(expected[i].starts, 0), 0u);
    }
    EXPECT_EQ(lines.front().where, *firstError(mqtt::topicProblems(t)));
}

// The wording is the string table's: a language file translates the lines.
TEST(ProblemLines, WordingComesFromTheStringTable) {
    lang::Strings().applyLanguageText("STR7603 = Fehler: %1\nSTR7606 = %1 Fehler, %2 Warnungen\n");
    const Problems problems{error("", 0, "E_NTP_Poll_Time", "Abfragezeit")};
    EXPECT_EQ(problemLines(problems).front().text, "Fehler: Abfragezeit");
    EXPECT_EQ(problemSummary(problems), "1 Fehler, 0 Warnungen");
    lang::Strings().resetToBuiltin();
}
