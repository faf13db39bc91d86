// tessivor-devsim: a simulated converter on UDP for trying updates on one
// machine. Listens on 127.0.0.1 unless told otherwise.
#include "common/Error.hpp"
#include "common/Text.hpp"
#include "update/DeviceSimulator.hpp"

#include "CommandLine.hpp"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: tessivor-devsim --state DIR [OPTIONS]\n"
    "\n"
    "A simulated converter: answers the updater Ethernet_Update (and tessivor-cli device-diff\n"
    "and pull) on UDP and keeps its memory in DIR as plain files (bank1.bin, bank2.bin,\n"
    "firmware.bin: exactly the bytes it holds, what a read answers), with the commit state\n"
    "of the configuration pair beside them in commit.txt. A new bank1.bin and bank2.bin\n"
    "replace the old pair only when the updater commits both; an update that stops before\n"
    "leaves the old pair and is reported as interrupted. Memory map: firmware 0x08000 to\n"
    "0x7FFFF (bank 1), bank1.bin 2048 bytes at 0x07000 and bank2.bin up to 512 KiB at\n"
    "0x80000 (bank 2); anything else is refused. After each update session it prints what it\n"
    "received, with the decoded summary of a configuration image. Stops on Ctrl-C, or by the\n"
    "limits below.\n"
    "\n"
    "Options:\n"
    "  --bind ADDRESS        IPv4 address to listen on (default 127.0.0.1)\n"
    "  --app-port N          the application's port (default 10000; 0: any free port)\n"
    "  --boot-port N         the boot loader's port (default 2008; 0: any free port)\n"
    "  --boot-port-sec N     the boot loader's second port (default 2007; 0: any free port)\n"
    "  --variant ip|mstp     which converter variant's protection codes are accepted (default ip)\n"
    "  --loss P              drop each datagram, both ways, with probability P (0 to 1)\n"
    "  --corrupt P           flip one bit of each datagram, both ways, with probability P\n"
    "  --delay MS            send every answer MS milliseconds late\n"
    "  --seed N              seed of the fault injection (default 1)\n"
    "  --wrong-read-back     answer read-back requests with a changed byte\n"
    "  --bad-flash           keep the first byte of every written range wrong (CRC check fails)\n"
    "  --sessions N          stop after N sessions ended by \"go to application\"\n"
    "  --max-time SECONDS    stop after this time in any case\n"
    "\n"
    "When it is ready it prints one line:\n"
    "  ready address=A app_port=N boot_port=N boot_port_sec=N\n"
    "Exit codes: 0 stopped normally, 1 cannot listen or write the state folder, 2 wrong usage.\n";

// Set by the signal handler and polled by the simulator's run loop, which then returns normally so
// the program exits 0.
std::atomic<bool> gStop{false};
extern "C" void onSignal(int) { gStop.store(true); }

// Returns 2, the exit code the usage text gives for wrong usage.
int usage(const std::string& why) {
    std::cerr << "tessivor-devsim: " << why << "\n\n" << kUsage;
    return 2;
}

// Accepts a whole decimal number from 0 to 1; "0.5x" fails on the trailing character, and NaN
// fails the range test because every comparison with it is false.
std::optional<double> probability(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !(v >= 0 && v <= 1)) return std::nullopt;
    return v;
}

std::optional<tessivor::update::Ipv4> ipv4(const std::string& s) {
    tessivor::update::Ipv4 ip{};
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? s.find('.', start) : s.size();
        if (dot == std::string::npos) return std::nullopt;
        const auto v = tessivor::parseInt32(s.substr(start, dot - start));
        if (!v || *v < 0 || *v > 255) return std::nullopt;
        ip[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*v);
        start = dot + 1;
    }
    return ip;
}

// The options as they are typed; checked after parsing, each with its own
// complaint.
struct Typed {
    // Filled by CLI11 through the references add_option keeps, and read back by check as the raw
    // typed text.
    std::map<std::string, std::string> values;
    std::map<std::string, CLI::Option*> options;
    // Throws for a name that was never declared; a count above zero means the option appeared on
    // the command line.
    bool given(const std::string& name) const { return options.at(name)->count() > 0; }
    // Not const: reading an unknown name inserts an empty value.
    const std::string& operator[](const std::string& name) { return values[name]; }
};

