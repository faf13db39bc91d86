// export / import: one table of a project as a CSV file and back, through
// the table's editor (its OK saves an import, as in the window).
#include "Cli.hpp"
#include "CliDialogs.hpp"

#include "app/ProjectTables.hpp"
#include "common/AtomicFile.hpp"
#include "common/Csv.hpp"
#include "grid/TableCsv.hpp"

#include <iostream>
#include <optional>

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {

// The table named on the command line, its editor opened; nothing (the
// reason told) when the folder or the name is wrong or the file could not
// be loaded in full.
std::optional<app::OpenedTable> openTable(const std::string& command, const fs::path& projectDir,
                                          const std::string& name, int& exitCode) {
    exitCode = kExitFailed;
    bool known = false;
    for (const std::string& n : app::projectTableNames()) known = known || n == name;
    if (!known) {
        exitCode = usageError(command + ": TABLE must be publish, subscribe, read or write, not \"" + name + "\"");
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_directory(projectDir, ec)) {
        std::cerr << "error: \"" << projectDir.string() << "\" is not a project folder\n";
        return std::nullopt;
    }
    CliDialogs warnings("warning: ");
    std::optional<app::OpenedTable> opened = app::openProjectTable(projectDir, name, warnings);
    if (opened && !opened->load) {
        // Rows the file holds but could not be loaded would be lost.
        std::cerr << "error: " << opened->load.message << "\n";
        return std::nullopt;
    }
    return opened;
}

} // namespace

int cmdExport(const Args& args) {
    std::vector<std::string> positional;
    CsvDelimiter delimiter = CsvDelimiter::Semicolon;
    CsvEncoding encoding = CsvEncoding::Utf8Bom;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--delimiter" || args[i] == "--encoding") {
            if (i + 1 >= args.size()) return usageError("export: " + args[i] + " needs a value");
            const std::string& value = args[++i];
            if (args[i - 1] == "--delimiter") {
                const auto d = delimiterNamed(value);
                if (!d) return usageError("export: --delimiter must be comma, semicolon or tab");
                delimiter = *d;
            } else {
                const auto e = encodingNamed(value);
                if (!e) return usageError("export: --encoding must be utf-8, utf-8-bom or windows-1252");
                encoding = *e;
            }
        } else if (args[i].rfind("--", 0) == 0) {
            return usageError("export: unexpected option \"" + args[i] + "\"");
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 3) return usageError("export: expected PROJECT_DIR TABLE FILE");
    int exitCode = kExitOk;
    const std::optional<app::OpenedTable> opened = openTable("export", positional[0], positional[1], exitCode);
    if (!opened) return exitCode;

    const grid::TableExport out = grid::exportTableCsv(*opened->editor, opened->table, delimiter, encoding);
    if (out.refusal) {
        std::cerr << "error: " << *out.refusal << "\n";
        return kExitFailed;
    }
    writeFileAtomic(positional[2], out.bytes);
    std::cout << "rows exported: " << out.rows << "\n";
    return kExitOk;
}

int cmdImport(const Args& args) {
    std::vector<std::string> positional;
    bool append = false;
    for (const std::string& a : args) {
        if (a == "--append") append = true;
        else if (a.rfind("--", 0) == 0) return usageError("import: unexpected option \"" + a + "\"");
        else positional.push_back(a);
    }
    if (positional.size() != 3) return usageError("import: expected PROJECT_DIR TABLE FILE [--append]");
    int exitCode = kExitOk;
    std::optional<app::OpenedTable> opened = openTable("import", positional[0], positional[1], exitCode);
    if (!opened) return exitCode;

    const std::string bytes = readRegularFileBytes(positional[2]);
    const grid::TableImport plan = grid::planTableImport(*opened->editor, opened->table, bytes, append);
    if (plan.refusal) {
        std::cerr << "error: " << *plan.refusal << "\n";
        return kExitFailed;
    }
    std::cout << "rows read: " << plan.rowsRead << "\n";
    if (!plan.accepted()) {
        for (const grid::ImportRefusal& r : plan.refused) std::cout << r.text << "\n";
        std::cout << opened->fileName << ": not saved, " << plan.refused.size() << " rows refused"
                  << (plan.moreRefused ? " (the check stopped there)" : "") << "\n";
        return kExitFailed;
    }
    std::cout << "added: " << plan.added << "\n"
              << "changed: " << plan.changed << "\n"
              << "removed: " << plan.removed << "\n"
              << "unchanged: " << plan.unchanged << "\n";

    // The editor's OK: the whole file is checked before it is written.
    grid::applyTableImport(*opened->editor, opened->table, plan);
    CliDialogs quiet;
    const OkResult ok = opened->editor->ok(opened->file, quiet);
    if (ok.refusal) {
        std::cout << opened->fileName << ": " << ok.refusal->text << "\n";
        return kExitFailed;
    }
    std::cout << opened->fileName << ": saved\n";
    return kExitOk;
}

} // namespace tessivor::cli
