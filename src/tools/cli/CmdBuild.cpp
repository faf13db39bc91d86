#include "Cli.hpp"

#include "app/ProjectCheck.hpp"
#include "image/USaveBincc.hpp"

#include <iostream>

namespace tessivor::cli {

namespace {

// build PROJECT_DIR: compiles the project into PROJECT_DIR/bin/bank1.bin and
// bank2.bin and prints one summary line (see the usage text), and a
// "warning:" line on stderr for every problem `check` finds.
class BuildCommand : public ProjectCommand {
public:
    BuildCommand()
        : ProjectCommand(
              "build", "Compile the project into its configuration image.",
              "  build PROJECT_DIR\n"
              "      Compile the project into PROJECT_DIR/bin/bank1.bin and bank2.bin. Prints one line\n"
              "      of space-separated fields, decimal, always in this order:\n"
              "      built bank1_bytes=N bank2_bytes=N bacnet_records=N publish_topics=N subscribe_topics=N "
              "checksum=N\n"
              "      and on stderr \"warning: FILE: TEXT\" for every problem check finds. A build that stops\n"
              "      writes no file.\n") {}

private:
    int run() override {
        image::ImageCompiler compiler(projectDir);
        compiler.Build_Image();
        compiler.Write_Bank_Files();
        // The image is built from the files as they are, as it always was;
        // what `check` finds in them is said on stderr, one line each.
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
};

} // namespace

std::unique_ptr<Command> makeBuildCommand() { return std::make_unique<BuildCommand>(); }

} // namespace tessivor::cli
