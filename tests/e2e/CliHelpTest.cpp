// The help of every command and program: exit 0, on standard output, naming
// what the command takes.
#include "RunProgram.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using tessivor::test::runProgram;

struct CommandHelp {
    const char* command;
    std::vector<std::string> names; // arguments and options the help names
};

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
        EXPECT_NE(r.out.find(std::string("Usage: tessivor-cli ") + c.command + " "), std::string::npos) << r.out;
        for (const std::string& name : c.names) EXPECT_NE(r.out.find(name), std::string::npos) << name << "\n" << r.out;
        // The description of the program's usage text comes with it.
        EXPECT_EQ(runProgram("tessivor-cli", {c.command, "-h"}).out, r.out);
        EXPECT_EQ(runProgram("tessivor-cli", {"help", c.command}).out, r.out);
    }
}

TEST(CliHelp, TheUsageListsEveryCommandThatHasHelp) {
    const auto r = runProgram("tessivor-cli", {"--help"});
    ASSERT_EQ(r.exitCode, 0);
    // A command's synopsis is indented by two, its description by six.
    std::set<std::string> listed;
    std::istringstream lines(
        r.out.substr(r.out.find("Commands:\n"), r.out.find("\nEvery command") - r.out.find("Commands:\n")));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ' && line[2] != '-')
            listed.insert(line.substr(2, line.find(' ', 2) - 2));
    std::set<std::string> tested;
    for (const CommandHelp& c : kCommands) tested.insert(c.command);
    EXPECT_EQ(listed, tested);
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
