// import-ede: the EDE import of the access editor followed by its OK,
// without the windows. Every accepted object keeps its default marks.
#include "Cli.hpp"

#include "bacnet/BACnetAccess.hpp"
#include "bacnet/BACnetChecks.hpp"
#include "bacnet/EdeFile.hpp"
#include "bacnet/EdeImport.hpp"
#include "lang/StringTable.hpp"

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
    if (positional.size() != 2 || !device) return usageError("import-ede: expected PROJECT_DIR EDE_FILE --device ADDRESS");
    const fs::path projectDir = positional[0];
    const fs::path edeFile = positional[1];

    std::error_code ec;
    if (!fs::is_directory(projectDir, ec)) {
        std::cerr << "error: \"" << projectDir.string() << "\" is not a project folder\n";
        return kExitFailed;
    }

    // The master type as the editor reads it at opening.
    const bacnet::MasterTypeRead master = bacnet::readMasterType(projectDir / "ParGen.xml");
    if (!master.error.empty())
        std::cerr << "warning: " << master.error << "\n";
    else if (!master.found)
        std::cerr << "warning: " << lang::Msg(bacnet::kMsgSelectBacnetType) << "\n";

    // The import window's OK.
    if (const std::optional<std::string> refusal = bacnet::checkImportDeviceText(*device)) {
        std::cerr << "error: " << *refusal << "\n";
        return kExitFailed;
    }
    if (const std::optional<int> refusal = bacnet::checkImportDeviceAddress(*device, master.type)) {
        std::cerr << "error: " << lang::Msg(*refusal) << "\n";
        return kExitFailed;
    }

    const bacnet::EdeLoad ede = bacnet::Load_EDE_File(edeFile);
    if (ede.status != bacnet::EdeStatus::Ok) {
        std::cerr << "error: \"" << edeFile.string() << "\": " << bacnet::edeLoadMessage(ede) << "\n";
        return kExitFailed;
    }

    const fs::path accessFile = projectDir / bacnet::kAccessFileName;
    bacnet::AccessTables tables(master.type);
    bacnet::AccessLoad load = bacnet::loadAccessFile(accessFile, tables);
    if (!load.complete) {
        // Rules the file holds but could not be loaded would be lost.
        std::cerr << "error: " << load.error << "\n";
        return kExitFailed;
    }

    const bacnet::EdeImportResult result = bacnet::importEdeEntries(tables, ede.entries, *device);
    std::cout << "Read rules added: " << result.readAdded << "\n"
              << "Write rules added: " << result.writeAdded << "\n";
    if (const std::string leftOut = bacnet::leftOutMessage(result); !leftOut.empty()) std::cout << leftOut << "\n";

    if (const auto refusal = bacnet::checkAccessTables(tables)) {
        std::cout << bacnet::kAccessFileName << ": " << refusal->text << "\n";
        return kExitFailed;
    }
    bacnet::saveAccessFile(accessFile, tables, load);
    std::cout << bacnet::kAccessFileName << ": saved\n";
    return kExitOk;
}

} // namespace tessivor::cli
