// The help of every command and program: exit 0, on standard output, naming
// what the command takes.
#include "RunProgram.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using tessivor::test::runProgram;

// The help must contain each entry of names as a plain substring, so entries such as "--delimiter
// comma|semicolon|tab" have to appear verbatim, value list included.
struct CommandHelp {
    const char* command;
    std::vector<std::string> names; // arguments and options the help names
};

// This table is also the list the top-level usage is compared against: a command listed under
// "Commands:" without a row here, or a row for an unlisted command, fails
// TheUsageListsEveryCommandThatHasHelp.
const CommandHelp kCommands[] = {
    {"strings", {"--all", "--language FILE"}},
    {"check", {"PROJECT_DIR"}},
    {"resave", {"PROJECT_DIR"}},
    {"build", {"PROJECT_DIR"}},
    {"import-ede", {"PROJECT_DIR", "EDE_FILE", "--device ADDRESS"}},
    {"export",
     {"PROJECT_DIR", "TABLE", "FILE", "--delimiter comma|semicolon|tab", "--encoding utf-8|utf-8-bom|windows-1252"}},
    {"import", {"PROJECT_DIR", "TABLE", "FILE", "--append"}},
    {"inspect", {"DIR", "--json", "--show-secrets"}},
    {"diff", {"A DIR", "B DIR", "--json", "--show-secrets"}},
    {"device-diff", {"PROJECT_DIR", "--device IP", "--port P", "--json"}},
    {"pull", {"DIR", "--device IP", "--port P"}},
    {"mqtt-test", {"PROJECT_DIR", "--round-trip TOPIC", "--client-id ID", "--timeout S", "--json"}},
    {"discover",
     {"--to ADDR", "--port P", "--range A-B", "--wait S", "--bind ADDR", "--local-port P", "--device INSTANCE",
      "--ede FILE", "--apdu-timeout MS", "--retries N", "--partial", "--json"}},
    {"map", {"PROJECT_DIR", "--json"}},
};

TEST(CliHelp, EveryCommandHasItsOwnHelp) {
    for (const CommandHelp& c : kCommands) {
        SCOPED_TRACE(c.command);
        const auto r = runProgram("tessivor-cli", {c.command, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        // The search includes a trailing space, so the synopsis line must carry at least one
        // argument or option after the command name.
        EXPECT_NE(r.out.find(std::string("Usage: tessivor-cli ") + c.command + " "), std::string::npos) << r.out;
        for (const std::string& name : c.names) EXPECT_NE(r.out.find(name), std::string::npos) << name << "\n" << r.out;
        // The description of the program's usage text comes with it.
        EXPECT_EQ(runProgram("tessivor-cli", {c.command, "-h"}).out, r.out);
        EXPECT_EQ(runProgram("tessivor-cli", {"help", c.command}).out, r.out);
    }
}

TEST(CliHelp, TheUsageListsEveryCommandThatHasHelp) {
    const auto r = runProgram("tessivor-cli", {"--help"});
    // ASSERT rather than EXPECT, because the slicing below depends on this output.
    ASSERT_EQ(r.exitCode, 0);
    // A command's synopsis is indented by two, its description by six.
    std::set<std::string> listed;
    // Slices from "Commands:\n" up to "\nEvery command"; both markers must be present in the usage
    // text for the slice to cover the command list.
    std::istringstream lines(
        r.out.substr(r.out.find("Commands:\n"), r.out.find("\nEvery command") - r.out.find("Commands:\n")));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ' && line[2] != '-')
            listed.insert(line.substr(2, line.find(' ', 2) - 2));
    std::set<std::string> tested;
    for (const CommandHelp& c : kCommands) tested.insert(c.command);
    // Set equality fails on missing and on extra commands alike, while the order and repetition of
    // lines in the usage do not matter.
    EXPECT_EQ(listed, tested);
    // The usage must point readers to per-command help with this quoted example.
    EXPECT_NE(r.out.find("\"tessivor-cli build --help\""), std::string::npos);
}

TEST(CliHelp, TheUpdaterAndTheSimulatorShowTheirOptions) {
    const struct {
        const char* program;
        std::vector<std::string> names;
    } programs[] = {
        {"Ethernet_Update", {"usage: Ethernet_Update [JOB_FILE] [--console]", "Exit codes:"}},
        {"tessivor-devsim",
         {"usage: tessivor-devsim --state DIR [OPTIONS]", "--bind ADDRESS", "--variant ip|mstp", "--max-time SECONDS"}},
    };
    // Both spellings of the help flag are run; unlike tessivor-cli, these programs print a
    // lowercase "usage:" and their outputs are not compared with each other.
    for (const auto& p : programs) {
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(p.program) + " " + help);
            const auto r = runProgram(p.program, {help});
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            for (const std::string& name : p.names) EXPECT_NE(r.out.find(name), std::string::npos) << name;
        }
    }
}

} // namespace

