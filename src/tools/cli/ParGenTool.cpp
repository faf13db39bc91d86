#include "ParGenTool.hpp"

#include "CliDialogs.hpp"

#include "app/ProjectFiles.hpp"
#include "params/ParGenEditor.hpp"

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {
// Loads ParGen.xml as the communication parameters window does and checks
// it as its OK button does; with `save`, OK writes it. Missing is no
// failure: the image compiler then uses its own defaults. A list value the
// window would replace by another one fails: with nobody looking, the file
// is not changed under the image it builds.
FileOutcome runParGen(const fs::path& projectDir, bool save) {
    const fs::path file = app::ProjectFiles(projectDir).parGen();
    params::ParGenEditor editor;
    const LoadResult load = editor.show(file);
    if (load.status == LoadStatus::Missing) return {true, "missing"};
    if (!load) return {false, load.message};
    if (const auto replaced = params::firstReplacedInImage(load)) return {false, params::replacedValueText(*replaced)};
    if (!save) {
        if (const auto refusal = editor.check()) return {false, refusal->text};
        return {true, "OK"};
    }
    CliDialogs quiet;
    const auto ok = editor.ok(file, quiet);
    if (ok.refusal) return {false, ok.refusal->text};
    return {true, "saved"};
}
} // namespace

FileOutcome checkParGen(const fs::path& projectDir) { return runParGen(projectDir, false); }

FileOutcome resaveParGen(const fs::path& projectDir) { return runParGen(projectDir, true); }

} // namespace tessivor::cli
