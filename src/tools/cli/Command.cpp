/*
 * Gives every tessivor-cli command the same frame. The constructor sets up a CLI11 parser with the
 * common settings and a help footer taken from the usage text. execute parses, turns parse
 * problems into usage errors, and then calls the subclass's wrongUsage, ready and run in that
 * order. wrongUsageText picks the command's own wording for a parse problem when the subclass has
 * set one. ProjectCommand adds a required PROJECT_DIR and will not run unless that folder exists.
 */
#include "Cli.hpp"

#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {

// The description of a usage block: its lines after the synopsis, without
// their indentation.
std::string descriptionOf(const std::string& usage) {
    std::string out;
    // Starts at the first newline, so the synopsis line is skipped; the loop ends when no newline
    // is left or the newline is the last character.
    std::size_t start = usage.find('\n');
    while (start != std::string::npos && start + 1 < usage.size()) {
        const std::size_t end = usage.find('\n', start + 1);
        std::string line = usage.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        const std::size_t text = line.find_first_not_of(' ');
        // The synopsis of a second form, after an empty line; its continuation
        // lines keep their place below it.
        if (text == 2) out += "\n";
        // Lines indented by 6 or more lose 6 spaces, blank lines stay empty, and other lines lose
        // 2: "      Checks files." gives "Checks files.".
        out += (text >= 6 ? line.substr(6) : text == std::string::npos ? std::string() : line.substr(2)) + "\n";
        start = end;
    }
    return out;
}

} // namespace

Command::Command(std::string name, std::string summary, std::string usage)
    : parser_(std::move(summary), name), name_(std::move(name)), usage_(std::move(usage)) {
    tools::applyCommonSettings(parser_);
    parser_.footer(descriptionOf(usage_));
}

int Command::execute(const std::vector<std::string>& args) {
    const tools::Parsed parsed = tools::parseCommandLine(parser_, args, kProgram);
    if (parsed.kind == tools::Parsed::Kind::Help) {
        std::cout << parsed.message;
        return kExitOk;
    }
    // Parse problems take the usage path, which exits with kExitUsage; a parse that only asked for
    // help prints it and exits 0.
    if (parsed.kind == tools::Parsed::Kind::Usage) return usageError(name_ + ": " + wrongUsageText(parsed));
    // Checks of the command's own that need the parsed values run only after a clean parse and
    // before ready.
    if (const std::optional<std::string> why = wrongUsage()) return usageError(name_ + ": " + *why);
    try {
        if (!ready()) return kExitFailed;
        return run();
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return kExitFailed;
    }
}

std::string Command::wrongUsageText(const tools::Parsed& parsed) const {
    using Problem = tools::Parsed::Problem;
    const std::string& subject = parsed.subject;
    const bool option = subject.rfind("-", 0) == 0;
    switch (parsed.problem) {
    case Problem::Unexpected:
        // A stray word starting with "-", or any stray word when extraIsUnexpected is set, is
        // named; any other word falls through to expected.
        if (option || extraIsUnexpected) return unexpectedWord + " \"" + subject + "\"";
        break;
    case Problem::Missing:
        if (const auto it = missingOption.find(subject); it != missingOption.end()) return it->second;
        break;
    case Problem::MissingValue:
        if (const auto it = needsValue.find(subject); it != needsValue.end()) return it->second;
        return subject + " needs a value";
    case Problem::None:
    case Problem::Other: return parsed.message;
    }
    // ProjectCommand sets expected, so a stray positional there reads "expected PROJECT_DIR".
    return expected.empty() ? parsed.message : expected;
}

ProjectCommand::ProjectCommand(std::string name, std::string summary, std::string usage)
    : Command(std::move(name), std::move(summary), std::move(usage)) {
    // With an empty type name, the completion falls back to the name PROJECT_DIR, whose DIR ending
    // makes it complete folders.
    parser_.add_option("PROJECT_DIR", projectDir, "The project's folder")->required()->type_name("");
    expected = "expected PROJECT_DIR";
}

bool ProjectCommand::ready() {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    if (fs::is_directory(projectDir, ec)) return true;
    std::cerr << "error: \"" << projectDir.string() << "\" is not a project folder\n";
    return false;
}

} // namespace tessivor::cli