namespace {

// Wrong usage: exit 2, nothing on standard output, the reason on the first
// line of standard error in the words each command has always used, then
// the usage.
TEST(CliUsage, WrongUsageKeepsItsWords) {
    // Each case gives the program, its arguments and the exact first line expected on standard
    // error.
    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* firstLine;
    } cases[] = {
        {"tessivor-cli", {}, "tessivor-cli: no command given"},
        {"tessivor-cli", {"frobnicate"}, "tessivor-cli: unknown command \"frobnicate\""},
        {"tessivor-cli", {"build"}, "tessivor-cli: build: expected PROJECT_DIR"},
        {"tessivor-cli", {"build", "a", "b"}, "tessivor-cli: build: expected PROJECT_DIR"},
        {"tessivor-cli", {"strings", "--language"}, "tessivor-cli: strings: unexpected argument \"--language\""},
        {"tessivor-cli", {"map", "a", "--xml"}, "tessivor-cli: map: unknown option \"--xml\""},
        {"tessivor-cli",
         {"import", "a", "read", "f", "--replace"},
         "tessivor-cli: import: unexpected option \"--replace\""},
        {"tessivor-cli", {"export", "a", "read"}, "tessivor-cli: export: expected PROJECT_DIR TABLE FILE"},
        {"tessivor-cli",
         {"export", "a", "read", "f", "--delimiter"},
         "tessivor-cli: export: --delimiter needs a value"},
        {"tessivor-cli",
         {"import-ede", "a", "e.csv"},
         "tessivor-cli: import-ede: expected PROJECT_DIR EDE_FILE --device ADDRESS"},
        {"tessivor-cli",
         {"import-ede", "a", "e.csv", "--device"},
         "tessivor-cli: import-ede: --device needs an ADDRESS"},
        {"tessivor-cli", {"device-diff", "a"}, "tessivor-cli: device-diff: --device IP is required"},
        {"tessivor-cli", {"pull", "--device", "127.0.0.1"}, "tessivor-cli: pull: expected DIR"},
        {"tessivor-cli", {"diff", "a"}, "tessivor-cli: diff: expected two project or bank folders"},
        {"tessivor-cli", {"mqtt-test", "a", "b"}, "tessivor-cli: mqtt-test: unexpected argument \"b\""},
        {"tessivor-cli",
         {"mqtt-test", "a", "--timeout"},
         "tessivor-cli: mqtt-test: --timeout needs a number of seconds from 1 to 600"},
        {"tessivor-cli", {"discover", "--retries"}, "tessivor-cli: discover: --retries needs a number from 0 to 10"},
        {"tessivor-cli",
         {"discover", "--retries", "11"},
         "tessivor-cli: discover: --retries needs a number from 0 to 10"},
        {"tessivor-cli",
         {"discover", "--partial"},
         "tessivor-cli: discover: --ede and --partial need --device INSTANCE"},
        {"tessivor-cli", {"completion", "zsh"}, "tessivor-cli: completion: expected bash"},
        {"Ethernet_Update", {"--bogus"}, "Ethernet_Update: unknown option \"--bogus\""},
        {"Ethernet_Update", {"a.xml", "b.xml"}, "Ethernet_Update: more than one job file given"},
        {"tessivor-devsim", {"--bind", "127.0.0.1"}, "tessivor-devsim: --state DIR is required"},
        {"tessivor-devsim", {"--state", "s", "--loss"}, "tessivor-devsim: option --loss needs a value, or is unknown"},
        {"tessivor-devsim",
         {"--state", "s", "--loss", "2"},
         "tessivor-devsim: --loss: \"2\" is not a probability from 0 to 1"},
        {"tessivor-devsim", {"--state", "s", "stray", "x"}, "tessivor-devsim: unknown option \"stray\""},
    };
    for (const auto& c : cases) {
        std::string line = c.program;
        // Joins the arguments with spaces for the trace message only; arguments containing spaces
        // are not quoted.
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        const auto r = runProgram(c.program, c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        // Only the first line is compared exactly; without any newline, find returns npos and the
        // whole of standard error is compared.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
        // The reason is followed by an empty line and then the usage, which starts with lowercase
        // "usage: " on every program here.
        EXPECT_NE(r.err.find("\n\nusage: "), std::string::npos) << r.err;
    }
}

} // namespace
