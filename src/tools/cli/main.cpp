// tessivor-cli: the configurator's headless commands.
#include "Cli.hpp"

#include "common/Error.hpp"
#include "common/Identity.hpp"

#include <iostream>
#include <map>

namespace tessivor::cli {

namespace {
constexpr const char* kUsage =
    "usage: tessivor-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  strings [--all] [--language FILE]\n"
    "      Print the string table as a language-file template (UTF-8).\n"
    "      FILE is applied first; --all adds the rows a language file cannot replace.\n"
    "  check PROJECT_DIR\n"
    "      Check the project's files as the editors' OK buttons would, then build the image in\n"
    "      memory. Prints every problem, one per line: \"FILE: TEXT\" for an error, \"FILE: warning:\n"
    "      TEXT\" for a warning; then \"FILE: OK\" for a file without errors (\"FILE: missing\" for\n"
    "      none), and \"image: TEXT\" when the files pass but the image cannot be built.\n"
    "      Fails (exit 1) on errors only.\n"
    "  resave PROJECT_DIR\n"
    "      Load, check and save the project's files as the editors' OK buttons would; problems as\n"
    "      for check, then \"FILE: saved\". A file with errors or warnings is not saved (exit 1).\n"
    "  build PROJECT_DIR\n"
    "      Compile the project into PROJECT_DIR/bin/bank1.bin and bank2.bin. Prints one line\n"
    "      of space-separated fields, decimal, always in this order:\n"
    "      built bank1_bytes=N bank2_bytes=N bacnet_records=N publish_topics=N subscribe_topics=N checksum=N\n"
    "      and on stderr \"warning: FILE: TEXT\" for every problem check finds. A build that stops\n"
    "      writes no file.\n"
    "  import-ede PROJECT_DIR EDE_FILE --device ADDRESS\n"
    "      Add a read rule for every object of the EDE file, and a write rule for every\n"
    "      settable one, to BACnet_Master_Access.xml; ADDRESS is the device's IP address\n"
    "      (BACnet/IP) or MS/TP address. The file is saved only when its checks pass.\n"
    "  export PROJECT_DIR TABLE FILE [--delimiter comma|semicolon|tab] [--encoding utf-8|utf-8-bom|windows-1252]\n"
    "      Write one table of the project (TABLE: publish, subscribe, read or write) to FILE as\n"
    "      CSV: a first row of the file's attribute names, then one row per table row. The\n"
    "      default is semicolon-separated UTF-8 with a byte-order mark. Prints \"rows exported: N\".\n"
    "  import PROJECT_DIR TABLE FILE [--append]\n"
    "      Read the rows of TABLE from the CSV file FILE (delimiter and encoding detected) in\n"
    "      place of the table's rows, or with --append after the rows in use. Prints \"rows read: N\",\n"
    "      then \"added: N\", \"changed: N\", \"removed: N\", \"unchanged: N\" and \"FILE_NAME: saved\".\n"
    "      All or nothing: every refused row is printed with its row, column and reason, then\n"
    "      \"FILE_NAME: not saved, N rows refused\", and nothing is written (exit 1); the\n"
    "      project file is written only when the whole file passes the editor's check.\n"
    "  inspect PROJECT_DIR|BANK_DIR [--json] [--show-secrets]\n"
    "      Decode bin/bank1.bin and bin/bank2.bin of a project (or bank1.bin and bank2.bin of\n"
    "      a folder) field by field and check the checksum and every internal address.\n"
    "      Passwords, PINs and keys are shown as *** unless --show-secrets is given.\n"
    "      Fails (exit 1) when the image is not well-formed; its problems go to stderr.\n"
    "  diff A B [--json] [--show-secrets]\n"
    "      Field-by-field differences between two images (project or bank folders):\n"
    "      \"~ NAME: OLD -> NEW\", \"+ NAME: VALUE\", \"- NAME: VALUE\", then \"N differences\"\n"
    "      or \"no differences\". Fails (exit 1) when either image is not well-formed.\n"
    "  device-diff PROJECT_DIR --device IP [--port P] [--json]\n"
    "      Read the configuration the device at IP holds (its boot port P, default 2008;\n"
    "      nothing is written to it) and print how it differs, field by field, from the image\n"
    "      the project compiles into, as diff does (OLD is the device's value, NEW the\n"
    "      project's), or \"the device holds this project's image\". The first line tells the\n"
    "      device's commit state. Fails (exit 1) when the device cannot be read, or holds a pair\n"
    "      that was never committed or is not well-formed. Sends only to IP.\n"
    "  pull --device IP DIR [--port P]\n"
    "      Save the configuration the device at IP holds as DIR/bank1.bin and DIR/bank2.bin,\n"
    "      with its commit state in DIR/commit.txt (inspect DIR reads it).\n"
    "  mqtt-test PROJECT_DIR [--round-trip TOPIC] [--client-id ID] [--timeout S] [--json]\n"
    "      Try the project's MQTT settings against its broker, stage by stage, and print one\n"
    "      line per stage: files, name, tcp, tls, mqtt, subscribe, round-trip, each \"ok\",\n"
    "      \"failed: WHY\" or \"skipped\". The test connects as ID (default: the project's\n"
    "      client ID + \"-test\"), publishes only to TOPIC (round trip, off by default) and\n"
    "      waits at most S seconds (default 5) at each stage. --json prints one JSON object.\n"
    "  discover [--to ADDR] [--port P] [--range A-B] [--wait S] [--bind ADDR] [--local-port P] [--json]\n"
    "      Send Who-Is to ADDR (default 127.0.0.1; a broadcast only when ADDR is a broadcast\n"
    "      address) at UDP port P (default 47808) and list the BACnet/IP devices that answer\n"
    "      within S seconds (default 3): instance, address, vendor, max-apdu, segmentation.\n"
    "      Fails (exit 1) with \"no device answered\" when none does.\n"
    "  discover --device INSTANCE [--to ADDR] [--port P] [--ede FILE] [--partial] [--json]\n"
    "           [--apdu-timeout MS] [--retries N]\n"
    "      Read the objects of one device and list them (type, type-name, instance, name,\n"
    "      description, units, settable), or write them as an EDE file that import-ede reads.\n"
    "      A device that stops answering fails the command; --partial lists or writes the\n"
    "      objects read so far.\n"
    "  --help     Show this help.\n"
    "  --version  Show the program version.\n"
    "\n"
    "Exit codes: 0 success, 1 a file was refused or an operation failed, 2 wrong usage.\n";
} // namespace

int usageError(const std::string& why) {
    std::cerr << "tessivor-cli: " << why << "\n\n" << kUsage;
    return kExitUsage;
}

} // namespace tessivor::cli

int main(int argc, char** argv) {
    using namespace tessivor::cli;
    const Args all(argv + 1, argv + argc);
    if (all.empty()) return usageError("no command given");
    const std::string& command = all.front();
    const Args args(all.begin() + 1, all.end());

    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return kExitOk;
    }
    if (command == "--version") {
        std::cout << "tessivor-cli " << tessivor::Program_Version << "\n";
        return kExitOk;
    }
    const std::map<std::string, int (*)(const Args&)> commands = {
        {"strings", cmdStrings},
        {"check", cmdCheck},
        {"resave", cmdResave},
        {"build", cmdBuild},
        {"import-ede", cmdImportEde},
        {"inspect", cmdInspect},
        {"diff", cmdDiff},
        {"mqtt-test", cmdMqttTest},
        {"discover", cmdDiscover},
        {"device-diff", cmdDeviceDiff},
        {"pull", cmdPull},
        {"map", cmdMap},
        {"export", cmdExport},
        {"import", cmdImport},
    };
    const auto it = commands.find(command);
    if (it == commands.end()) return usageError("unknown command \"" + command + "\"");
    try {
        return it->second(args);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return kExitFailed;
    }
}
