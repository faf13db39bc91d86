/*
 * Prints the program's string table as a language-file template on standard output, with no
 * project involved (the command derives from Command, not ProjectCommand). An optional language
 * file is applied to the table first, and --all adds the rows a language file cannot replace. The
 * output always starts with a UTF-8 byte-order mark and always exits with kExitOk once run is
 * reached.
 */
#include "Cli.hpp"

#include "lang/StringTable.hpp"

#include <iostream>

namespace tessivor::cli {

namespace {

class StringsCommand : public Command {
public:
    StringsCommand()
        : Command("strings", "Print the string table as a language-file template.",
                  "  strings [--all] [--language FILE]\n"
                  "      Print the string table as a language-file template (UTF-8).\n"
                  "      FILE is applied first; --all adds the rows a language file cannot replace.\n") {
        parser_.add_flag("--all", all_, "Add the rows a language file cannot replace");
        parser_.add_option("--language", languageFile_, "A language file applied first")->type_name("FILE");
        unexpectedWord = "unexpected argument";
        extraIsUnexpected = true;
        // Without this, a bare --language would get the parser's own message; here it reads as an
        // unexpected argument, like any other stray word.
        needsValue["--language"] = "unexpected argument \"--language\"";
    }

private:
    int run() override {
        lang::StringTable table;
        // An empty path means no --language was given, so the table keeps its built-in rows.
        if (!languageFile_.empty()) table.applyLanguageFile(languageFile_);
        // A UTF-8 byte-order mark first, so that every reader of language
        // files (older ones included) takes the file as UTF-8.
        std::cout << "\xEF\xBB\xBF" << lang::languageTemplate(table, all_);
        return kExitOk;
    }

    bool all_ = false;
    std::string languageFile_;
};

} // namespace

std::unique_ptr<Command> makeStringsCommand() { return std::make_unique<StringsCommand>(); }

} // namespace tessivor::cli
