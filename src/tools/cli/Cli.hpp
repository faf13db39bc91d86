#pragma once
// The commands of tessivor-cli: one class each, its options declared on its
// own CLI11 parser, the usage text's lines for it beside them.
#include "CommandLine.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessivor::cli {

using tools::kExitFailed;
using tools::kExitOk;
using tools::kExitUsage;

inline constexpr const char* kProgram = "tessivor-cli";

class Command {
public:
    // `usage`: the command's lines in the program's usage text, its synopsis
    // ("  build PROJECT_DIR") and then its description indented by six; the
    // description is also the end of the command's own --help.
    Command(std::string name, std::string summary, std::string usage);
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const std::string& name() const { return name_; }
    const std::string& usage() const { return usage_; }
    const CLI::App& parser() const { return parser_; }
    std::string help() const { return parser_.help(kProgram); }

    // Parses the arguments after the command's name and runs the command:
    // wrong usage exits with kExitUsage after the usage text, --help prints
    // the command's help.
    int execute(const std::vector<std::string>& args);

protected:
    // After parsing: why the values make the command line wrong, if they do.
    virtual std::optional<std::string> wrongUsage() { return std::nullopt; }
    // Before running: false (after an error line) when the command cannot
    // run on what it was given.
    virtual bool ready() { return true; }
    virtual int run() = 0;

    CLI::App parser_;

    // The texts of wrong usage, as the command has always worded them:
    // arguments missing or too many; the word before "--x" of an option
    // nothing was declared for, which also goes before a further argument
    // when `extraIsUnexpected`; an option given without its value (default
    // "--x needs a value"); a required option not given (default `expected`).
    std::string expected;
    std::string unexpectedWord = "unexpected option";
    bool extraIsUnexpected = false;
    std::map<std::string, std::string> needsValue;
    std::map<std::string, std::string> missingOption;

private:
    std::string wrongUsageText(const tools::Parsed& parsed) const;

    std::string name_;
    std::string usage_;
};

// A command on a project: its first argument is the project folder, which
// must be a folder (else "error: "DIR" is not a project folder", exit 1).
class ProjectCommand : public Command {
public:
    ProjectCommand(std::string name, std::string summary, std::string usage);

protected:
    bool ready() override;
    std::filesystem::path projectDir;
};

// Every command, in the order of the usage text.
std::vector<std::unique_ptr<Command>> allCommands();

std::unique_ptr<Command> makeStringsCommand();
std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeResaveCommand();
std::unique_ptr<Command> makeBuildCommand();
std::unique_ptr<Command> makeMapCommand();
std::unique_ptr<Command> makeImportEdeCommand();
std::unique_ptr<Command> makeExportCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeInspectCommand();
std::unique_ptr<Command> makeDiffCommand();
std::unique_ptr<Command> makeDeviceDiffCommand();
std::unique_ptr<Command> makePullCommand();
std::unique_ptr<Command> makeMqttTestCommand();
std::unique_ptr<Command> makeDiscoverCommand();

// Prints "tessivor-cli: WHY" and the usage to stderr and returns kExitUsage.
int usageError(const std::string& why);

} // namespace tessivor::cli
