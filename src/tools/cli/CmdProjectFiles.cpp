// check and resave PROJECT_DIR: the project's files as the editors' OK
// buttons see them. Every problem is one line, "FILE: TEXT" for an error
// and "FILE: warning: TEXT" for a warning, followed by the file's outcome.
#include "Cli.hpp"
#include "CliDialogs.hpp"

#include "app/ProjectCheck.hpp"
#include "bacnet/AccessEditor.hpp"
#include "common/ProjectFiles.hpp"
#include "mqtt/TopicEditor.hpp"
#include "params/ParGenEditor.hpp"

#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {

void printProblems(const char* fileName, const Problems& problems) {
    for (const Problem& p : problems)
        std::cout << fileName << ": " << (p.isError() ? "" : "warning: ") << p.text << "\n";
}

// What resave made of one file.
struct Resaved {
    bool ok;
    Problems problems;
    std::string outcome; // the last line's text; empty for none
};

// An editor's OK after its load, for nobody at the keyboard: a file that
// could not be loaded in full is left alone (nobody is here to look at the
// rows that did load), so is a file with errors; warnings would need an
// answer to "Save anyway?".
template <class Editor>
Resaved resave(Editor& editor, const LoadResult& load, const fs::path& file, Problems before = {}) {
    if (load.status == LoadStatus::Missing) return {true, {}, "missing"};
    if (!load) return {false, {}, load.message};
    Problems problems = std::move(before);
    for (Problem& p : editor.problems()) problems.push_back(std::move(p));
    if (hasErrors(problems)) return {false, std::move(problems), {}};
    CliDialogs quiet;
    const OkResult ok = editor.ok(file, quiet);
    if (ok.saved) return {true, {}, "saved"};
    return {false, std::move(problems), "not saved: the warnings need an answer to \"Save anyway?\""};
}

Resaved resaveParGen(const ProjectFiles& files) {
    params::ParGenEditor editor;
    const LoadResult load = editor.show(files.parGen());
    // A value the window would change, changing the image, is not changed
    // with nobody looking.
    return resave(editor, load, files.parGen(), load ? params::replacedInImageProblems(load) : Problems{});
}

Resaved resaveTopics(const ProjectFiles& files) {
    mqtt::TopicEditor editor;
    const LoadResult load = editor.show(files.topics());
    return resave(editor, load, files.topics());
}

Resaved resaveAccess(const ProjectFiles& files) {
    bacnet::AccessEditor editor;
    CliDialogs quiet; // the master type's messages are the build's business
    const LoadResult load = editor.show(files.access(), files.parGen(), quiet);
    return resave(editor, load, files.access());
}

// The check the update runs before it builds an image for a device.
class CheckCommand : public ProjectCommand {
public:
    CheckCommand()
        : ProjectCommand(
              "check", "Check the project's files and build the image in memory.",
              "  check PROJECT_DIR\n"
              "      Check the project's files as the editors' OK buttons would, then build the image in\n"
              "      memory. Prints every problem, one per line: \"FILE: TEXT\" for an error, \"FILE: warning:\n"
              "      TEXT\" for a warning; then \"FILE: OK\" for a file without errors (\"FILE: missing\" for\n"
              "      none), and \"image: TEXT\" when the files pass but the image cannot be built.\n"
              "      Fails (exit 1) on errors only.\n") {}

private:
    int run() override {
        const app::ProjectCheck check = app::checkProject(projectDir);
        for (const app::FileCheck& f : check.files) {
            if (f.status == LoadStatus::Missing && f.problems.empty()) {
                std::cout << f.fileName << ": missing\n";
                continue;
            }
            printProblems(f.fileName, f.problems);
            if (!hasErrors(f.problems)) std::cout << f.fileName << ": OK\n";
        }
        // The image compiler's refusal of a project whose files pass.
        for (const Problem& p : check.build) std::cout << "image: " << p.text << "\n";
        // Rows that write the same bytes, values past the end: warnings, so
        // that a project that always passed still does (tessivor-cli map
        // tells more).
        printProblems("map", check.areas);
        return check.hasErrors() ? kExitFailed : kExitOk;
    }
};

class ResaveCommand : public ProjectCommand {
public:
    ResaveCommand()
        : ProjectCommand(
              "resave", "Load, check and save the project's files as the editors would.",
              "  resave PROJECT_DIR\n"
              "      Load, check and save the project's files as the editors' OK buttons would; problems as\n"
              "      for check, then \"FILE: saved\". A file with errors or warnings is not saved (exit 1).\n") {}

private:
    int run() override {
        const ProjectFiles files(projectDir);
        struct Step {
            const char* fileName;
            Resaved (*run)(const ProjectFiles&);
        };
        const Step steps[] = {
            {kParGenFileName, resaveParGen}, {kTopicFileName, resaveTopics}, {kAccessFileName, resaveAccess}};
        bool ok = true;
        for (const Step& s : steps) {
            Resaved r;
            try {
                r = s.run(files);
            } catch (const std::exception& e) {
                r = {false, {}, e.what()};
            }
            ok = ok && r.ok;
            printProblems(s.fileName, r.problems);
            if (!r.outcome.empty()) std::cout << s.fileName << ": " << r.outcome << "\n";
        }
        return ok ? kExitOk : kExitFailed;
    }
};

} // namespace

std::unique_ptr<Command> makeCheckCommand() { return std::make_unique<CheckCommand>(); }
std::unique_ptr<Command> makeResaveCommand() { return std::make_unique<ResaveCommand>(); }

} // namespace tessivor::cli
