#pragma once
// The command lines of the command-line programs, declared with CLI11: the
// settings they share, parsing with the programs' exit codes, and the bash
// completion written from the same declarations.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace tessivor::tools {

// Exit codes every program keeps: scripts depend on them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// What an option's value or a positional argument is, for the help and the
// completion, is its type name (a positional argument without one: its
// name): a name ending in DIR is a folder, one ending in FILE a file,
// "a|b|c" one of the words; anything else is typed by hand.

// The behaviour every program's options share: a repeated option takes its
// last value, as the programs always did; help on one column of 30.
void applyCommonSettings(CLI::App& app);

// The result of parsing a command line.
struct Parsed {
    enum class Kind { Ok, Help, Usage } kind = Kind::Ok;
    // What is wrong with a command line of kind Usage.
    enum class Problem {
        None,
        Unexpected,   // `subject`: the first argument nothing was declared for
        Missing,      // `subject`: a required argument or option not given
        MissingValue, // `subject`: an option given without its value
        Other,
    } problem = Problem::None;
    std::string subject;
    std::string message; // Help: the help text; Usage: why the command line is wrong
};

// Parses `args` (without the program's or the command's name) into the
// options declared on `app`. The help's usage line names `program` before
// the app's own name: "tessivor-cli" and "build" give "tessivor-cli build".
Parsed parseCommandLine(CLI::App& app, const std::vector<std::string>& args, const std::string& program = {});

// A command of a program, for the completion.
struct CompletionCommand {
    std::string name;
    const CLI::App* app;
};

// A bash completion script for `program`: with commands, the first word is a
// command name (or one of `topWords`) and the rest completes from that
// command's declarations; without, everything completes from `app`.
std::string bashCompletion(const std::string& program, const CLI::App& app,
                           const std::vector<CompletionCommand>& commands = {},
                           const std::vector<std::string>& topWords = {});

} // namespace tessivor::tools
