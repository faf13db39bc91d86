#include "Cli.hpp"

#include "lang/StringTable.hpp"

#include <iostream>

namespace tessivor::cli {

int cmdStrings(const Args& args) {
    bool all = false;
    std::string languageFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--all") {
            all = true;
        } else if (args[i] == "--language" && i + 1 < args.size()) {
            languageFile = args[++i];
        } else {
            return usageError("strings: unexpected argument \"" + args[i] + "\"");
        }
    }
    lang::StringTable table;
    if (!languageFile.empty()) table.applyLanguageFile(languageFile);
    // A UTF-8 byte-order mark first, so that every reader of language files
    // (older ones included) takes the file as UTF-8.
    std::cout << "\xEF\xBB\xBF" << lang::languageTemplate(table, all);
    return kExitOk;
}

} // namespace tessivor::cli
