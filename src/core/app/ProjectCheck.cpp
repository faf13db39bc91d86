/*
 * Checks a whole project by opening each of its three files through its editor inside guarded,
 * which turns any exception into a Failed status with one error. loaded() stops the check of a
 * file that is missing or failed to load. A file that loaded gets its editor's problems;
 * ParGen.xml first also gets the values the image would carry otherwise. The image is compiled
 * only when no file has an error, and a compiler exception becomes the build's one problem. Silent
 * answers No to every yes/no question and shows nothing.
 */
#include "app/ProjectCheck.hpp"

#include "bacnet/AccessEditor.hpp"
#include "common/Dialogs.hpp"
#include "common/ProjectFiles.hpp"
#include "image/USaveBincc.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicEditor.hpp"
#include "params/ParGenEditor.hpp"

namespace tessivor::app {

namespace fs = std::filesystem;

namespace {

// Nobody is asked anything while a project is checked.
class Silent : public Dialogs {
public:
    void error(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
};

// Takes `from` by value and moves its problems, so the caller's list is copied once.
void append(Problems& to, Problems from) {
    for (Problem& p : from) to.push_back(std::move(p));
}

// A load that failed is the file's one problem: its rows are not all there
// to check.
bool loaded(FileCheck& check, const LoadResult& load) {
    check.status = load.status;
    // A missing file is no problem but is not checked either: false stops the caller while
    // problems stay empty.
    if (load) return load.status != LoadStatus::Missing;
    check.problems.push_back(Problem::error({load.messageRow, load.table, load.row, {}, load.message}));
    return false;
}

template <class Run>
FileCheck guarded(const char* fileName, Run run) {
    // The status starts as Missing and is set by loaded() once the editor has opened the file.
    FileCheck check{fileName, LoadStatus::Missing, {}};
    try {
        run(check);
    } catch (const std::exception& e) {
        // An exception from opening or checking makes the whole file Failed, keeping the problems
        // found before it.
        check.status = LoadStatus::Failed;
        check.problems.push_back(Problem::error({-1, {}, 0, {}, e.what()}));
    }
    return check;
}

} // namespace

// This goes through all(), so a build problem counts as an error too.
bool ProjectCheck::hasErrors() const { return tessivor::hasErrors(all()); }

Problems ProjectCheck::all() const {
    Problems problems;
    for (const FileCheck& f : files) append(problems, f.problems);
    append(problems, build);
    return problems;
}

FileCheck checkParGenFile(const fs::path& projectDir) {
    return guarded(kParGenFileName, [&](FileCheck& check) {
        params::ParGenEditor editor;
        const LoadResult load = editor.show(ProjectFiles(projectDir).parGen());
        if (!loaded(check, load)) return;
        // What the window would change on save first, then its OK's check
        // of what it shows.
        append(check.problems, params::replacedInImageProblems(load));
        append(check.problems, editor.problems());
    });
}

FileCheck checkTopicFile(const fs::path& projectDir) {
    return guarded(kTopicFileName, [&](FileCheck& check) {
        mqtt::TopicEditor editor;
        const LoadResult load = editor.show(ProjectFiles(projectDir).topics());
        if (!loaded(check, load)) return;
        append(check.problems, editor.problems());
    });
}

FileCheck checkAccessFile(const fs::path& projectDir) {
    return guarded(kAccessFileName, [&](FileCheck& check) {
        const ProjectFiles files(projectDir);
        bacnet::AccessEditor editor;
        Silent silent; // the master type's messages are the build's business
        const LoadResult load = editor.show(files.access(), files.parGen(), silent);
        if (!loaded(check, load)) return;
        append(check.problems, editor.problems());
    });
}

ProjectCheck checkProject(const fs::path& projectDir) {
    ProjectCheck check;
    check.files = {checkParGenFile(projectDir), checkTopicFile(projectDir), checkAccessFile(projectDir)};
    // At this point build is still empty, so only the files' errors decide whether the image is
    // compiled.
    if (!check.hasErrors()) {
        try {
            image::ImageCompiler compiler(projectDir);
            compiler.Build_Image();
        } catch (const std::exception& e) {
            check.build.push_back(Problem::error({-1, {}, 0, {}, e.what()}));
        }
    }
    return check;
}

} // namespace tessivor::app
