#include "app/ParGenTool.hpp"

#include "app/EditorRun.hpp"

#include "app/ProjectFiles.hpp"
#include "params/ParGenEditor.hpp"

namespace tessivor::app {

namespace fs = std::filesystem;

namespace {
// The parameter editor opened on ParGen.xml, checked, and for `save` its
// OK. A list value the window would replace by another one fails: with
// nobody looking, the file is not changed under the image it builds.
FileOutcome runParGen(const fs::path& projectDir, bool save) {
    const fs::path file = app::ProjectFiles(projectDir).parGen();
    params::ParGenEditor editor;
    const LoadResult load = editor.show(file);
    if (load) {
        if (const auto replaced = params::firstReplacedInImage(load))
            return {false, params::replacedValueText(*replaced)};
    }
    return checkOrResave(editor, load, file, save);
}

} // namespace

FileOutcome checkParGen(const fs::path& projectDir) { return runParGen(projectDir, false); }

FileOutcome resaveParGen(const fs::path& projectDir) { return runParGen(projectDir, true); }

} // namespace tessivor::app
