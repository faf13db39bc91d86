// import-ede: the EDE import of the access editor followed by its OK,
// without the windows. Every accepted object keeps its default marks.
#include "Cli.hpp"
#include "CliDialogs.hpp"

#include "bacnet/AccessEditor.hpp"
#include "common/Paths.hpp"
#include "common/ProjectFiles.hpp"

#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {

class ImportEdeCommand : public ProjectCommand {
public:
    ImportEdeCommand()
        : ProjectCommand("import-ede", "Add the objects of an EDE file to the BACnet access rules.",
                         "  import-ede PROJECT_DIR EDE_FILE --device ADDRESS\n"
                         "      Add a read rule for every object of the EDE file, and a write rule for every\n"
                         "      settable one, to BACnet_Master_Access.xml; ADDRESS is the device's IP address\n"
                         "      (BACnet/IP) or MS/TP address. The file is saved only when its checks pass.\n") {
        parser_.add_option("EDE_FILE", edeFile_, "The EDE file")->required()->type_name("");
        parser_.add_option("--device", device_, "The device's IP address (BACnet/IP) or MS/TP address")
            ->required()
            ->type_name("ADDRESS");
        expected = "expected PROJECT_DIR EDE_FILE --device ADDRESS";
        needsValue["--device"] = "--device needs an ADDRESS";
    }

private:
    int run() override {
        // The access editor opened: the master type's messages are warnings
        // here. A load error of the access file is reported after the import
        // window's checks, as the import itself comes first.
        const ProjectFiles files(projectDir);
        bacnet::AccessEditor editor;
        CliDialogs warnings("warning: ");
        const LoadResult load = editor.show(files.access(), files.parGen(), warnings);

        // The import window's OK.
        CliDialogs errors("error: ");
        if (const auto refusal = bacnet::checkImportDeviceAddress(device_, editor.masterType())) {
            errors.error(refusal->text);
            return kExitFailed;
        }

        const bacnet::EdeLoad ede = bacnet::Load_EDE_File(edeFile_);
        if (!ede) {
            if (ede.messageRow >= 0)
                std::cerr << "error: " << quoted(edeFile_) << ": " << bacnet::edeLoadMessage(ede) << "\n";
            else
                errors.error(ede.message);
            return kExitFailed;
        }

        if (!load) {
            // Rules the file holds but could not be loaded would be lost.
            errors.error(load.message);
            return kExitFailed;
        }

        const auto imported = editor.importEde(ede.entries, device_, errors);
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

    fs::path edeFile_;
    std::string device_;
};

} // namespace

std::unique_ptr<Command> makeImportEdeCommand() { return std::make_unique<ImportEdeCommand>(); }

} // namespace tessivor::cli
