// import-ede: the EDE import of the access editor followed by its OK,
// without the windows. Every accepted object keeps its default marks.
#include "Cli.hpp"
#include "CliDialogs.hpp"

#include "bacnet/AccessEditor.hpp"
#include "common/Paths.hpp"
#include "common/ProjectFiles.hpp"

#include <iostream>
#include <optional>

namespace tessivor::cli {

namespace fs = std::filesystem;

int cmdImportEde(const Args& args) {
    std::vector<std::string> positional;
    std::optional<std::string> device;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--device") {
            if (i + 1 >= args.size()) return usageError("import-ede: --device needs an ADDRESS");
            device = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return usageError("import-ede: unexpected option \"" + args[i] + "\"");
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2 || !device)
        return usageError("import-ede: expected PROJECT_DIR EDE_FILE --device ADDRESS");
    const fs::path projectDir = positional[0];
    const fs::path edeFile = positional[1];

    std::error_code ec;
    if (!fs::is_directory(projectDir, ec)) {
        std::cerr << "error: \"" << projectDir.string() << "\" is not a project folder\n";
        return kExitFailed;
    }

    // The access editor opened: the master type's messages are warnings
    // here. A load error of the access file is reported after the import
    // window's checks, as the import itself comes first.
    const ProjectFiles files(projectDir);
    bacnet::AccessEditor editor;
    CliDialogs warnings("warning: ");
    const LoadResult load = editor.show(files.access(), files.parGen(), warnings);

    // The import window's OK.
    CliDialogs errors("error: ");
    if (const auto refusal = bacnet::checkImportDeviceAddress(*device, editor.masterType())) {
        errors.error(refusal->text);
        return kExitFailed;
    }

    const bacnet::EdeLoad ede = bacnet::Load_EDE_File(edeFile);
    if (!ede) {
        if (ede.messageRow >= 0)
            std::cerr << "error: " << quoted(edeFile) << ": " << bacnet::edeLoadMessage(ede) << "\n";
        else
            errors.error(ede.message);
        return kExitFailed;
    }

    if (!load) {
        // Rules the file holds but could not be loaded would be lost.
        errors.error(load.message);
        return kExitFailed;
    }

    const auto imported = editor.importEde(ede.entries, *device, errors);
    if (imported.refusal) return kExitFailed;
    const bacnet::EdeImportResult& result = imported.added;
    std::cout << "Read rules added: " << result.readAdded << "\n"
              << "Write rules added: " << result.writeAdded << "\n";
    if (const std::string leftOut = bacnet::leftOutMessage(result); !leftOut.empty()) std::cout << leftOut << "\n";

    // The editor's OK.
    CliDialogs quiet;
    const auto ok = editor.ok(files.access(), quiet);
    if (ok.refusal) {
        std::cout << kAccessFileName << ": " << ok.refusal->text << "\n";
        return kExitFailed;
    }
    std::cout << kAccessFileName << ": saved\n";
    return kExitOk;
}

} // namespace tessivor::cli
