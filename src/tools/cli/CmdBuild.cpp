#include "Cli.hpp"

#include "app/ProjectCheck.hpp"
#include "image/USaveBincc.hpp"

#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;

// build PROJECT_DIR: compiles the project into PROJECT_DIR/bin/bank1.bin and
// bank2.bin and prints one summary line (see the usage text), and a
// "warning:" line on stderr for every problem `check` finds.
int cmdBuild(const Args& args) {
    if (args.size() != 1) return usageError("build: expected PROJECT_DIR");
    const fs::path projectDir = args[0];
    std::error_code ec;
    if (!fs::is_directory(projectDir, ec)) {
        std::cerr << "error: \"" << projectDir.string() << "\" is not a project folder\n";
        return kExitFailed;
    }
    image::ImageCompiler compiler(projectDir);
    compiler.Build_Image();
    compiler.Write_Bank_Files();
    // The image is built from the files as they are, as it always was; what
    // `check` finds in them is said on stderr, one line each.
    for (const app::FileCheck& f : app::checkProject(projectDir).files)
        for (const Problem& p : f.problems) std::cerr << "warning: " << f.fileName << ": " << p.text << "\n";
    std::cout << "built"
              << " bank1_bytes=" << compiler.bank1().size() << " bank2_bytes=" << compiler.bank2().size()
              << " bacnet_records=" << compiler.bacnetRecords().size()
              << " publish_topics=" << compiler.mqtt().Publish_Topic_Count
              << " subscribe_topics=" << compiler.mqtt().Topic_Filter_Count
              << " checksum=" << compiler.parameterBlock().u32(image::pb::Checksum) << "\n";
    return kExitOk;
}

} // namespace tessivor::cli
