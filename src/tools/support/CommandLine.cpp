/*
 * Puts CLI11 behind three helpers shared by the tools. applyCommonSettings fixes option repetition
 * and help layout. parseCommandLine turns CLI11's exceptions into a Parsed value that carries a
 * kind, a problem, the word concerned and the message. bashCompletion writes a bash script from
 * the declared options, with shared offer and complete functions and a top function. That top
 * function either completes one command line or first picks a subcommand by its first word.
 */
#include "CommandLine.hpp"

#include <algorithm>
#include <cctype>

namespace tessivor::tools {

void applyCommonSettings(CLI::App& app) {
    // When an option is repeated, its last value wins: "--loss 0.1 --loss 0.2" keeps 0.2.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(30);
}

Parsed parseCommandLine(CLI::App& app, const std::vector<std::string>& args, const std::string& program) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // The help is built with program as its prefix, so a subcommand's help is headed by the
        // program's name.
        return {Parsed::Kind::Help, Parsed::Problem::None, {}, app.help(program)};
    } catch (const CLI::CallForAllHelp&) {
        return {Parsed::Kind::Help, Parsed::Problem::None, {}, app.help(program)};
    } catch (const CLI::ExtrasError& e) {
        // The first leftover word becomes the subject that wrongUsageText and devsim name in their
        // messages.
        const std::vector<std::string> extra = app.remaining();
        return {Parsed::Kind::Usage, Parsed::Problem::Unexpected, extra.empty() ? std::string() : extra.front(),
                e.what()};
    } catch (const CLI::RequiredError& e) {
        // "NAME is required"
        const std::string what = e.what();
        // The subject is the first word of the message: "PROJECT_DIR is required" gives
        // "PROJECT_DIR".
        return {Parsed::Kind::Usage, Parsed::Problem::Missing, what.substr(0, what.find(' ')), what};
    } catch (const CLI::ArgumentMismatch& e) {
        // "--option: 1 required TEXT missing"
        const std::string what = e.what();
        // The subject is the text before the colon: "--bind: 1 required TEXT missing" gives
        // "--bind".
        return {Parsed::Kind::Usage, Parsed::Problem::MissingValue, what.substr(0, what.find(':')), what};
    } catch (const CLI::ParseError& e) {
        // Caught after the specific errors, which derive from ParseError and would otherwise end
        // up here.
        return {Parsed::Kind::Usage, Parsed::Problem::Other, {}, e.what()};
    }
    // A clean parse returns a default Parsed, which carries no message or subject.
    return {};
}

namespace {

// The completion kind of a type name: dir, file, none or the words "a|b|c".
std::string kindOf(const std::string& typeName) {
    const auto endsWith = [&](std::string_view tail) {
        return typeName.size() >= tail.size() &&
               typeName.compare(typeName.size() - tail.size(), tail.size(), tail) == 0;
    };
    // "PROJECT_DIR" gives dir, "ip|mstp" is returned as it is, and "N" or "ADDRESS" gives none.
    if (endsWith("DIR")) return "dir";
    if (endsWith("FILE")) return "file";
    if (typeName.find('|') != std::string::npos) return typeName;
    return "none";
}

// The single quotes make the shell pass a list with spaces as one argument.
std::string quotedWord(const std::string& s) { return "'" + s + "'"; }

// The arguments of the shared completion function for one command line.
std::string completeCall(const std::string& function, const CLI::App& app, int start) {
    std::string options, valued, positionals;
    for (const CLI::Option* o : app.get_options()) {
        // Options in an empty group are hidden, such as devsim's --bash-completion, and are not
        // offered.
        if (o->get_group().empty()) continue; // hidden
        // Only purely positional arguments go here; each adds one quoted kind, in declaration
        // order.
        if (o->get_positional() && !o->nonpositional()) {
            // A positional argument without a type name is named for its kind.
            const std::string type = o->get_type_name();
            positionals += " " + quotedWord(kindOf(type.empty() ? o->get_name(true) : type));
            continue;
        }
        for (const std::string& l : o->get_lnames()) {
            options += (options.empty() ? "" : " ") + ("--" + l);
            // Flags expect no items, so only options that take a value get a "--name:kind" entry.
            if (o->get_items_expected_max() > 0)
                valued += (valued.empty() ? "" : " ") + ("--" + l + ":" + kindOf(o->get_type_name()));
        }
    }
    // For devsim this gives "_tessivor_devsim_complete 1 '--state --bind …' '--state:dir
    // --bind:none …'".
    return function + " " + std::to_string(start) + " " + quotedWord(options) + " " + quotedWord(valued) + positionals;
}

} // namespace

