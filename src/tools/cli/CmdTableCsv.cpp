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

// The commands on one table of a project: PROJECT_DIR TABLE FILE, the
// table's name checked with the command line and its editor opened before
// the command runs.
class TableCommand : public ProjectCommand {
public:
    // Declares the TABLE and FILE positionals in this order, after the base's PROJECT_DIR, for
    // both derived commands.
    TableCommand(std::string name, std::string summary, std::string usage)
        : ProjectCommand(std::move(name), std::move(summary), std::move(usage)) {
        parser_.add_option("TABLE", tableName_, "The table: publish, subscribe, read or write")
            ->required()
            ->type_name("publish|subscribe|read|write");
        parser_.add_option("FILE", file_, "The CSV file")->required()->type_name("");
    }

protected:
    // The name must match one of projectTableNames exactly, so a different case such as "Publish"
    // is refused.
    std::optional<std::string> wrongUsage() override {
        for (const std::string& n : app::projectTableNames())
            if (n == tableName_) return std::nullopt;
        return "TABLE must be publish, subscribe, read or write, not \"" + tableName_ + "\"";
    }

    // The table's editor opened; false (the reason told) when the file
    // could not be loaded in full.
    bool ready() override {
        // The base's checks come first; when they fail, the table is never opened.
        if (!ProjectCommand::ready()) return false;
        CliDialogs warnings("warning: ");
        // An empty result stops the command as well; no message is printed here for that case.
        opened_ = app::openProjectTable(projectDir, tableName_, warnings);
        if (opened_ && !opened_->load) {
            // Rows the file holds but could not be loaded would be lost.
            std::cerr << "error: " << opened_->load.message << "\n";
            return false;
        }
        return opened_.has_value();
    }

    std::string tableName_;
    fs::path file_;
    // Set only by ready; run dereferences it without a check, so run needs ready to have returned
    // true first.
    std::optional<app::OpenedTable> opened_;
};

class ExportCommand : public TableCommand {
public:
    ExportCommand()
        : TableCommand(
              "export", "Write one table of the project to a CSV file.",
              "  export PROJECT_DIR TABLE FILE [--delimiter comma|semicolon|tab] [--encoding "
              "utf-8|utf-8-bom|windows-1252]\n"
              "      Write one table of the project (TABLE: publish, subscribe, read or write) to FILE as\n"
              "      CSV: a first row of the file's attribute names, then one row per table row. The\n"
              "      default is semicolon-separated UTF-8 with a byte-order mark. Prints \"rows exported: N\".\n") {
        // The option pointers are kept so that count() tells an absent option from one given with
        // a value, which decides between the default and the named value.
        delimiterOption_ = parser_.add_option("--delimiter", delimiterName_, "The field separator (default semicolon)")
                               ->type_name("comma|semicolon|tab");
        encodingOption_ = parser_.add_option("--encoding", encodingName_, "The file's encoding (default utf-8-bom)")
                              ->type_name("utf-8|utf-8-bom|windows-1252");
        expected = "expected PROJECT_DIR TABLE FILE";
    }

private:
    // The command's own option checks come before the table name, so a bad --delimiter is reported
    // even when TABLE is wrong too.
    std::optional<std::string> wrongUsage() override {
        if (delimiterOption_->count() && !delimiterNamed(delimiterName_))
            return "--delimiter must be comma, semicolon or tab";
        if (encodingOption_->count() && !encodingNamed(encodingName_))
            return "--encoding must be utf-8, utf-8-bom or windows-1252";
        return TableCommand::wrongUsage();
    }

    int run() override {
        // The named value is dereferenced unchecked; wrongUsage has already refused any name that
        // delimiterNamed or encodingNamed does not know. With no options given, the file is
        // semicolon-separated UTF-8 with a byte-order mark.
        const CsvDelimiter delimiter =
            delimiterOption_->count() ? *delimiterNamed(delimiterName_) : CsvDelimiter::Semicolon;
        const CsvEncoding encoding = encodingOption_->count() ? *encodingNamed(encodingName_) : CsvEncoding::Utf8Bom;
        const grid::TableExport out = grid::exportTableCsv(*opened_->editor, opened_->table, delimiter, encoding);
        if (out.refusal) {
            std::cerr << "error: " << *out.refusal << "\n";
            return kExitFailed;
        }
        // Reached only when the export was not refused, so FILE is never touched on a refusal.
        writeFileAtomic(file_, out.bytes);
        std::cout << "rows exported: " << out.rows << "\n";
        return kExitOk;
    }

    std::string delimiterName_;
    std::string encodingName_;
    CLI::Option* delimiterOption_ = nullptr;
    CLI::Option* encodingOption_ = nullptr;
};

class ImportCommand : public TableCommand {
public:
    ImportCommand()
        : TableCommand(
              "import", "Read the rows of one table from a CSV file.",
              "  import PROJECT_DIR TABLE FILE [--append]\n"
              "      Read the rows of TABLE from the CSV file FILE (delimiter and encoding detected) in\n"
              "      place of the table's rows, or with --append after the rows in use. Prints \"rows read: N\",\n"
              "      then \"added: N\", \"changed: N\", \"removed: N\", \"unchanged: N\" and \"FILE_NAME: saved\".\n"
              "      All or nothing: every refused row is printed with its row, column and reason, then\n"
              "      \"FILE_NAME: not saved, N rows refused\", and nothing is written (exit 1); the\n"
              "      project file is written only when the whole file passes the editor's check.\n") {
        parser_.add_flag("--append", append_, "Add the rows after the rows in use");
        expected = "expected PROJECT_DIR TABLE FILE [--append]";
    }

private:
    // Reads FILE, plans the import against the opened editor and applies it only when every row
    // passes; the project file is then written through the editor's OK, as in the window.
    int run() override {
        const std::string bytes = readRegularFileBytes(file_);
        const grid::TableImport plan = grid::planTableImport(*opened_->editor, opened_->table, bytes, append_);
        if (plan.refusal) {
            std::cerr << "error: " << *plan.refusal << "\n";
            return kExitFailed;
        }
        std::cout << "rows read: " << plan.rowsRead << "\n";
        // All or nothing: with any refused row, the plan is never applied and nothing is written.
        if (!plan.accepted()) {
            for (const grid::ImportRefusal& r : plan.refused) std::cout << r.text << "\n";
            std::cout << opened_->fileName << ": not saved, " << plan.refused.size() << " rows refused"
                      << (plan.moreRefused ? " (the check stopped there)" : "") << "\n";
            return kExitFailed;
        }
        std::cout << "added: " << plan.added << "\n"
                  << "changed: " << plan.changed << "\n"
                  << "removed: " << plan.removed << "\n"
                  << "unchanged: " << plan.unchanged << "\n";

        // The editor's OK: the whole file is checked before it is written.
        grid::applyTableImport(*opened_->editor, opened_->table, plan);
        // No one answers questions here; a refusal from ok is printed as the file's outcome on
        // standard output with exit 1.
        CliDialogs quiet;
        const OkResult ok = opened_->editor->ok(opened_->file, quiet);
        if (ok.refusal) {
            std::cout << opened_->fileName << ": " << ok.refusal->text << "\n";
            return kExitFailed;
        }
        std::cout << opened_->fileName << ": saved\n";
        return kExitOk;
    }

    bool append_ = false;
};

} // namespace

// Each call returns a fresh command with its own parser and options.
std::unique_ptr<Command> makeExportCommand() { return std::make_unique<ExportCommand>(); }
std::unique_ptr<Command> makeImportCommand() { return std::make_unique<ImportCommand>(); }

} // namespace tessivor::cli