// Why the options given make the command line wrong, if they do.
std::optional<std::string> check(Typed& t, tessivor::update::SimulatorOptions& o) {
    using namespace tessivor;
    // Accepts 0..max only; negative values are refused as well, so "-5" for a port is reported as
    // not a port number.
    const auto integer = [&](const std::string& v, long max) -> std::optional<long> {
        const auto n = parseInt64(v);
        if (!n || *n < 0 || *n > max) return std::nullopt;
        return static_cast<long>(*n);
    };
    // No check is needed: the parser already refused a command line without --state.
    o.stateDir = t["--state"];
    if (t.given("--bind")) {
        const auto ip = ipv4(t["--bind"]);
        if (!ip) return "--bind: \"" + t["--bind"] + "\" is not an IPv4 address";
        o.bind = *ip;
    }
    // All three ports share one check; 0 is allowed and asks for any free port.
    for (const auto& [name, port] : {std::pair<std::string, std::uint16_t*>{"--app-port", &o.appPort},
                                     {"--boot-port", &o.bootPort},
                                     {"--boot-port-sec", &o.bootPortSec}}) {
        if (!t.given(name)) continue;
        const auto n = integer(t[name], 65535);
        if (!n) return name + ": \"" + t[name] + "\" is not a port number";
        *port = static_cast<std::uint16_t>(*n);
    }
    if (t.given("--variant")) {
        // The name is valid only if variantCodes knows it; check keeps the name, not the codes.
        if (!update::variantCodes(t["--variant"]))
            return "--variant: \"" + t["--variant"] + "\" is neither ip nor mstp";
        o.variant = t["--variant"];
    }
    for (const auto& [name, p] : {std::pair<std::string, double*>{"--loss", &o.loss}, {"--corrupt", &o.corrupt}}) {
        if (!t.given(name)) continue;
        const auto v = probability(t[name]);
        if (!v) return name + ": \"" + t[name] + "\" is not a probability from 0 to 1";
        *p = *v;
    }
    if (t.given("--delay")) {
        const auto n = integer(t["--delay"], 10000);
        if (!n) return "--delay: \"" + t["--delay"] + "\" is not a number of milliseconds (0 to 10000)";
        o.delayMs = static_cast<int>(*n);
    }
    if (t.given("--seed")) {
        // Any int64 is taken; a negative seed wraps when cast, so -1 becomes 2^64-1.
        const auto n = parseInt64(t["--seed"]);
        if (!n) return "--seed: \"" + t["--seed"] + "\" is not a number";
        o.seed = static_cast<std::uint64_t>(*n);
    }
    if (t.given("--sessions")) {
        const auto n = integer(t["--sessions"], 1000000);
        if (!n) return "--sessions: \"" + t["--sessions"] + "\" is not a number";
        o.sessions = static_cast<int>(*n);
    }
    if (t.given("--max-time")) {
        const auto n = integer(t["--max-time"], 1000000);
        if (!n) return "--max-time: \"" + t["--max-time"] + "\" is not a number of seconds";
        // Whole seconds only, from 0 to 1000000; options that are not given keep the
        // SimulatorOptions defaults.
        o.maxSeconds = static_cast<double>(*n);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tessivor;
    update::SimulatorOptions o;
    CLI::App parser("A simulated converter on UDP.", "tessivor-devsim");
    tools::applyCommonSettings(parser);
    Typed t;
    // Each value option is bound to its own map entry; std::map references stay valid as later
    // entries are added.
    const auto value = [&](const char* name, const char* type, const char* help) {
        t.options[name] = parser.add_option(name, t.values[name], help)->type_name(type);
    };
    value("--state", "DIR", "The folder of the simulated memory");
    t.options["--state"]->required();
    value("--bind", "ADDRESS", "IPv4 address to listen on (default 127.0.0.1)");
    value("--app-port", "N", "The application's port (default 10000; 0: any free port)");
    value("--boot-port", "N", "The boot loader's port (default 2008; 0: any free port)");
    value("--boot-port-sec", "N", "The boot loader's second port (default 2007; 0: any free port)");
    value("--variant", "ip|mstp", "Which converter variant's protection codes are accepted (default ip)");
    value("--loss", "P", "Drop each datagram, both ways, with probability P (0 to 1)");
    value("--corrupt", "P", "Flip one bit of each datagram, both ways, with probability P");
    value("--delay", "MS", "Send every answer MS milliseconds late");
    value("--seed", "N", "Seed of the fault injection (default 1)");
    // The two flags write straight into the options and need no check.
    parser.add_flag("--wrong-read-back", o.wrongReadBack, "Answer read-back requests with a changed byte");
    parser.add_flag("--bad-flash", o.badFlash, "Keep the first byte of every written range wrong");
    value("--sessions", "N", "Stop after N sessions ended by \"go to application\"");
    value("--max-time", "SECONDS", "Stop after this time in any case");
    bool completion = false;
    // For the package: the bash completion, written from these declarations.
    parser.add_flag("--bash-completion", completion)->group("");

    const std::vector<std::string> args(argv + 1, argv + argc);
    // The completion needs no --state.
    if (args == std::vector<std::string>{"--bash-completion"}) {
        std::cout << tools::bashCompletion("tessivor-devsim", parser);
        return 0;
    }
    const tools::Parsed parsed = tools::parseCommandLine(parser, args);
    using Problem = tools::Parsed::Problem;
    switch (parsed.kind) {
    // Prints the hand-written kUsage rather than CLI11's generated help.
    case tools::Parsed::Kind::Help: std::cout << kUsage; return 0;
    case tools::Parsed::Kind::Usage:
        // --state is the only required option, so the subject names it and the message reads
        // "--state DIR is required".
        if (parsed.problem == Problem::Missing) return usage(parsed.subject + " DIR is required");
        if (parsed.problem == Problem::MissingValue)
            return usage("option " + parsed.subject + " needs a value, or is unknown");
        if (parsed.problem == Problem::Unexpected) return usage("unknown option \"" + parsed.subject + "\"");
        return usage(parsed.message);
    case tools::Parsed::Kind::Ok: break;
    }
    // The typed text is validated only after a clean parse; the first bad option ends the run with
    // exit 2.
    if (const std::optional<std::string> why = check(t, o)) return usage(*why);

    // The handlers are installed only once the command line has been accepted, just before the
    // sockets open.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        // std::endl flushes each session report, so a process reading the pipe sees it at once.
        update::DeviceSimulator sim(o, [](const std::string& line) { std::cout << line << std::endl; });
        // Binding failures throw and end the program with exit 1, before the ready line is
        // printed.
        sim.open();
        // The ports come from the simulator, not from the options, so a requested 0 is reported as
        // the port actually bound.
        std::cout << "ready address=" << update::ipText(o.bind) << " app_port=" << sim.appPort()
                  << " boot_port=" << sim.bootPort() << " boot_port_sec=" << sim.bootPortSec() << std::endl;
        // Blocks until gStop is set or a --sessions or --max-time limit is reached.
        sim.run(gStop);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