std::string bashCompletion(const std::string& program, const CLI::App& app,
                           const std::vector<CompletionCommand>& commands, const std::vector<std::string>& topWords) {
    // Non-alphanumeric characters become underscores, so "tessivor-cli" gives the function name
    // "_tessivor_cli".
    std::string id = "_";
    for (const char c : program) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::string out;
    out += "# bash completion for " + program + ", written from its declared options\n";
    out += "# Offers one kind of word: dir, file, none or the words a|b|c.\n";
    out += id + "_offer() {\n";
    out += "    case $1 in\n";
    out += "    dir) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\")) ;;\n";
    out += "    file) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n";
    out += "    none) COMPREPLY=() ;;\n";
    // The a|b|c list is turned into spaces for compgen -W.
    out += "    *) COMPREPLY=($(compgen -W \"${1//|/ }\" -- \"$cur\")) ;;\n";
    out += "    esac\n";
    out += "}\n";
    out += "# The word at the cursor of a command line whose words from $1 on are\n";
    out += "# its arguments: $2 its options, $3 those that take a value as\n";
    out += "# \"--option:kind\", then the kind of each positional argument.\n";
    out += id + "_complete() {\n";
    out += "    local start=$1 options=$2 valued=$3 i n=0 w\n";
    out += "    shift 3\n";
    out += "    for w in $valued; do\n";
    // After an option that takes a value, the value's kind is offered instead of another option.
    out += "        if [[ $prev == \"${w%%:*}\" ]]; then " + id + "_offer \"${w#*:}\"; return; fi\n";
    out += "    done\n";
    out += "    if [[ $cur == -* ]]; then " + id + "_offer \"${options// /|}\"; return; fi\n";
    // Counts the positional words typed before the cursor, skipping the word after each option
    // that takes a value.
    out += "    for ((i = start; i < COMP_CWORD; i++)); do\n";
    out += "        w=${COMP_WORDS[i]}\n";
    out += "        if [[ $w == -* ]]; then\n";
    out += "            [[ \" $valued \" == *\" $w:\"* ]] && ((i++))\n";
    out += "        else\n";
    out += "            ((n++))\n";
    out += "        fi\n";
    out += "    done\n";
    // Offers the kind of the next positional, if any are left; after the last one nothing is
    // offered.
    out += "    if ((n < $#)); then\n";
    out += "        shift \"$n\"\n";
    out += "        " + id + "_offer \"$1\"\n";
    out += "    fi\n";
    out += "}\n";
    out += id + "() {\n";
    out += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    out += "    COMPREPLY=()\n";
    // Programs with no subcommands complete their own arguments from word 1.
    if (commands.empty()) {
        out += "    " + completeCall(id + "_complete", app, 1) + "\n";
    } else {
        std::string words;
        for (const CompletionCommand& c : commands) words += (words.empty() ? "" : "|") + c.name;
        for (const std::string& w : topWords) words += "|" + w;
        // The first word is completed from the command names plus topWords, such as help, --help
        // and --version.
        out += "    if ((COMP_CWORD == 1)); then\n";
        out += "        " + id + "_offer " + quotedWord(words) + "\n";
        out += "        return\n";
        out += "    fi\n";
        out += "    case ${COMP_WORDS[1]} in\n";
        for (const CompletionCommand& c : commands)
            out += "    " + c.name + ") " + completeCall(id + "_complete", *c.app, 2) + " ;;\n";
        out += "    esac\n";
    }
    out += "}\n";
    out += "complete -F " + id + " " + program + "\n";
    return out;
}

} // namespace tessivor::tools
