// tessivor-cli: the configurator's headless commands.
#include "Cli.hpp"

#include "common/Identity.hpp"

#include <iostream>

namespace tessivor::cli {

namespace {

// The general help, with each command's usage block in allCommands order; it is printed by --help
// and after every usage error.
std::string usageText() {
    std::string text = "usage: tessivor-cli COMMAND [ARGUMENTS]\n"
                       "\n"
                       "Commands:\n";
    for (const auto& c : allCommands()) text += c->usage();
    text += "  --help     Show this help.\n"
            "  --version  Show the program version.\n"
            "\n"
            "Every command shows its arguments and options with --help: \"tessivor-cli build --help\".\n"
            "\n"
            "Exit codes: 0 success, 1 a file was refused or an operation failed, 2 wrong usage.\n";
    return text;
}

} // namespace

// Builds a fresh instance of each command on every call; this order is the order of the help and
// of the completion's case list.
std::vector<std::unique_ptr<Command>> allCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    for (auto make : {makeStringsCommand, makeCheckCommand, makeResaveCommand, makeBuildCommand, makeImportEdeCommand,
                      makeExportCommand, makeImportCommand, makeInspectCommand, makeDiffCommand, makeDeviceDiffCommand,
                      makePullCommand, makeMqttTestCommand, makeDiscoverCommand, makeMapCommand})
        commands.push_back(make());
    return commands;
}

// Writes the reason and then the full general help to stderr, and returns kExitUsage, which the
// help text documents as 2.
int usageError(const std::string& why) {
    std::cerr << kProgram << ": " << why << "\n\n" << usageText();
    return kExitUsage;
}

// The bash completion of every command, for the package (not in the usage:
// nobody types it).
int completion(const std::vector<std::string>& args) {
    // Only the single argument "bash" is accepted; "completion" with no argument or with "zsh" is
    // a usage error.
    if (args != std::vector<std::string>{"bash"}) return usageError("completion: expected bash");
    const auto commands = allCommands();
    std::vector<tools::CompletionCommand> list;
    // The list holds pointers to the parsers, so commands must outlive it until the script is
    // written.
    for (const auto& c : commands) list.push_back({c->name(), &c->parser()});
    // With a non-empty command list, bashCompletion does not read this app; the first word is
    // completed from the names and topWords.
    CLI::App top;
    std::cout << tools::bashCompletion(kProgram, top, list, {"help", "--help", "--version"});
    return kExitOk;
}

} // namespace tessivor::cli

int main(int argc, char** argv) {
    using namespace tessivor::cli;
    // argv[0] is dropped; the first remaining word picks the command.
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) return usageError("no command given");
    const std::string& command = all.front();
    const std::vector<std::string> args(all.begin() + 1, all.end());
    const auto commands = allCommands();
    const auto named = [&](const std::string& name) -> Command* {
        for (const auto& c : commands)
            if (c->name() == name) return c.get();
        return nullptr;
    };

    // "help COMMAND" shows that command's help only for exactly one known name; "help nosuch"
    // prints the general help and still exits 0.
    if (command == "--help" || command == "-h" || command == "help") {
        // help COMMAND: that command's help.
        if (command == "help" && args.size() == 1 && named(args[0])) {
            std::cout << named(args[0])->help();
            return kExitOk;
        }
        std::cout << usageText();
        return kExitOk;
    }
    if (command == "--version") {
        std::cout << kProgram << " " << tessivor::Program_Version << "\n";
        return kExitOk;
    }
    // completion is not in allCommands, so it is handled before the lookup; otherwise it would be
    // an unknown command.
    if (command == "completion") return completion(args);
    Command* c = named(command);
    if (!c) return usageError("unknown command \"" + command + "\"");
    return c->execute(args);
}
