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

void append(Problems& to, Problems from) {
    for (Problem& p : from) to.push_back(std::move(p));
}

// A load that failed is the file's one problem: its rows are not all there
// to check.
bool loaded(FileCheck& check, const LoadResult& load) {
    check.status = load.status;
    if (load) return load.status != LoadStatus::Missing;
    check.problems.push_back(Problem::error({load.messageRow, load.table, load.row, {}, load.message}));
    return false;
}

// Rows the file holds below the first row a save keeps no more (its key
// cell empty): the image takes them, a save from the window would drop
// them. `kept` is the length of the table, `loaded` the rows read.
void droppedRows(FileCheck& check, const char* table, int kept, int loaded, const std::string& key) {
    if (loaded <= kept) return;
    const int below = loaded - kept - 1;
    check.problems.push_back(
        Problem::error({-1, table, kept + 1, key,
                        std::string(table) + " row " + std::to_string(kept + 1) + " has no " + key +
                            ": the image takes the " + std::to_string(below) + (below == 1 ? " row" : " rows") +
                            " below it as they are, but a save from the window keeps only the rows above it"}));
}

template <class Run>
FileCheck guarded(const char* fileName, Run run) {
    FileCheck check{fileName, LoadStatus::Missing, {}};
    try {
        run(check);
    } catch (const std::exception& e) {
        check.status = LoadStatus::Failed;
        check.problems.push_back(Problem::error({-1, {}, 0, {}, e.what()}));
    }
    return check;
}

} // namespace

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
        for (mqtt::TopicTable t : {mqtt::TopicTable::Publish, mqtt::TopicTable::Subscribe})
            droppedRows(check, mqtt::tableElement(t), mqtt::topicCount(editor.tables.table(t)),
                        load.rowsLoaded[t == mqtt::TopicTable::Publish ? 0 : 1], mqtt::attr::Topic);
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
        for (bacnet::Table t : {bacnet::Table::Read, bacnet::Table::Write}) {
            const bacnet::AccessColumns& c = bacnet::columnsOf(t);
            const int key = bacnet::deviceColumnShown(editor.masterType()) ? c.device : c.objectType;
            droppedRows(check, bacnet::tableElement(t), editor.tables.tableLength(t),
                        load.rowsLoaded[t == bacnet::Table::Read ? 0 : 1], bacnet::attributeOf(t, key));
        }
        append(check.problems, editor.problems());
    });
}

ProjectCheck checkProject(const fs::path& projectDir) {
    ProjectCheck check;
    check.files = {checkParGenFile(projectDir), checkTopicFile(projectDir), checkAccessFile(projectDir)};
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
