// check / resave of BACnet_Master_Access.xml: load the file as the access
// editor would, run its OK checks and, for resave, write it as OK would.
#include "Cli.hpp"

#include "bacnet/BACnetAccess.hpp"
#include "bacnet/BACnetChecks.hpp"

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {
// Loads and checks the file; on success `tables` and `load` hold it.
FileOutcome loadAndCheck(const fs::path& projectDir, bacnet::AccessTables& tables, bacnet::AccessLoad& load) {
    load = bacnet::loadAccessFile(projectDir / bacnet::kAccessFileName, tables);
    if (!load.fileExists) return {true, "missing"};
    if (!load.complete) return {false, load.error};
    if (const auto refusal = bacnet::checkAccessTables(tables)) return {false, refusal->text};
    return {true, "OK"};
}

int masterTypeOf(const fs::path& projectDir) { return bacnet::readMasterType(projectDir / "ParGen.xml").type; }
} // namespace

ProjectFileTool bacnetAccessFileTool() {
    return {
        bacnet::kAccessFileName,
        [](const fs::path& dir) {
            bacnet::AccessTables tables(masterTypeOf(dir));
            bacnet::AccessLoad load;
            return loadAndCheck(dir, tables, load);
        },
        [](const fs::path& dir) {
            bacnet::AccessTables tables(masterTypeOf(dir));
            bacnet::AccessLoad load;
            const FileOutcome outcome = loadAndCheck(dir, tables, load);
            if (!outcome.ok || !load.fileExists) return outcome;
            bacnet::saveAccessFile(dir / bacnet::kAccessFileName, tables, load);
            return FileOutcome{true, "saved"};
        },
    };
}

} // namespace tessivor::cli
